#pragma once

// Child controls of the main window. Each reports to a ControlSink, the stand-in for the
// notifications a child sends its parent: the main window passes them on to the current screen
// and from there to the current page, which tells its controls apart by pointer.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QWidget>

#include <cstdint>

namespace tintwell {

// Notification codes, numbered as the page code expects them. A page that does not look at
// the code acts on every one of them, focus changes and opening a list included.
namespace Notify {
inline constexpr int Clicked = 0;            // button, check box, radio button: a click by the user
inline constexpr int SelChange = 1;          // drop-down list: the user chose an item
inline constexpr int ListSetFocus = 3;       // drop-down list got the keyboard focus
inline constexpr int ListKillFocus = 4;      // drop-down list lost it
inline constexpr int DropDown = 7;           // drop-down list opened
inline constexpr int CloseUp = 8;            // drop-down list closed
inline constexpr int EditSetFocus = 0x100;   // edit box (also an up-down's) got the focus
inline constexpr int EditKillFocus = 0x200;  // edit box lost it
inline constexpr int EditChange = 0x300;     // edit text changed (also an up-down's edit)
}  // namespace Notify

// Scroll bar requests, the code a scroll bar notifies with. The position that goes with a
// thumb request is read from the bar (trackPosition), so it is never cut to 16 bits.
namespace Scroll {
inline constexpr int LineUp = 0;
inline constexpr int LineDown = 1;
inline constexpr int PageUp = 2;
inline constexpr int PageDown = 3;
inline constexpr int ThumbPosition = 4;
inline constexpr int ThumbTrack = 5;
inline constexpr int Top = 6;
inline constexpr int Bottom = 7;
inline constexpr int EndScroll = 8;
}  // namespace Scroll

// A step request of an up-down control before it is carried out: the page may refuse it or
// change the delta.
struct UpDownChange {
    QObject* control = nullptr;
    int32_t position = 0;  // the value before the step
    int32_t delta = 0;     // the requested step; the handler may reduce it
};

class ControlSink {
  public:
    virtual ~ControlSink() = default;
    virtual void controlCommand(QObject* control, int code) = 0;
    // 0 accepts the (possibly changed) delta; anything else refuses the step.
    virtual int upDownDelta(UpDownChange& change) = 0;
};

// Connects a button's clicks (by the user, never setChecked from code) to the sink.
void notifyClicks(QAbstractButton* button, ControlSink* sink);

// The page's controls. Each is a child of the client area, hidden until shown, and reports to
// its sink. Static-looking controls (check boxes, radio buttons, labels) paint their whole
// rectangle on the menu colour and buttons on the button face, so no pixel of what lies
// beneath them shows through, whatever the page paints around them.

// Enter, as Space, presses the focused button, as it does in a dialog.
class PushButton : public QPushButton {
    Q_OBJECT
  public:
    PushButton(QWidget* parent, const QString& text, ControlSink* sink);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// An automatic check box: a click toggles it and notifies; setChecked is silent.
class CheckBox : public QCheckBox {
    Q_OBJECT
  public:
    CheckBox(QWidget* parent, const QString& text, ControlSink* sink);
};

// An automatic radio button; the radio buttons of one page form one group, whose checked
// button is its Tab stop.
class RadioButton : public QRadioButton {
    Q_OBJECT
  public:
    RadioButton(QWidget* parent, const QString& text, ControlSink* sink);
};

// Static text.
class Label : public QLabel {
    Q_OBJECT
  public:
    Label(QWidget* parent, const QString& text);
};

// A drop-down list without typing. It notifies when it opens and closes, gains and loses the
// focus and when the user chooses an item; setting the selection from code is silent. Its
// rectangle, as the page gives it, includes the opened list: the box keeps its own height.
class DropDownList : public QComboBox {
    Q_OBJECT
  public:
    DropDownList(QWidget* parent, ControlSink* sink);

    // The box at (x, y), `width` wide; `dropDownHeight` is the box and its opened list.
    void place(int x, int y, int width, int dropDownHeight);
    int dropDownHeight() const { return dropDownHeight_; }
    // Silent, as selecting from code is.
    void setSelection(int index);
    int selection() const { return currentIndex(); }

