#include "platform/Controls.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace tintwell {

namespace {

// The first and last columns, counted from the pen's start, that `text` inks in `font`; found
// by drawing it, because the metrics' bounding rectangle is wider than the ink by several pixels
// with some font engines (Windows').
std::pair<int, int> inkSpan(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    const int pad = metrics.height();
    QImage drawn(metrics.horizontalAdvance(text) + 2 * pad, metrics.height(),
                 QImage::Format_Grayscale8);
    drawn.fill(255);
    QPainter painter(&drawn);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(pad, metrics.ascent()), text);
    painter.end();
    int first = -1, last = -1;
    for (int x = 0; x < drawn.width(); ++x)
        for (int y = 0; y < drawn.height(); ++y)
            if (drawn.pixelColor(x, y).value() < 208) {
                if (first < 0) first = x - pad;
                last = x - pad;
                break;
            }
    return {first, last};
}

// `font`, or the largest smaller size of it (down to 4 points or pixels) in which `fits` holds:
// a control that keeps its width shows its whole text smaller rather than cut.
template <typename Fits>
QFont shrunkUntil(QFont font, Fits fits) {
    while (!fits(font)) {
        if (font.pointSizeF() > 0) {
            if (font.pointSizeF() <= 4) break;
            font.setPointSizeF(font.pointSizeF() - 0.5);
        } else {
            if (font.pixelSize() <= 4) break;
            font.setPixelSize(font.pixelSize() - 1);
        }
    }
    return font;
}

void notify(ControlSink* sink, QObject* control, int code) {
    if (sink) sink->controlCommand(control, code);
}

// The page paints around its controls, never under them: each control covers its whole
// rectangle itself.
void fillOwnBackground(QWidget* control) {
    control->setAutoFillBackground(true);
}

int scrollRequest(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return Scroll::LineUp;
        case QAbstractSlider::SliderSingleStepAdd:
            return Scroll::LineDown;
        case QAbstractSlider::SliderPageStepSub:
            return Scroll::PageUp;
        case QAbstractSlider::SliderPageStepAdd:
            return Scroll::PageDown;
        case QAbstractSlider::SliderToMinimum:
            return Scroll::Top;
        case QAbstractSlider::SliderToMaximum:
            return Scroll::Bottom;
        case QAbstractSlider::SliderMove:
            return Scroll::ThumbTrack;
        default:
            return -1;
    }
}

// Digits, after a minus where the range reaches below zero, so a negative number can be
// edited like any other; any number of them, since a number past the range is read as its end.
QValidator::State digitsState(const QString& text, int minimum) {
    const qsizetype first = minimum < 0 && text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype i = first; i < text.size(); ++i)
        if (!text[i].isDigit()) return QValidator::Invalid;
    return QValidator::Acceptable;
}

// Text that is no number leaves the value as it was; a number outside the range gives the
// nearest end of the range, even one too long for any integer.
int numberInRange(const QString& text, const QSpinBox& box) {
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok) return static_cast<int>(std::clamp<qlonglong>(n, box.minimum(), box.maximum()));
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (t.size() > (negative ? 1 : 0) && digitsState(t, -1) == QValidator::Acceptable)
        return negative ? box.minimum() : box.maximum();
    return box.value();
}

// The platform's up-down keeps a gap between its text field and the arrows; the field here
// reaches up to them.
class UpDownStyle : public QProxyStyle {
  public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        QRect r = QProxyStyle::subControlRect(control, option, part, widget);
        if (control != CC_SpinBox || part != SC_SpinBoxEditField) return r;
        const QRect up = QProxyStyle::subControlRect(control, option, SC_SpinBoxUp, widget);
        if (up.isValid() && up.left() > r.right() + 1) r.setRight(up.left() - 1);
        return r;
    }
};

QStyle* upDownStyle() {
    static QPointer<UpDownStyle> style;
    if (!style) {
        style = new UpDownStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

void notifyClicks(QAbstractButton* button, ControlSink* sink) {
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button, sink] { notify(sink, button, Notify::Clicked); });
}

