/*
 * Draws a status bar of three text parts, a free note after them and a size grip. The part edges
 * are worked out in placeEdges, when the longest texts or the font change, and painting only reads
 * them. Setters store their text and request a repaint.
 */
#include "platform/StatusBar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "platform/Dpi.h"

namespace tintwell {

StatusBar::StatusBar(QWidget* parent, int dpi)
    : QWidget(parent),
      fixedEdges_{scaled(80, dpi), scaled(160, dpi), scaled(392, dpi)},
      edges_(fixedEdges_),
      grip_(new QSizeGrip(this)) {
    texts_[0] = QStringLiteral(" ");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

namespace {

// Text is drawn 4 pixels in from each edge of its part.
constexpr int TextInset = 4;

}  // namespace

void StatusBar::setLongestTexts(int part, const QStringList& texts) {
    if (part < 0 || part > 2) return;
    longest_[static_cast<size_t>(part)] = texts;
    placeEdges();
}

// Each part starts where the one before ends, so widening carries along only as far as needed.
// With edges 80, 160 and 392, a first text 100 wide needs 108 and moves the first edge to 108; a
// second part needing 60 then ends at 168, and a third needing 200 stays at 392.
void StatusBar::placeEdges() {
    const QFontMetrics metrics(font());
    int left = 0;
    for (size_t part = 0; part < 3; ++part) {
        int need = 0;
        for (const QString& text : longest_[part])
            need = std::max(need, metrics.horizontalAdvance(text) + 2 * TextInset);
        edges_[part] = std::max(fixedEdges_[part], left + need);
        left = edges_[part];
    }
    update();
}

void StatusBar::changeEvent(QEvent* event) {
    // The widths were measured in the old font; longest_ keeps the texts so they can be measured
    // again.
    if (event->type() == QEvent::FontChange) placeEdges();
    QWidget::changeEvent(event);
}

void StatusBar::setPartText(int part, const QString& text) {
    if (part < 0 || part > 2) return;
    texts_[static_cast<size_t>(part)] = text;
    update();
}

void StatusBar::setNoteText(const QString& text) {
    // An unchanged note costs no repaint.
    if (note_ == text) return;
    note_ = text;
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
        // The divider takes the part's last pixel column, outside the text's inset.
        painter.drawLine(right - 1, 3, right - 1, height() - 4);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(left + TextInset, 0, right - left - 2 * TextInset, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, texts_[part]);
        left = right;
    }
    const int noteRight = width() - grip_->sizeHint().width();
    // The note is left out unless the room before the grip exceeds both insets, which keeps the
    // rectangle's width positive.
    if (!note_.isEmpty() && noteRight > left + 2 * TextInset) {
        const QRect room(left + TextInset, 0, noteRight - left - 2 * TextInset, height());
        // Still uses the text pen set in the loop, so the line pen must come after this. A note
        // too wide for the room ends in an ellipsis.
        painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font()).elidedText(note_, Qt::ElideRight, room.width()));
    }
    painter.setPen(line);
    painter.drawLine(0, 0, width(), 0);
}

}  // namespace tintwell
