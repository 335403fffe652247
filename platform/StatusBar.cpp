#include "platform/StatusBar.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/Dpi.h"

namespace tintwell {

StatusBar::StatusBar(QWidget* parent, int dpi)
    : QWidget(parent),
      edges_{scaled(80, dpi), scaled(160, dpi), scaled(392, dpi)},
      grip_(new QSizeGrip(this)) {
    texts_[0] = QStringLiteral(" ");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

void StatusBar::setPartText(int part, const QString& text) {
    if (part < 0 || part > 2) return;
    texts_[static_cast<size_t>(part)] = text;
    update();
}

int StatusBar::barHeight() const {
    return QFontMetrics(font()).height() + 8;
}

QSize StatusBar::sizeHint() const {
    return QSize(edges_[2], barHeight());
}

void StatusBar::resizeEvent(QResizeEvent*) {
    const QSize grip = grip_->sizeHint();
    grip_->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(),
                       grip.height());
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor line = palette().color(QPalette::Mid);
    int left = 0;
    for (size_t part = 0; part < 3; ++part) {
        const int right = edges_[part];
        painter.setPen(line);
        painter.drawLine(right - 1, 3, right - 1, height() - 4);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(left + 4, 0, right - left - 8, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, texts_[part]);
        left = right;
    }
    painter.setPen(line);
    painter.drawLine(0, 0, width(), 0);
}

}  // namespace tintwell
