#pragma once

#include <QFont>
#include <QPainter>
#include <QRegion>
#include <QString>

#include <optional>
#include <string>

#include "model/Rgb.h"

namespace tintwell {

// The system colours the pages and dialogs paint with, taken from the widget palette.
enum class SystemColor { Window, WindowText, ButtonFace, GrayText, ButtonText, Menu, Highlight };

Rgb systemColor(SystemColor which);

// Drawing with the rules the page code was written for: a rectangle drawn with the null pen
// covers [left, right - 1) x [top, bottom - 1), a frame is one pixel wide inside its
// rectangle, fills cover [left, right) x [top, bottom), and text is drawn with its top-left
// corner at the given point on an opaque background.
class Canvas {
  public:
    explicit Canvas(QPainter& painter);

    QPainter& painter() { return painter_; }

    // The part of the surface being repainted, everything when unset. Drawing elsewhere would
    // be clipped away, so fills there are skipped, and a painter may skip costly work there.
    void setRepaintArea(const QRegion& area) { area_ = area; }
    // Whether [left, right) x [top, bottom) meets the part being repainted.
    bool needsRepaint(int left, int top, int right, int bottom) const {
        return !area_ || area_->intersects(QRect(left, top, right - left, bottom - top));
    }

    void setBrush(Rgb color) { brush_ = color; }
    void setBrush(SystemColor color) { brush_ = systemColor(color); }
    Rgb brush() const { return brush_; }

    // Rectangle with the null pen selected: the last column and row stay untouched.
    void rectangle(int left, int top, int right, int bottom);
    // FillRect: the whole half-open rectangle.
    void fillRect(int left, int top, int right, int bottom, Rgb color);
    void fillRect(int left, int top, int right, int bottom, SystemColor color) {
        fillRect(left, top, right, bottom, systemColor(color));
    }
    // FrameRect: a one-pixel border just inside the half-open rectangle.
    void frameRect(int left, int top, int right, int bottom, Rgb color);

    void setFont(const QFont& font);
    void setTextColor(Rgb color) { text_ = color; }
    void setTextColor(SystemColor color) { text_ = systemColor(color); }
    void setBackColor(Rgb color) { back_ = color; }
    void setBackColor(SystemColor color) { back_ = systemColor(color); }
    void setTransparentText(bool transparent) { transparentText_ = transparent; }
    // TextOut: top-left at (x, y), on the background colour unless transparent.
    void textOut(int x, int y, const QString& text);
    void textOut(int x, int y, const std::string& text) {
        textOut(x, y, QString::fromStdString(text));
    }
    int textWidth(const QString& text) const;
    int textHeight() const;

    void drawImage(int x, int y, const QImage& image);
    // BitBlt from an image: the `width` x `height` block at (sourceX, sourceY) of `image` to
    // (x, y); what lies outside the image is left alone.
    void drawImage(int x, int y, const QImage& image, int sourceX, int sourceY, int width,
                   int height);

  private:
    QPainter& painter_;
    Rgb brush_{255, 255, 255};
    Rgb text_{0, 0, 0};
    Rgb back_{255, 255, 255};
    bool transparentText_ = false;
    std::optional<QRegion> area_;
};

inline QColor toQColor(Rgb c) {
    return QColor(c.red, c.green, c.blue);
}
inline Rgb toRgb(const QColor& c) {
    return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
            static_cast<uint8_t>(c.blue())};
}

}  // namespace tintwell
