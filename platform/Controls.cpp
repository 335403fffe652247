#include "platform/Controls.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>

namespace tintwell {

void notifyClicks(QAbstractButton* button, ControlSink* sink) {
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button, sink] { sink->controlCommand(button, Notify::Clicked); });
}

void notifySelection(QComboBox* combo, ControlSink* sink) {
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [combo, sink] { sink->controlCommand(combo, Notify::SelChange); });
}

void notifyEdits(QLineEdit* edit, ControlSink* sink) {
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [edit, sink] { sink->controlCommand(edit, Notify::EditChange); });
}

void notifyScrolls(QScrollBar* bar, ControlSink* sink) {
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, sink](int action) {
        int request = -1;
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                request = Scroll::LineUp;
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                request = Scroll::LineDown;
                break;
            case QAbstractSlider::SliderPageStepSub:
                request = Scroll::PageUp;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                request = Scroll::PageDown;
                break;
            case QAbstractSlider::SliderToMinimum:
                request = Scroll::Top;
                break;
            case QAbstractSlider::SliderToMaximum:
                request = Scroll::Bottom;
                break;
            case QAbstractSlider::SliderMove:
                request = Scroll::ThumbTrack;
                break;
            default:
                break;
        }
        if (request >= 0) sink->controlCommand(bar, request | (bar->sliderPosition() << 16));
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [bar, sink] {
        sink->controlCommand(bar, Scroll::ThumbPosition | (bar->sliderPosition() << 16));
        sink->controlCommand(bar, Scroll::EndScroll);
    });
}

UpDownEdit::UpDownEdit(QWidget* parent, ControlSink* sink) : QSpinBox(parent), sink_(sink) {
    setAlignment(Qt::AlignRight);
    setAccelerated(false);
    setGroupSeparatorShown(false);
    setKeyboardTracking(true);
    connect(this, &QSpinBox::textChanged, this, [this] {
        if (sink_) sink_->controlCommand(this, Notify::EditChange);
    });
}

void UpDownEdit::setPosition(int32_t position) {
    QSignalBlocker quiet(this);
    setValue(position);
    // The buddy's text is rewritten even when the value did not change, and that notifies.
    lineEdit()->setText(textFromValue(value()));
    quiet.unblock();
    if (sink_) sink_->controlCommand(this, Notify::EditChange);
}

void UpDownEdit::stepBy(int steps) {
    UpDownChange change{this, value(), steps};
    if (sink_ && sink_->upDownDelta(change) != 0) return;
    if (change.delta != 0) QSpinBox::stepBy(change.delta);
}

TabControl::TabControl(QWidget* parent) : QWidget(parent), tabs_(new QTabBar(this)) {
    // Moves over the frame go on to the client area, so a page hears the pointer leave it.
    setMouseTracking(true);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!settingIndex_) emit selectionChanged(index);
    });
}

void TabControl::setCurrentIndex(int index) {
    settingIndex_ = true;
    tabs_->setCurrentIndex(index);
    settingIndex_ = false;
}

QRect TabControl::adjustRect(const QRect& r) const {
    const int barHeight = tabs_->sizeHint().height();
    // Two pixels of frame on each side of the display area, as the native control has.
    return QRect(r.left() + 4, r.top() + barHeight + 2, r.width() - 8, r.height() - barHeight - 6);
}

void TabControl::resizeEvent(QResizeEvent*) {
    tabs_->setGeometry(2, 0, width() - 4, tabs_->sizeHint().height());
}

void TabControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    const int barHeight = tabs_->sizeHint().height();
    option.rect = QRect(0, barHeight - 1, width(), height() - barHeight + 1);
    option.tabBarSize = tabs_->size();
    option.shape = QTabBar::RoundedNorth;
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}

}  // namespace tintwell