PushButton::PushButton(QWidget* parent, const QString& text, ControlSink* sink)
    : QPushButton(text, parent) {
    hide();
    fillOwnBackground(this);
    setFocusPolicy(Qt::TabFocus);
    notifyClicks(this, sink);
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

CheckBox::CheckBox(QWidget* parent, const QString& text, ControlSink* sink)
    : QCheckBox(text, parent) {
    hide();
    fillOwnBackground(this);
    setFocusPolicy(Qt::TabFocus);
    notifyClicks(this, sink);
}

RadioButton::RadioButton(QWidget* parent, const QString& text, ControlSink* sink)
    : QRadioButton(text, parent) {
    hide();
    fillOwnBackground(this);
    // As a native automatic radio button moves the Tab stop with its check: the group's one
    // Tab stop is its checked button, however it was checked, so Tab lands on the chosen
    // option, and the arrow keys move the choice from there. Qt alone keeps the stop on the
    // button last focused, or on the group's first.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::toggled, this,
            [this](bool checked) { setFocusPolicy(checked ? Qt::TabFocus : Qt::NoFocus); });
    notifyClicks(this, sink);
}

Label::Label(QWidget* parent, const QString& text) : QLabel(text, parent) {
    hide();
    fillOwnBackground(this);
}

DropDownList::DropDownList(QWidget* parent, ControlSink* sink) : QComboBox(parent), sink_(sink) {
    hide();
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    fillOwnBackground(this);
    setBackgroundRole(QPalette::Window);
    // Keys and wheel over the closed box choose too, as they do in the list.
    connect(this, &QComboBox::activated, this, [this] { notify(sink_, this, Notify::SelChange); });
}

void DropDownList::paintEvent(QPaintEvent*) {
    // As the box paints itself, but a choice too long for the closed box ("Translucent paste"
    // in the effect list) is drawn in a smaller size of the font instead of cut; the open list
    // keeps the font.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The label is drawn one pixel in from the field's left edge and clipped one short of its
    // right.
    const int room = field.width() - 2;
    const QString text = option.currentText;
    if (fitted_.text != text || fitted_.room != room || fitted_.font != font()) {
        fitted_ = {text, room, font(), shrunkUntil(font(), [&](const QFont& f) {
                       return QFontMetrics(f).horizontalAdvance(text) <= room ||
                              inkSpan(f, text).second < room;
                   })};
    }
    painter.setFont(fitted_.fitted);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void DropDownList::place(int x, int y, int width, int dropDownHeight) {
    dropDownHeight_ = dropDownHeight;
    const int boxHeight = sizeHint().height();
    setGeometry(x, y, width, boxHeight);
    const int itemHeight = std::max(1, fontMetrics().height() + 2);
    setMaxVisibleItems(std::max(1, (dropDownHeight - boxHeight) / itemHeight));
}

void DropDownList::setSelection(int index) {
    QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

void DropDownList::showPopup() {
    if (!open_) {
        open_ = true;
        notify(sink_, this, Notify::DropDown);
    }
    QComboBox::showPopup();
}

void DropDownList::hidePopup() {
    QComboBox::hidePopup();
    if (open_) {
        open_ = false;
        notify(sink_, this, Notify::CloseUp);
    }
}

void DropDownList::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    // The list's own popup takes the focus for a moment; the box keeps it as far as the page
    // is concerned.
    if (event->reason() != Qt::PopupFocusReason) notify(sink_, this, Notify::ListSetFocus);
}

void DropDownList::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) notify(sink_, this, Notify::ListKillFocus);
}

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent, ControlSink* sink)
    : QScrollBar(orientation, parent), sink_(sink) {
    hide();
    setFocusPolicy(Qt::NoFocus);
    setSingleStep(1);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        const int request = scrollRequest(action);
        if (request < 0) return;
        track_ = sliderPosition();
        // The bar waits for the page to set the position; only a dragged thumb follows the
        // pointer by itself.
        if (request != Scroll::ThumbTrack) setSliderPosition(value());
        notify(sink_, this, request);
    });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        track_ = sliderPosition();
        notify(sink_, this, Scroll::ThumbPosition);
        notify(sink_, this, Scroll::EndScroll);
    });
}

