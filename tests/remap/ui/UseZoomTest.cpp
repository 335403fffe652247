// The Use page's zoom (Ctrl+wheel, Ctrl+plus and Ctrl+minus) and its before/after view (the
// middle button or backslash held), through the real window: what is on screen, pixel by pixel.

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "model/CommandIds.h"
#include "platform/StatusBar.h"
#include "remap/ui/UsePageFixture.h"

namespace tintwell::testing {
namespace {

class UseZoomTest : public UsePageTest {
  protected:
    // A true-colour image whose colours the palette lacks, so the result differs from it.
    void showResult(int32_t width, int32_t height) {
        openPage(2, 256);
        loadImage(bitmapFile("zoom.bmp", directDib(width, height, [](int x, int y) {
                                 return Rgb{uint8_t(x * 7 + 1), uint8_t(y * 5 + 2), 77};
                             })));
        processImage();
        QCoreApplication::processEvents();
    }
    Rgb resultAt(int x, int y) const {
        const RemapResult& r = use()->result();
        return document()->color(r.pixels[size_t(y) * size_t(r.stride) + size_t(x)]);
    }
    // Every screen pixel of the first rows and columns of the view shows the pixel of the
    // result (or, `original`, of the image) that the zoom and scroll position put there.
    void expectViewShows(bool original, const std::string& what) {
        const QImage grab = grabClient();
        const UseTab* t = use();
        const QRect v = t->viewRect();
        const int z = t->zoom();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const int rx = t->scrollPositionX() + x / z;
                const int ry = t->scrollPositionY() + y / z;
                const Rgb want =
                    original ? Rgb{uint8_t(rx * 7 + 1), uint8_t(ry * 5 + 2), 77} : resultAt(rx, ry);
                if (seen(grab, v.left() + x, v.top() + y) != qcolor(want)) {
                    ADD_FAILURE() << what << ": view pixel " << x << ", " << y << " at zoom " << z;
                    return;
                }
            }
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::ControlModifier) {
        QTest::keyClick(window.get(), Qt::Key(k), m);
        QCoreApplication::processEvents();
    }
};

TEST_F(UseZoomTest, CtrlWheelAndKeysZoomWithSharpPixelsAndBarsThatFollow) {
    showResult(1500, 1300);
    UseTab* t = use();
    const QPoint inView = pagePoint(t->viewRect().left() + 10, t->viewRect().top() + 10);
    EXPECT_EQ(t->zoom(), 1);
    const int page1 = t->verticalBar()->pageSize();

    wheel(inView, 120, Qt::ControlModifier);
    EXPECT_EQ(t->zoom(), 2);
    // Not a plain turn, which scrolls by whole views: the pixel under the pointer stays.
    EXPECT_EQ(t->scrollPositionY(), 10 - 10 / 2);
    EXPECT_EQ(t->verticalBar()->pageSize(), page1 / 2);
    expectViewShows(false, "zoom 2");

    key(Qt::Key_Plus);
    key(Qt::Key_Equal);
    EXPECT_EQ(t->zoom(), 8);
    expectViewShows(false, "zoom 8");
    for (int i = 0; i < 3; ++i) key(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(t->zoom(), 16) << "16 at most";

    // Scrolled while zoomed, the view moves by whole result pixels.
    const int scrolledFrom = t->scrollPositionY();
    wheel(inView, -120);
    EXPECT_EQ(t->scrollPositionY(), scrolledFrom + 120 / 16) << "the same distance on screen";
    expectViewShows(false, "zoom 16, scrolled");
    // What the scroll moved on screen is what a repaint draws.
    const QImage screen = onScreen();
    const QImage fresh = grabClient();
    const QRect view = t->viewRect().translated(t->left(), t->top());
    int differ = 0;
    for (int y = view.top(); y <= view.bottom(); y += 3)
        for (int x = view.left(); x <= view.right(); x += 3)
            differ += screen.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(differ, 0);

    key(Qt::Key_Minus);
    wheel(inView, -120, Qt::ControlModifier);
    EXPECT_EQ(t->zoom(), 4);
    for (int i = 0; i < 4; ++i) key(Qt::Key_Minus);
    EXPECT_EQ(t->zoom(), 1) << "1 at least";
    EXPECT_EQ(t->verticalBar()->pageSize(), page1);
    expectViewShows(false, "back at 1");
}

TEST_F(UseZoomTest, ZoomKeepsThePixelUnderThePointer) {
    showResult(600, 500);
    UseTab* t = use();
    const QRect v = t->viewRect();
    const QPoint at(v.left() + 100, v.top() + 80);
    wheel(pagePoint(at.x(), at.y()), 120, Qt::ControlModifier);
    wheel(pagePoint(at.x(), at.y()), 120, Qt::ControlModifier);
    ASSERT_EQ(t->zoom(), 4);
    EXPECT_EQ(t->scrollPositionX() + 100 / 4, 100);
    EXPECT_EQ(t->scrollPositionY() + 80 / 4, 80);
}

// Zoomed and scrolled to the end, the view is not a whole number of result pixels: the
// part of it past the result's last row and column is filled as the view is wherever the
// result does not reach, never left unpainted.
TEST_F(UseZoomTest, TheViewPastTheEndOfAZoomedResultIsFilled) {
    showResult(300, 250);
    UseTab* t = use();
    // A window a few pixels larger where the fonts made the view a whole number of them.
    for (int i = 0; i < 16 && (t->viewRect().width() % 16 == 0 || t->viewRect().height() % 16 == 0);
         ++i) {
        window->resize(window->width() + 1, window->height() + 1);
        QCoreApplication::processEvents();
    }
    const QRect v = t->viewRect();
    ASSERT_TRUE(v.width() % 16 != 0 && v.height() % 16 != 0) << "a view of whole pixels";
    for (int i = 0; i < 4; ++i) key(Qt::Key_Plus);
    ASSERT_EQ(t->zoom(), 16);
    for (ScrollBar* bar : {t->horizontalBar(), t->verticalBar()})
        for (int i = 0; i < 100; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCoreApplication::processEvents();
    const int right = v.left() + (300 - t->scrollPositionX()) * 16;  // past the last column
    const int bottom = v.top() + (250 - t->scrollPositionY()) * 16;  // past the last row
    ASSERT_TRUE(right <= v.right() && bottom <= v.bottom()) << "scrolled to the end";
    const QColor face = qcolor(systemColor(SystemColor::ButtonFace));
    const QImage grab = grabClient();
    EXPECT_EQ(seen(grab, right - 1, bottom - 1), qcolor(resultAt(299, 249)));
    for (const QPoint p : {QPoint(right, v.top()), QPoint(v.right(), bottom - 1),
                           QPoint(v.left(), bottom), QPoint(v.right(), v.bottom())})
        EXPECT_EQ(seen(grab, p.x(), p.y()), face) << p.x() << ", " << p.y();
}

TEST_F(UseZoomTest, TheMiddleButtonHeldShowsTheOriginalInPlaceOfTheResult) {
    showResult(300, 200);
    UseTab* t = use();
    const QPoint inView = pagePoint(t->viewRect().left() + 20, t->viewRect().top() + 20);
    key(Qt::Key_Plus);
    press(inView, Qt::MiddleButton);
    EXPECT_TRUE(t->showsOriginal());
    expectViewShows(true, "the original, held");
    release(inView, Qt::MiddleButton);
    EXPECT_FALSE(t->showsOriginal());
    expectViewShows(false, "the result again");
    // Outside the view the button shows nothing else.
    press(pagePoint(t->width() - 20, t->height() - 20), Qt::MiddleButton);
    EXPECT_FALSE(t->showsOriginal());
    release(pagePoint(t->width() - 20, t->height() - 20), Qt::MiddleButton);
}

// Backslash held does what the middle button does, wherever the focus is on the page, except in
// a text box, which keeps it as typed text; the status bar tells of it.
TEST_F(UseZoomTest, TheBackslashHeldShowsTheOriginalAndTheStatusBarSaysSo) {
    showResult(300, 200);
    UseTab* t = use();
    EXPECT_TRUE(processObjects().statusBar->noteText().endsWith(UseTab::OriginalKeyHint))
        << processObjects().statusBar->noteText().toStdString();
    key(Qt::Key_Plus);
    clickControl(t->ditherControl());
    auto send = [](QWidget* to, QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\"), repeat);
        QApplication::sendEvent(to, &event);
    };
    QTest::keyPress(t->ditherControl(), Qt::Key_Backslash);
    EXPECT_TRUE(t->showsOriginal());
    expectViewShows(true, "the original, the key held");
    // Held down, the key repeats: the original stays.
    send(t->ditherControl(), QEvent::KeyRelease, true);
    send(t->ditherControl(), QEvent::KeyPress, true);
    EXPECT_TRUE(t->showsOriginal());
    QTest::keyRelease(t->ditherControl(), Qt::Key_Backslash);
    EXPECT_FALSE(t->showsOriginal());
    expectViewShows(false, "the result, the key let go");
    EXPECT_TRUE(t->ditherControl()->isChecked()) << "the key did nothing else";

    // The key and the middle button together: the original until both are let go.
    const QPoint inView = pagePoint(t->viewRect().left() + 20, t->viewRect().top() + 20);
    QTest::keyPress(window.get(), Qt::Key_Backslash);
    press(inView, Qt::MiddleButton);
    QTest::keyRelease(window.get(), Qt::Key_Backslash);
    EXPECT_TRUE(t->showsOriginal());
    release(inView, Qt::MiddleButton);
    EXPECT_FALSE(t->showsOriginal());

    // Leaving the window with the key down ends it, as its release goes elsewhere.
    QTest::keyPress(window.get(), Qt::Key_Backslash);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(window.get(), &deactivate);
    EXPECT_FALSE(t->showsOriginal());

    // In the cell width box the key is typed, as any other.
    clickControl(t->protectGridControl());
    t->cellWidthControl()->setFocus();
    t->cellWidthControl()->selectAll();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backslash, Qt::NoModifier);
    EXPECT_FALSE(t->showsOriginal());
    EXPECT_EQ(t->cellWidthControl()->text(), "\\");

    // Back on the page after another, the status bar tells of the key again.
    tabs()->selectTab(1);
    processObjects().statusBar->setNoteText({});
    tabs()->selectTab(2);
    EXPECT_EQ(processObjects().statusBar->noteText(), UseTab::OriginalKeyHint);
}

TEST_F(UseZoomTest, TheZoomKeysAndCtrlWheelLeaveTheOtherPagesAlone) {
    showResult(300, 200);
    tabs()->selectTab(1);
    wheel(pagePoint(30, 30), -120, Qt::ControlModifier);
    key(Qt::Key_Plus);
    auto* usePage = dynamic_cast<UseTab*>(tabs()->page(2));
    ASSERT_NE(usePage, nullptr);
    EXPECT_EQ(usePage->zoom(), 1);
}

}  // namespace
}  // namespace tintwell::testing
