// What a new user meets first: the keyboard focus, the status bar's texts, the first window
// size on the screen at hand, and where start-up messages appear.

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include "formats/ui/FileFlows.h"
#include "shell/QtPrompter.h"
#include "shell/RealDialogs.h"
#include "shell/ShellFixture.h"
#include "shell/SizingRule.h"

namespace tintwell::testing {
namespace {

TEST_F(ShellTest, ArrowKeysSwitchPagesWithoutATabPressFirst) {
    loadPaletteFile(pageContext(), jascFile("keys.pal", 8));
    ASSERT_NE(tabs(), nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), tabs()->tabControl()->tabBar());
    // Keys go where the window sends them: to its focus widget.
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(tabs()->currentIndex(), 1);
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    EXPECT_EQ(tabs()->currentIndex(), 2);
    QTest::keyClick(window->windowHandle(), Qt::Key_Left);
    EXPECT_EQ(tabs()->currentIndex(), 1);
}

TEST_F(ShellTest, StatusPartsFitTheirLongestTextsInTheUiFont) {
    for (int dpi : {96, 144, 192}) {
        SCOPED_TRACE(dpi);
        stop();
        start(dpi);
        StatusBar* bar = processObjects().statusBar;
        const QFontMetrics metrics(bar->font());
        const QString longest[3] = {"1024 entries", "1023", "Version 4.2"};
        const int fixed[3] = {80 * dpi / 96, 160 * dpi / 96, 392 * dpi / 96};
        int left = 0;
        for (int part = 0; part < 3; ++part) {
            // Text sits 4 pixels in from either edge of its part.
            EXPECT_GE(bar->partRight(part) - left - 8, metrics.horizontalAdvance(longest[part]))
                << part;
            EXPECT_GE(bar->partRight(part), fixed[part]) << part;
            left = bar->partRight(part);
        }
        // Where the texts fit, the edges are the fixed ones.
        QFont narrow = bar->font();
        narrow.setPixelSize(dpi / 16);
        bar->setFont(narrow);
        for (int part = 0; part < 3; ++part) EXPECT_EQ(bar->partRight(part), fixed[part]) << part;
    }
}

// The test screen is 1920 x 1200: the default 1744 x 1504 at 192 DPI is too high for it.
TEST_F(ShellTest, FirstWindowFitsTheScreenAtTwiceTheScale) {
    stop();
    MemoryRegistryKey firstRun;
    start(192, &firstRun);
    const QRect area = window->screen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1920, 1200));
    EXPECT_EQ(window->outerSize(), (WindowSize{1744, 1200}));
    EXPECT_TRUE(area.contains(window->frameGeometry().size().width() - 1 + area.left(),
                              window->frameGeometry().size().height() - 1 + area.top()));
    stop();  // while the preferences key still exists
}

TEST(FirstSize, CutDownToTheFreeAreaOnly) {
    EXPECT_EQ(firstSizeWithin({872, 752}, 1920, 1040), (WindowSize{872, 752}));
    EXPECT_EQ(firstSizeWithin({1744, 1504}, 1920, 1040), (WindowSize{1744, 1040}));
    EXPECT_EQ(firstSizeWithin({1744, 1504}, 960, 520), (WindowSize{960, 520}));
    EXPECT_EQ(firstSizeWithin({872, 752}, 0, 0), (WindowSize{872, 752}));
}

// The entry point names the file right after showing the window, which on a desktop is before
// the window manager has placed it; here the file is named before the window is shown at all.
TEST_F(ShellTest, StartUpMessageIsCentredOnTheShownWindow) {
    stop();
    QtPrompter real;
    processObjects().prompter = &real;
    processObjects().registry = &registry;
    window = std::make_unique<MainWindow>(96, WindowSize{872, 752});
    const std::string junk = dir.file("junk.xyz");
    writeFile(junk, std::string("not a palette at all"));

    bool asked = false;
    bool shownWhenAsked = false;
    QPoint boxCentre;
    QPoint windowCentre;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        asked = true;
        shownWhenAsked = window->windowHandle()->isExposed();
        boxCentre = box->frameGeometry().center();
        windowCentre = window->frameGeometry().center();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    window->openCommandLine({QStringLiteral("tintwell"), QString::fromStdString(junk)});
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked; }));
    EXPECT_TRUE(shownWhenAsked);
    EXPECT_LE((boxCentre - windowCentre).manhattanLength(), 40)
        << boxCentre.x() << "," << boxCentre.y() << " vs " << windowCentre.x() << ","
        << windowCentre.y();
    EXPECT_NE(intro(), nullptr);
    stop();  // while this prompter still exists
}

}  // namespace
}  // namespace tintwell::testing