    void showPopup() override;
    void hidePopup() override;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    ControlSink* sink_;
    int dropDownHeight_ = 0;
    bool open_ = false;
    // The font the closed box last drew its choice in, and what it was fitted to; a paint
    // finds it again without measuring.
    struct Fitted {
        QString text;
        int room = -1;
        QFont font, fitted;
    } fitted_;
};

// A scroll bar that does not move itself: a request is notified (Scroll codes) and the page
// sets the position it wants, which the bar limits. The range is min ... max with a page size,
// so the last position is max - page + 1. Wheel turns over the bar go on to the page.
class ScrollBar : public QScrollBar {
    Q_OBJECT
  public:
    ScrollBar(Qt::Orientation orientation, QWidget* parent, ControlSink* sink);

    void setInfo(int min, int max, int page, int position);
    int minimum32() const { return min_; }
    int maximum32() const { return max_; }
    int pageSize() const { return page_; }
    int position() const { return value(); }
    // Sets the position limited to the range and returns where the bar is now.
    int setPosition(int position);
    // Where the thumb is being dragged, or the position a request would move to.
    int trackPosition() const { return track_; }

  protected:
    bool event(QEvent* event) override;
    // A disabled bar has nothing to scroll and shows no thumb.
    void paintEvent(QPaintEvent* event) override;

  private:
    ControlSink* sink_;
    int min_ = 0;
    int max_ = 0;
    int page_ = 0;
    int track_ = 0;
};

// An edit box with its up-down control. Step requests (arrows, keys, wheel) go to the sink's
// upDownDelta first; text changes notify controlCommand with EditChange, focus changes with
// EditSetFocus and EditKillFocus; setPosition rewrites the text and so notifies too, exactly as
// the buddy edit of an up-down does. The box takes any text unless it is digits-only; typed
// text that is no number leaves the position as it was, a number outside the range gives the
// nearest end of the range.
class UpDownEdit : public QSpinBox {
    Q_OBJECT
  public:
    UpDownEdit(QWidget* parent, ControlSink* sink);

    int32_t position() const { return value(); }
    void setPosition(int32_t position);
    void setRange32(int32_t low, int32_t high) {
        setRange(low, high);
        fitWidestNumber();
    }
    // Only digits may be typed or pasted, after a leading minus where the range is negative.
    void setDigitsOnly(bool digitsOnly) { digitsOnly_ = digitsOnly; }
    bool digitsOnly() const { return digitsOnly_; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& text) const override;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The boxes keep their width; a range whose widest number would not fit (Rotate on a
    // large palette: "-1024") is shown in a smaller size of the same font rather than cut.
    void fitWidestNumber();

    ControlSink* sink_;
    bool digitsOnly_ = false;
};

// A dialog's number field with its up-down. Only digits may be typed (after a minus where the
// range is negative), as many as the user likes: a number past the range is read as the
// nearest end of it, as the native field is, instead of its last keystroke being refused
// ("2000" in a field of 1 to 1024 would otherwise stay "200").
class NumberField : public QSpinBox {
    Q_OBJECT
  public:
    explicit NumberField(QWidget* parent) : QSpinBox(parent) {}

    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
};

// The tab control: a row of tabs over a framed display area. The pages are separate sibling
// widgets laid over the display area; adjustRect gives that area for a control rectangle.
class TabControl : public QWidget {
    Q_OBJECT
  public:
    explicit TabControl(QWidget* parent);

    int addTab(const QString& text) { return tabs_->addTab(text); }
    int currentIndex() const { return tabs_->currentIndex(); }
    void setCurrentIndex(int index);
    int count() const { return tabs_->count(); }
    QTabBar* tabBar() const { return tabs_; }
    // The display area of a control placed at `controlRect` (same coordinates).
    QRect adjustRect(const QRect& controlRect) const;

  signals:
    void selectionChanged(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QTabBar* tabs_;
    bool settingIndex_ = false;
};

}  // namespace tintwell