void ScrollBar::setInfo(int min, int max, int page, int position) {
    min_ = min;
    max_ = std::max(min, max);
    page_ = std::max(0, page);
    const int64_t last = page_ > 0 ? int64_t(max_) - page_ + 1 : max_;
    setRange(min_, static_cast<int>(std::max<int64_t>(min_, last)));
    setPageStep(std::max(1, page_));
    setPosition(position);
}

int ScrollBar::setPosition(int position) {
    setValue(std::clamp(position, minimum(), maximum()));
    track_ = value();
    return value();
}

bool ScrollBar::event(QEvent* event) {
    // QScrollBar scrolls on the wheel in event() itself; here the turn is left to the page.
    if (event->type() == QEvent::Wheel) {
        event->ignore();
        return false;
    }
    return QScrollBar::event(event);
}

void ScrollBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    if (!isEnabled()) option.subControls &= ~QStyle::SC_ScrollBarSlider;
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
}

UpDownEdit::UpDownEdit(QWidget* parent, ControlSink* sink) : QSpinBox(parent), sink_(sink) {
    hide();
    setAlignment(Qt::AlignRight);
    setAccelerated(false);
    setGroupSeparatorShown(false);
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setFocusPolicy(Qt::StrongFocus);
    fillOwnBackground(this);
    setBackgroundRole(QPalette::Window);
    // The boxes are as narrow as the native ones, whose arrows are narrower than these: the
    // text has all the room up to the arrows, without the line edit's own two pixels on
    // either side, so the widest number a box takes ("-128") is seen whole.
    setStyle(upDownStyle());
    lineEdit()->setTextMargins(-2, 0, -2, 0);
    // Every change of the text notifies, typed or written by the arrows, number or not.
    connect(lineEdit(), &QLineEdit::textChanged, this,
            [this] { notify(sink_, this, Notify::EditChange); });
}

void UpDownEdit::setPosition(int32_t position) {
    {
        const QSignalBlocker quiet(lineEdit());
        setValue(position);
        lineEdit()->setText(textFromValue(value()));
    }
    // The buddy's text is rewritten even when the value did not change, and that notifies
    // once.
    notify(sink_, this, Notify::EditChange);
}

void UpDownEdit::stepBy(int steps) {
    UpDownChange change{this, value(), steps};
    if (sink_ && sink_->upDownDelta(change) != 0) return;
    if (change.delta != 0) QSpinBox::stepBy(change.delta);
}

QValidator::State UpDownEdit::validate(QString& text, int&) const {
    if (!digitsOnly_) return QValidator::Acceptable;
    return digitsState(text, minimum());
}

int UpDownEdit::valueFromText(const QString& text) const {
    return numberInRange(text, *this);
}

void UpDownEdit::fixup(QString&) const {}

QValidator::State NumberField::validate(QString& text, int&) const {
    return digitsState(text, minimum());
}

int NumberField::valueFromText(const QString& text) const {
    return numberInRange(text, *this);
}

void UpDownEdit::resizeEvent(QResizeEvent* event) {
    QSpinBox::resizeEvent(event);
    fitWidestNumber();
}

void UpDownEdit::changeEvent(QEvent* event) {
    QSpinBox::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitWidestNumber();
}

void UpDownEdit::fitWidestNumber() {
    const QString low = textFromValue(minimum());
    const QString high = textFromValue(maximum());
    const QString widest = low.size() > high.size() ? low : high;
    // The number ends three pixels short of the field's right edge (two the line edit keeps,
    // one for the cursor) and its ink must not begin left of its left edge.
    const int end = lineEdit()->width() - 3;
    const QFont shown = shrunkUntil(font(), [&](const QFont& f) {
        const int advance = QFontMetrics(f).horizontalAdvance(widest);
        return advance <= end || advance - inkSpan(f, widest).first <= end;
    });
    if (lineEdit()->font() != shown) lineEdit()->setFont(shown);
}

void UpDownEdit::focusInEvent(QFocusEvent* event) {
    QSpinBox::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason) notify(sink_, this, Notify::EditSetFocus);
}

void UpDownEdit::focusOutEvent(QFocusEvent* event) {
    QSpinBox::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) notify(sink_, this, Notify::EditKillFocus);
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
