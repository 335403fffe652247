// The drop-down beside "&Dither" (and the page's context menu, the same menu): distance, dither
// kind, serpentine and strength, greyed where they do not apply and kept in the Settings.

#include <QApplication>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "remap/ui/UsePageFixture.h"

namespace tintwell::testing {
namespace {

class UseChoicesTest : public UsePageTest {
  protected:
    // Opens the drop-down with a click on its button, as the user does, and runs `inside` while
    // it is open; the menu is closed after, unless `inside` closed it (by choosing an item).
    void withMenuOpen(const std::function<void(QMenu*)>& inside) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_EQ(menu, use()->choicesMenu()) << "the button opens the page's menu";
            inside(menu);
            if (menu->isVisible()) menu->close();
        });
        clickControl(use()->choicesControl());
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran) << "no menu opened";
    }
    // A click on an item of the open menu.
    static void choose(QMenu* menu, QAction* item) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    struct Greyed {
        bool distance, kinds, serpentine, strength;
    };
    void expectEnabled(QMenu*, Greyed want) {
        UseTab* t = use();
        EXPECT_EQ(t->distanceItem(RemapDistance::Oklab)->isEnabled(), want.distance);
        EXPECT_EQ(t->ditherKindItem(DitherKind::Atkinson)->isEnabled(), want.kinds);
        EXPECT_EQ(t->ditherKindItem(DitherKind::Bayer8)->isEnabled(), want.kinds);
        EXPECT_EQ(t->serpentineItem()->isEnabled(), want.serpentine);
        EXPECT_EQ(t->strengthItem()->isEnabled(), want.strength);
        EXPECT_EQ(t->strengthControl()->isEnabled(), want.strength);
    }
};

TEST_F(UseChoicesTest, TheDropDownChoosesGreysWhatDoesNotApplyAndIsKeptForTheNextRun) {
    openPage(2, 16);
    UseTab* t = use();
    ASSERT_TRUE(t->choicesControl()->isVisible());
    EXPECT_FALSE(t->choicesControl()->isEnabled()) << "no image";
    loadImage(bitmapFile("d.bmp", directDib(8, 6, [](int x, int y) {
                             return Rgb{uint8_t(x * 30), uint8_t(y * 40), 90};
                         })));
    ASSERT_TRUE(t->nearestControl()->isChecked());
    ASSERT_TRUE(t->choicesControl()->isEnabled());

    // Nearest match: the distance only.
    withMenuOpen([&](QMenu* menu) {
        expectEnabled(menu, {true, false, false, false});
        EXPECT_TRUE(t->distanceItem(RemapDistance::Rgb)->isChecked());
        EXPECT_TRUE(t->ditherKindItem(DitherKind::FloydSteinberg)->isChecked());
        EXPECT_EQ(t->strengthControl()->value(), 64);
        choose(menu, t->distanceItem(RemapDistance::Oklab));
    });
    EXPECT_EQ(settings().remapDistance, 1);
    EXPECT_EQ(t->remapSettings().distance, RemapDistance::Oklab);

    // Dither, by error diffusion: serpentine, no strength; by a pattern: the other way round.
    clickControl(t->ditherControl());
    withMenuOpen([&](QMenu* menu) {
        expectEnabled(menu, {true, true, true, false});
        EXPECT_TRUE(t->distanceItem(RemapDistance::Oklab)->isChecked());
        choose(menu, t->ditherKindItem(DitherKind::Stucki));
    });
    withMenuOpen([&](QMenu* menu) { choose(menu, t->serpentineItem()); });
    EXPECT_EQ(settings().ditherKind, 5);
    EXPECT_EQ(settings().serpentine, 1);
    withMenuOpen([&](QMenu* menu) {
        EXPECT_TRUE(t->serpentineItem()->isChecked());
        choose(menu, t->ditherKindItem(DitherKind::Bayer4));
    });
    withMenuOpen([&](QMenu* menu) {
        expectEnabled(menu, {true, true, false, true});
        QSpinBox* strength = t->strengthControl();
        strength->setFocus();
        strength->selectAll();
        QTest::keyClicks(strength, "200");
    });
    EXPECT_EQ(settings().ditherKind, 8);
    EXPECT_EQ(settings().ditherStrength, 200);
    const RemapSettings chosen = t->remapSettings();
    EXPECT_EQ(chosen.ditherKind, DitherKind::Bayer4);
    EXPECT_EQ(chosen.strength, 200);
    EXPECT_FALSE(chosen.serpentine) << "kept for error diffusion, not given to a pattern";
    EXPECT_EQ(t->choicesControl()->toolTip(), "Distance: OKLab; dither: Bayer 4x4");

    // Maintain mapping searches for nothing: the button greys.
    loadImage(bitmapFile("i.bmp", indexedDib(4, 4, {{1, 2, 3}, {200, 100, 0}},
                                             [](int x, int) { return uint8_t(x % 2); })));
    clickControl(t->maintainControl());
    ASSERT_TRUE(t->maintainControl()->isChecked());
    EXPECT_FALSE(t->choicesControl()->isEnabled());

    // The choices are stored when the editor closes and come back with the next one.
    window->close();
    stop();
    start(96);
    openPage(2, 16);
    EXPECT_EQ(settings().ditherKind, 8);
    EXPECT_EQ(settings().ditherStrength, 200);
    EXPECT_EQ(settings().serpentine, 1);
    EXPECT_EQ(settings().remapDistance, 1);
    loadImage(bitmapFile("d.bmp", directDib(8, 6, [](int, int) { return Rgb{1, 2, 3}; })));
    clickControl(use()->ditherControl());
    withMenuOpen([&](QMenu*) {
        EXPECT_TRUE(use()->ditherKindItem(DitherKind::Bayer4)->isChecked());
        EXPECT_TRUE(use()->distanceItem(RemapDistance::Oklab)->isChecked());
        EXPECT_EQ(use()->strengthControl()->value(), 200);
    });
}

