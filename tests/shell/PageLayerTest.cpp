// What the platform layer promises the pages: stacking, pointer routing and confinement,
// cursors, controls with their notifications, partial repaints.

#include <QPaintEvent>
#include <QPointer>
#include <QTest>

#include <algorithm>

#include "shell/PageFixture.h"
#include "shell/ProbePage.h"

namespace tintwell::testing {
namespace {

class PageLayerTest : public PageTest {
  protected:
    // The probe in place of the "Use Palette" page, current.
    ProbePage* openProbe() {
        openPage(2, 16);
        const QRect r = tabs()->pageRect();
        auto probe =
            std::make_unique<ProbePage>(page()->context(), r.x(), r.y(), r.width(), r.height());
        ProbePage* raw = probe.get();
        replaced_ = tabs()->replacePage(2, std::move(probe));
        tabs()->selectTab(2);
        QCoreApplication::processEvents();
        return raw;
    }

    void TearDown() override {
        // The probe goes with the editor; the page it replaced goes first.
        replaced_.reset();
        PageTest::TearDown();
    }

    // The page the probe replaced.
    std::unique_ptr<Tab> replaced_;
};

bool isProbe(const QImage& image, QPoint p) {
    return image.pixelColor(p) == ProbeColor;
}

TEST_F(PageLayerTest, ControlsMadeBeforeTheSurfaceAreDrawnOverIt) {
    ProbePage* probe = openProbe();
    const QImage seen = grabClient();
    // The surface shows where no control is...
    EXPECT_TRUE(isProbe(seen, tabs()->pageRect().topLeft() + QPoint(5, 5)));
    // ...and every control in full over it.
    for (QWidget* control : probe->controls()) {
        const QRect r = control->geometry();
        EXPECT_FALSE(isProbe(seen, r.center())) << control->metaObject()->className();
        EXPECT_FALSE(isProbe(seen, r.topLeft() + QPoint(2, 2)))
            << control->metaObject()->className();
    }
    // The surface itself lies over the tab control's display area.
    EXPECT_TRUE(isProbe(seen, tabs()->pageRect().center()));
}

TEST_F(PageLayerTest, ControlsCoverTheirWholeRectangleWhateverLiesBeneath) {
    ProbePage* probe = openProbe();
    const QImage seen = grabClient();
    for (QWidget* control : probe->controls()) {
        const QRect r = control->geometry();
        int stale = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) stale += isProbe(seen, QPoint(x, y));
        EXPECT_EQ(stale, 0) << control->metaObject()->className()
                            << " lets the surface show through";
    }
    // The static-looking controls stand on the menu colour.
    const QRect c = probe->check->geometry();
    EXPECT_EQ(toRgb(seen.pixelColor(c.right() - 1, c.top() + 1)), systemColor(SystemColor::Menu));
}

TEST_F(PageLayerTest, EditBoxesNotifyFocusAndKeepToTheirKindOfText) {
    ProbePage* probe = openProbe();
    UpDownEdit* digits = probe->upDown;
    click(digits->geometry().center());
    EXPECT_TRUE(digits->hasFocus());
    std::vector<int> codes = probe->codesFrom(digits);
    EXPECT_NE(std::find(codes.begin(), codes.end(), Notify::EditSetFocus), codes.end())
        << "clicking into the box gave no focus notification";

    // Digits only, after a minus where the range is negative: letters are refused, and so is
    // a minus where no number below zero can be.
    digits->setPosition(5);
    digits->selectAll();
    type(digits, "-7x");
    EXPECT_EQ(digits->position(), -7);
    EXPECT_EQ(digits->text(), "-7");
    // A negative number shown is edited as any other, from where the cursor is.
    digits->setPosition(-3);
    EXPECT_EQ(digits->text(), "-3");
    QTest::keyClick(digits, Qt::Key_End);
    QTest::keyClick(digits, Qt::Key_Backspace);
    EXPECT_EQ(digits->text(), "-");
    type(digits, "9");
    EXPECT_EQ(digits->text(), "-9");
    EXPECT_EQ(digits->position(), -9);
    QTest::keyClick(digits, Qt::Key_Home);
    type(digits, "1");
    EXPECT_EQ(digits->text(), "-9") << "a digit before the minus";
    digits->setRange32(0, 255);
    digits->selectAll();
    type(digits, "-7x");
    EXPECT_EQ(digits->text(), "7");
    EXPECT_EQ(digits->position(), 7);

    // Any text: letters stay in the box and leave the position; numbers are limited.
    UpDownEdit* any = probe->anyText;
    probe->notifications.clear();
    click(any->geometry().center());
    codes = probe->codesFrom(digits);
    EXPECT_NE(std::find(codes.begin(), codes.end(), Notify::EditKillFocus), codes.end());
    any->selectAll();
    type(any, "abc");
    EXPECT_EQ(any->text(), "abc");
    EXPECT_EQ(any->position(), 32);
    any->selectAll();
    type(any, "5000");
    EXPECT_EQ(any->position(), 1000);
    codes = probe->codesFrom(any);
    EXPECT_GE(std::count(codes.begin(), codes.end(), Notify::EditChange), 7);
}

TEST_F(PageLayerTest, DropDownListNotifiesTheUserAndIsSilentToCode) {
    ProbePage* probe = openProbe();
    DropDownList* list = probe->list;
    // The given height is the opened list's; the box keeps its own.
    EXPECT_LT(list->height(), 256);
    EXPECT_EQ(list->height(), list->sizeHint().height());
    EXPECT_GT(list->maxVisibleItems(), 4);

    list->setSelection(2);
    EXPECT_EQ(list->selection(), 2);
    EXPECT_TRUE(probe->codesFrom(list).empty()) << "setting the selection from code notified";

    click(list->geometry().center());  // opens it, with the focus
    list->hidePopup();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->selection(), 3);
    const std::vector<int> codes = probe->codesFrom(list);
    for (int code : {Notify::ListSetFocus, Notify::DropDown, Notify::CloseUp, Notify::SelChange})
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
}

