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

// Notification codes, numbered as the page code expects them.
namespace Notify {
inline constexpr int Clicked = 0;         // button, check box, radio button
inline constexpr int SelChange = 1;       // combo box selection
inline constexpr int EditChange = 0x300;  // edit text changed (also an up-down's edit)
}  // namespace Notify

// Scroll bar requests; the code passed on is request | (position << 16).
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

// Connects the usual signal of a standard control to the sink.
void notifyClicks(QAbstractButton* button, ControlSink* sink);
void notifySelection(QComboBox* combo, ControlSink* sink);
void notifyEdits(QLineEdit* edit, ControlSink* sink);
void notifyScrolls(QScrollBar* bar, ControlSink* sink);

// An edit box with its up-down control. Step requests (arrows, keys, wheel) go to the sink's
// upDownDelta first; text changes notify controlCommand with EditChange; setPosition rewrites
// the text and so notifies too, exactly as the buddy edit of an up-down does.
class UpDownEdit : public QSpinBox {
    Q_OBJECT
  public:
    UpDownEdit(QWidget* parent, ControlSink* sink);

    int32_t position() const { return value(); }
    void setPosition(int32_t position);
    void setRange32(int32_t low, int32_t high) { setRange(low, high); }

    void stepBy(int steps) override;

  private:
    ControlSink* sink_;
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
