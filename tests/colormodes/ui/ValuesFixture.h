#pragma once

// The "Edit Values" page open in the editor, with helpers that act as the user does: through
// the real window, its controls and its clipboard.

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>

#include <vector>

#include "colormodes/ui/ValuesTab.h"
#include "model/CommandIds.h"
#include "shell/PageFixture.h"

namespace tintwell::testing {

inline constexpr int ModeCMY = 0;
inline constexpr int ModeHSL = 2;
inline constexpr int ModeHSV = 3;
inline constexpr int ModeRGB = 4;
inline constexpr int ModeYIQ = 7;
inline constexpr int ModeYUV = 8;

class ValuesPageTest : public PageTest {
  protected:
    // The page on an `entries`-entry palette (entry i = (i, 2i, 3i) modulo 256).
    ValuesTab* openValues(int entries = 256) {
        openPage(0, entries);
        EXPECT_NE(values(), nullptr) << "the Edit Values page is not a ValuesTab";
        return values();
    }
    ValuesTab* values() const { return pageAs<ValuesTab>(); }

    // Sets an entry's colour as another page or an undo would, and lets the page see it.
    void setEntry(int32_t entry, Rgb color) {
        document()->setColor(entry, color);
        values()->colorsChanged();
    }
    Rgb entry(int32_t i) const { return document()->color(i); }

    // Chooses a colour model in the list from the keyboard, as a user does.
    void chooseMode(int mode) {
        QComboBox* list = values()->modeList();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < mode; ++i) QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentIndex(), mode);
    }

    // A point on channel c's slider at page row y, in client coordinates.
    QPoint sliderPoint(int channel, int y) const {
        return pagePoint(values()->sliders().columnCentre(channel), y);
    }
    // The middle of an entry's swatch, in client coordinates.
    QPoint cellPoint(int32_t entry) const {
        const PixelRect r = values()->cellOf(entry);
        return pagePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    QColor seen(const QImage& client, QPoint at) const { return client.pixelColor(at); }
    QColor seenOnPage(const QImage& client, int x, int y) const {
        return client.pixelColor(pagePoint(x, y));
    }

    // Clicks into channel c's edit box, left of its arrows, as a user does to type.
    void clickIntoEdit(int channel) {
        UpDownEdit* control = values()->channelControl(channel);
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
    }

    // Clicks an arrow of channel c's control, up or down.
    void clickArrow(int channel, bool up) {
        UpDownEdit* control = values()->channelControl(channel);
        QStyleOptionSpinBox option;
        option.initFrom(control);
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.buttonSymbols = control->buttonSymbols();
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const QRect arrow = control->style()->subControlRect(
            QStyle::CC_SpinBox, &option, up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown,
            control);
        QTest::mouseClick(control, Qt::LeftButton, {}, arrow.center());
    }

    // The three channel values the controls show.
    std::vector<int> shownValues() const {
        std::vector<int> v;
        for (int c = 0; c < 3; ++c) v.push_back(values()->channelControl(c)->position());
        return v;
    }
};

// Collects the rectangles of the paint events a widget gets.
class PaintSpy : public QObject {
  public:
    explicit PaintSpy(QWidget* target) : target_(target) { target->installEventFilter(this); }
    ~PaintSpy() override { target_->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    QRegion region;

  private:
    QWidget* target_;
};

inline QRect toQRect(const PixelRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace tintwell::testing
