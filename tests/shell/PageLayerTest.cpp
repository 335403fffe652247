// What the platform layer promises the pages: stacking, pointer routing and confinement,
// cursors, controls with their notifications, partial repaints.

#include <QPaintEvent>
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

  private:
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
