/*
 * Wraps a QPainter so that pages can draw with half-open rectangles and top-left text positions.
 * Solid shapes all end up in fillRect, which drops empty rectangles and those outside the repaint
 * area. System colours are looked up in the application palette on each call, so a palette change
 * shows at the next lookup.
 */
#include "platform/Canvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include <vector>

namespace tintwell {

Rgb systemColor(SystemColor which) {
    const QPalette palette = QApplication::palette();
    switch (which) {
        case SystemColor::Window:
            // Window is the background of text fields and lists, which Qt calls Base; Qt's own
            // Window role serves Menu below.
            return toRgb(palette.color(QPalette::Active, QPalette::Base));
        case SystemColor::WindowText:
            return toRgb(palette.color(QPalette::Active, QPalette::Text));
        case SystemColor::ButtonFace:
            return toRgb(palette.color(QPalette::Active, QPalette::Button));
        case SystemColor::GrayText:
            return toRgb(palette.color(QPalette::Disabled, QPalette::WindowText));
        case SystemColor::ButtonText:
            return toRgb(palette.color(QPalette::Active, QPalette::ButtonText));
        case SystemColor::Menu:
            return toRgb(palette.color(QPalette::Active, QPalette::Window));
        case SystemColor::Highlight:
            return toRgb(palette.color(QPalette::Active, QPalette::Highlight));
    }
    return {};
}

Canvas::Canvas(QPainter& painter) : painter_(painter) {
    // Without a pen no outline is added to shapes, and without antialiasing their edges stay on
    // whole pixels.
    painter_.setPen(Qt::NoPen);
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

void Canvas::rectangle(int left, int top, int right, int bottom) {
    // rectangle(0, 0, 10, 10) therefore fills 9 x 9 pixels, columns and rows 0 to 8.
    fillRect(left, top, right - 1, bottom - 1, brush_);
}

void Canvas::fillRect(int left, int top, int right, int bottom, Rgb color) {
    if (right <= left || bottom <= top || !needsRepaint(left, top, right, bottom)) return;
    painter_.fillRect(QRect(left, top, right - left, bottom - top), toQColor(color));
}

void Canvas::frameRect(int left, int top, int right, int bottom, Rgb color) {
    if (right <= left || bottom <= top) return;
    fillRect(left, top, right, top + 1, color);
    fillRect(left, bottom - 1, right, bottom, color);
    fillRect(left, top, left + 1, bottom, color);
    fillRect(right - 1, top, right, bottom, color);
}

void Canvas::setFont(const QFont& font) {
    painter_.setFont(font);
}

void Canvas::textOut(int x, int y, const QString& text) {
    const QFontMetrics metrics(painter_.font());
    const QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
    if (!transparentText_) painter_.fillRect(box, toQColor(back_));
    painter_.save();
    painter_.setPen(toQColor(text_));
    // drawText takes the baseline, so the ascent is added to make y the top of the text. The save
    // and restore around it bring back the null pen.
    painter_.drawText(QPoint(x, y + metrics.ascent()), text);
    painter_.restore();
}

int Canvas::textWidth(const QString& text) const {
    return QFontMetrics(painter_.font()).horizontalAdvance(text);
}

int Canvas::textHeight() const {
    return QFontMetrics(painter_.font()).height();
}

void Canvas::drawImage(int x, int y, const QImage& image) {
    painter_.drawImage(QPoint(x, y), image);
}

void Canvas::drawImage(int x, int y, const QImage& image, int sourceX, int sourceY, int width,
                       int height) {
    // Clipping can move the block's start, and the target moves with it: with sourceX = -3 the
    // copy starts at image column 0 and is drawn at x + 3.
    const QRect source = QRect(sourceX, sourceY, width, height).intersected(image.rect());
    if (source.isEmpty()) return;
    painter_.drawImage(QPoint(x + source.x() - sourceX, y + source.y() - sourceY), image, source);
}

}  // namespace tintwell
