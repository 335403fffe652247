// The progress of "&Process" as a real window system shows it: the screen is grabbed by
// another program between progress steps, since a grab of our own would first send out
// whatever the page left waiting in its connection. It needs an X server: ctest runs it under
// Xvfb (use_progress_on_x_server) and skips it on the offscreen platform.

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <vector>

#include "remap/ui/UsePageFixture.h"

namespace tintwell::testing {
namespace {

class UseProgressOnScreenTest : public UsePageTest {
  protected:
    // The whole screen, grabbed by ImageMagick's import over a connection of its own.
    static QImage grabFromOutside() {
        QProcess grab;
        grab.start(QStringLiteral("import"),
                   {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
        if (!grab.waitForFinished(20000)) return {};
        return QImage::fromData(grab.readAllStandardOutput(), "PNG");
    }

    // The darkest grey level in a control's rectangle on a screen grab: its text, black while
    // it is enabled.
    int darkest(const QImage& screen, QWidget* control) const {
        const QRect r(control->mapToGlobal(QPoint(0, 0)), control->size());
        int level = 255;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                level = std::min(level, qGray(screen.pixel(x, y)));
        return level;
    }
};

// Processing started with the pointer resting (no event comes in from the window system while
// it runs): every few steps the screen shows the rows finished by the step before, and the
// controls greyed.
TEST_F(UseProgressOnScreenTest, EachStepIsOnScreenWhateverThePointerDoes) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server; ctest runs it under Xvfb";
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        GTEST_SKIP() << "needs ImageMagick's import";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    openPage(2, 256);
    // One thread: no rows are made while the test grabs the screen.
    use()->setThreads(1);
    const int32_t width = 300, height = 2000;
    loadImage(bitmapFile("tall.bmp", directDib(width, height, [](int x, int y) {
                             return paletteEntry((x + y) % 256);
                         })));
    QCoreApplication::processEvents();
    // The test's own grab of the start sends what is waiting; the page's steps must do that
    // themselves.
    QGuiApplication::sync();
    const QImage before = grabFromOutside();
    ASSERT_FALSE(before.isNull()) << "import could not grab the screen";
    const QRect view = use()->viewRect();

    struct Grab {
        int32_t rowsFinished;
        QImage screen;
    };
    std::vector<Grab> grabs;
    auto* timer = new QTimer(client());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [&] {
        UseTab* page = use();
        if (!page || !page->isProcessing() || grabs.size() >= 3) return;
        const int32_t done = page->rowsFinished();
        if (done < (grabs.empty() ? 64 : grabs.back().rowsFinished + 64)) return;
        grabs.push_back({done, grabFromOutside()});
    });
    timer->start();
    processImage();
    delete timer;
    ASSERT_EQ(grabs.size(), 3u);
    ASSERT_LT(grabs.back().rowsFinished, view.height()) << "a taller view than expected";

    const QPoint corner = page()->window()->mapToGlobal(QPoint(0, 0));
    for (size_t j = 1; j < grabs.size(); ++j) {
        SCOPED_TRACE("grab " + std::to_string(j));
        const QImage& screen = grabs[j].screen;
        ASSERT_FALSE(screen.isNull());
        for (int32_t row = 0; row < grabs[j - 1].rowsFinished; row += 7) {
            const QPoint at = corner + QPoint(view.left() + 5, view.top() + row);
            ASSERT_EQ(screen.pixelColor(at), qcolor(paletteEntry((5 + row) % 256)))
                << "row " << row << ", finished at the grab before";
        }
        EXPECT_GT(darkest(screen, use()->loadControl()), darkest(before, use()->loadControl()) + 40)
            << "\"&Load...\" looks enabled";
    }
}

}  // namespace
}  // namespace tintwell::testing
