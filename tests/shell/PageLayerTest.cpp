// What the platform layer promises the pages: stacking, pointer routing and confinement,
// cursors, controls with their notifications, partial repaints.

#include <QTest>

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

}  // namespace
}  // namespace tintwell::testing