TEST_F(PageLayerTest, ScrollBarsKeepWideRangesAndLeaveMovingToThePage) {
    ProbePage* probe = openProbe();
    ScrollBar* bar = probe->horizontal;
    bar->setInfo(0, 262143, 600, 0);  // a 262144-pixel-wide result in a 600-pixel view
    EXPECT_EQ(bar->maximum(), 262143 - 600 + 1);
    EXPECT_EQ(bar->setPosition(300000), 261544);
    bar->setPosition(100000);

    // A request is notified with where it would go; the bar stays until the page moves it.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(probe->codesFrom(bar), std::vector<int>{Scroll::PageDown});
    EXPECT_EQ(bar->trackPosition(), 100600);
    EXPECT_EQ(bar->position(), 100000);

    // Dragging the thumb far past 65535.
    probe->notifications.clear();
    bar->setSliderDown(true);
    bar->setSliderPosition(200000);
    bar->setSliderDown(false);
    const std::vector<int> codes = probe->codesFrom(bar);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), Scroll::ThumbTrack);
    EXPECT_EQ(bar->trackPosition(), 200000);
    EXPECT_EQ(codes.back(), Scroll::EndScroll);

    // A wheel turn over a bar goes to the page, 120 a notch, in page coordinates.
    bar->setPosition(100000);
    ScrollBar* vertical = probe->vertical;
    vertical->setInfo(0, 9999, 300, 500);
    const QPoint over = vertical->geometry().center();
    wheel(over, -120);
    ASSERT_EQ(probe->wheels.size(), 1u);
    EXPECT_EQ(probe->wheels[0].delta, -120);
    EXPECT_EQ(QPoint(probe->wheels[0].x, probe->wheels[0].y),
              over - QPoint(probe->left(), probe->top()));
    EXPECT_EQ(vertical->position(), 500);
}

