#include "platform/PageWindow.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace tintwell {

PageWindow::PageWindow(QWidget* parent, std::function<void(Canvas&)> paint)
    : QWidget(parent), paint_(std::move(paint)) {
    // Mouse input is left unhandled here, so it goes on to the client area beneath, moves
    // without a button included; the surface itself only shows the page's cursor.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void PageWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    Canvas canvas(painter);
    canvas.setRepaintArea(event->region());
    if (paint_) paint_(canvas);
}

QImage PageWindow::render() {
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    Canvas canvas(painter);
    if (paint_) paint_(canvas);
    return image;
}

}  // namespace tintwell