// The button sits near the window's right edge: its menu opens leftward under it, over the
// page, and stays inside the window rather than running past its edge. From the keyboard's
// menu key, the menu opens at the same place.
TEST_F(UseChoicesTest, TheDropDownOpensUnderItsButtonInsideTheWindow) {
    openPage(2, 16);
    loadImage(bitmapFile("d.bmp", directDib(8, 6, [](int, int) { return Rgb{1, 2, 3}; })));
    UseTab* t = use();
    const QWidget* button = t->choicesControl();
    const QRect buttonOnScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QRect windowOnScreen(window->mapToGlobal(QPoint(0, 0)), window->size());
    QRect opened;
    withMenuOpen([&](QMenu* menu) { opened = menu->geometry(); });
    ASSERT_GT(opened.width(), windowOnScreen.right() - buttonOnScreen.left())
        << "the menu is wide enough to pass the window's edge when opened rightward";
    EXPECT_NEAR(opened.right(), buttonOnScreen.right(), 1);
    EXPECT_GT(opened.top(), buttonOnScreen.bottom());
    EXPECT_TRUE(windowOnScreen.contains(opened)) << "menu " << opened.x() << "," << opened.y()
                                                 << " " << opened.width() << "x" << opened.height();

    t->contextMenu(-1, -1);
    QMenu* menu = t->choicesMenu();
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    EXPECT_EQ(menu->geometry(), opened);
    menu->close();
}

// Right-clicking the page opens the same menu at the pointer; while a long re-map runs, every
// item is greyed, as the page's other controls are.
TEST_F(UseChoicesTest, TheContextMenuIsTheSameMenuAndGreysWhileProcessing) {
    openPage(2, 16);
    loadImage(bitmapFile("d.bmp", directDib(300, 200, [](int x, int y) {
                             return Rgb{uint8_t(x), uint8_t(y), 90};
                         })));
    UseTab* t = use();
    clickControl(t->ditherControl());
    const QPoint at = pagePoint(t->viewRect().left() + 30, t->viewRect().top() + 40);
    click(at, Qt::RightButton);
    QMenu* menu = t->choicesMenu();
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    EXPECT_EQ(menu->pos(), client()->mapToGlobal(at));
    EXPECT_TRUE(t->ditherKindItem(DitherKind::Sierra)->isEnabled());
    menu->close();

    bool greyed = false;
    t->setThreads(1);
    duringProcessing([&] {
        EXPECT_FALSE(t->choicesControl()->isEnabled());
        t->contextMenu(-1, -1);
        greyed = !t->distanceItem(RemapDistance::Rgb)->isEnabled() &&
                 !t->ditherKindItem(DitherKind::Sierra)->isEnabled();
        menu->close();
    });
    processImage();
    EXPECT_TRUE(ranDuringProcessing);
    EXPECT_TRUE(greyed);
    EXPECT_TRUE(t->choicesControl()->isEnabled()) << "back with the other controls";
}

}  // namespace
}  // namespace tintwell::testing