TEST_F(PageLayerTest, MovesWithoutAButtonReachThePageAndItChoosesTheCursor) {
    ProbePage* probe = openProbe();
    const int w = probe->width();
    move(pagePoint(w / 4, 30));
    ASSERT_FALSE(probe->inputs.empty()) << "a move without a button never reached the page";
    const MouseInput& in = probe->inputs.back();
    EXPECT_EQ(in.action, MouseAction::Move);
    EXPECT_EQ(QPoint(in.x, in.y), pagePoint(w / 4, 30));
    EXPECT_EQ(in.keys, 0);
    EXPECT_EQ(probe->window()->cursor().shape(), Qt::BitmapCursor);  // the row cursor

    move(pagePoint(w * 3 / 4, 30));
    EXPECT_EQ(QPoint(probe->inputs.back().x, probe->inputs.back().y), pagePoint(w * 3 / 4, 30));
    EXPECT_EQ(probe->window()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PageLayerTest, ConfinedPositionsAreClampedSoAReleaseOutsideStillLandsInside) {
    ProbePage* probe = openProbe();
    press(pagePoint(20, 20));
    probe->confinePointer(10, 10, 60, 50);
    EXPECT_TRUE(probe->pointerConfined());
    struct Case {
        QPoint to;      // page coordinates, possibly far outside the window
        QPoint landed;  // what the page is told
    };
    const Case cases[] = {
        {{30, 30}, {30, 30}},  {{500, 20}, {59, 20}}, {{-300, -300}, {10, 10}},
        {{40, 900}, {40, 49}}, {{59, 49}, {59, 49}},  {{60, 50}, {59, 49}},
    };
    for (const Case& c : cases) {
        probe->inputs.clear();
        move(pagePoint(c.to.x(), c.to.y()));
        ASSERT_FALSE(probe->inputs.empty()) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(QPoint(probe->inputs.back().x, probe->inputs.back().y),
                  pagePoint(c.landed.x(), c.landed.y()))
            << c.to.x() << "," << c.to.y();
    }
    probe->inputs.clear();
    release(pagePoint(-400, 700));
    const auto up =
        std::find_if(probe->inputs.begin(), probe->inputs.end(),
                     [](const MouseInput& in) { return in.action == MouseAction::LeftUp; });
    ASSERT_NE(up, probe->inputs.end()) << "the release outside was lost";
    EXPECT_EQ(QPoint(up->x, up->y), pagePoint(10, 49));

    probe->releasePointer();
    EXPECT_FALSE(probe->pointerConfined());
    probe->inputs.clear();
    move(pagePoint(400, 5));
    EXPECT_EQ(QPoint(probe->inputs.back().x, probe->inputs.back().y), pagePoint(400, 5));
}

TEST_F(PageLayerTest, SwitchingPagesEndsAConfinement) {
    ProbePage* probe = openProbe();
    probe->confinePointer(0, 0, 10, 10);
    tabs()->selectTab(0);
    EXPECT_FALSE(probe->pointerConfined());
}

TEST_F(PageLayerTest, APageTakesItsControlsAndSurfaceAndConfinementAlongWhenItGoes) {
    ProbePage* probe = openProbe();
    std::vector<QPointer<QWidget>> parts;
    for (QWidget* control : probe->controls()) parts.emplace_back(control);
    parts.emplace_back(probe->window());
    probe->confinePointer(0, 0, 10, 10);
    const int children = int(client()->children().size());

    // The page the probe replaced goes back in its place; the probe is handed back and goes.
    tabs()->replacePage(2, std::move(replaced_)).reset();
    for (const QPointer<QWidget>& part : parts) EXPECT_TRUE(part.isNull());
    EXPECT_EQ(int(client()->children().size()), children - int(parts.size()));
    EXPECT_FALSE(window->clientArea()->confinement().has_value());
}

TEST_F(PageLayerTest, InvalidateRectRepaintsOnlyThatPart) {
    ProbePage* probe = openProbe();
    QCoreApplication::processEvents();
    std::vector<QRect> painted;
    struct Spy : QObject {
        std::vector<QRect>* rects;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) rects->push_back(static_cast<QPaintEvent*>(e)->rect());
            return false;
        }
    } spy;
    spy.rects = &painted;
    probe->window()->installEventFilter(&spy);
    probe->invalidateRect(10, 20, 30, 25);
    probe->window()->repaint(QRect());  // nothing of its own; flushes the pending update
    QCoreApplication::processEvents();
    probe->window()->removeEventFilter(&spy);
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.back(), QRect(10, 20, 20, 5));
}

}  // namespace
}  // namespace tintwell::testing
