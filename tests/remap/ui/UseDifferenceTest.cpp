// After processing, the page tells in the status bar how far its result lies from the image.

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <iterator>

#include "model/CommandIds.h"
#include "platform/StatusBar.h"
#include "remap/ImageDifference.h"
#include "remap/ImageFiles.h"
#include "remap/ui/UsePageFixture.h"

namespace tintwell::testing {
namespace {

class UseDifferenceTest : public UsePageTest {};

TEST_F(UseDifferenceTest, TheMeanDifferenceIsShownOnceProcessingHasEnded) {
    openPage(2, 32);
    const std::string path =
        bitmapFile("photo.bmp", directDib(40, 30, [](int x, int y) {
                       return Rgb{uint8_t(x * 6), uint8_t(y * 8), uint8_t((x + y) * 3)};
                   }));
    loadImage(path);
    for (auto* method : {use()->nearestControl(), use()->ditherControl()}) {
        clickControl(method);
        processImage();
        QCoreApplication::processEvents();
        ImageRead image = readImageFile(path);
        ASSERT_TRUE(image.ok());
        const auto d = resultDifference(*image, use()->result(), document()->palette());
        ASSERT_TRUE(d);
        ASSERT_GT(d->cie76.mean, 0);
        char expected[96];
        std::snprintf(expected, sizeof expected, "Mean difference: %.2f (CIE76 deltaE). ",
                      d->cie76.mean);
        // With the key that shows the image in place of the result.
        EXPECT_EQ(processObjects().statusBar->noteText().toStdString(),
                  expected + std::string(UseTab::OriginalKeyHint));
    }
}

// The measuring looks at every pixel, seconds for a large image: it must not hold the window
// up. Events that come once processing has ended are handled before its notice is there.
TEST_F(UseDifferenceTest, TheWindowAnswersWhileTheDifferenceIsMeasured) {
    openPage(2, 32);
    loadImage(bitmapFile("photo.bmp", directDib(400, 300, [](int x, int y) {
                             return Rgb{uint8_t(x), uint8_t(y), uint8_t(x ^ y)};
                         })));
    const auto note = [this] { return processObjects().statusBar->noteText(); };
    clickControl(use()->processControl());  // returns once processing has ended
    ASSERT_FALSE(use()->isProcessing());
    QString seenMeanwhile = "nothing";
    QTimer::singleShot(0, [&] { seenMeanwhile = note(); });
    QElapsedTimer waited;
    waited.start();
    while (!note().startsWith("Mean difference: ") && waited.elapsed() < 60000) QTest::qWait(1);
    ASSERT_TRUE(note().startsWith("Mean difference: ")) << note().toStdString();
    EXPECT_EQ(seenMeanwhile.toStdString(), "") << "the window waited for the measuring";

    // A result measured while another image comes in tells nothing of the image that came.
    clickControl(use()->processControl());
    loadImage(bitmapFile("photo.bmp", directDib(40, 30, [](int, int) { return Rgb{1, 2, 3}; })));
    measuringEnded();
    QCoreApplication::processEvents();
    EXPECT_EQ(note().toStdString(), "");
}

// The notice tells of the page's result: another page, or a palette that ends the result,
// takes it away, and it must not stay behind for the user to read there.
TEST_F(UseDifferenceTest, TheNoticeLeavesWithItsPageAndItsResult) {
    openPage(2, 32);
    loadImage(bitmapFile("photo.bmp", directDib(8, 6, [](int x, int y) {
                             return Rgb{uint8_t(x * 30), uint8_t(y * 40), 90};
                         })));
    processImage();
    QCoreApplication::processEvents();
    const auto note = [this] { return processObjects().statusBar->noteText(); };
    ASSERT_TRUE(note().startsWith("Mean difference: ")) << note().toStdString();

    tabs()->selectTab(0);
    EXPECT_EQ(note(), QString());
    tabs()->selectTab(2);
    EXPECT_EQ(note(), UseTab::OriginalKeyHint);

    loadPaletteFile(pageContext(), jascFile("other.pal", 16));
    QCoreApplication::processEvents();
    ASSERT_TRUE(use()->result().empty());
    EXPECT_EQ(note(), QString());
}

// Whatever ends the result on the page itself ends its notice too: another image loaded or
// pasted, Clear and Cut. A notice that was not the page's stays.
TEST_F(UseDifferenceTest, TheNoticeLeavesWhenThePageLetsItsResultGo) {
    openPage(2, 32);
    const std::string photo = bitmapFile("photo.bmp", directDib(8, 6, [](int x, int y) {
                                             return Rgb{uint8_t(x * 30), uint8_t(y * 40), 90};
                                         }));
    const auto note = [this] { return processObjects().statusBar->noteText(); };
    const std::function<void()> endings[] = {
        [&] { loadImage(photo); },
        [&] {
            QImage picture(10, 4, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QGuiApplication::clipboard()->setImage(picture);
            command(CommandId::Paste);
        },
        [&] { command(CommandId::Clear); },
        [&] { command(CommandId::Cut); },
    };
    loadImage(photo);
    for (size_t i = 0; i < std::size(endings); ++i) {
        processImage();
        QCoreApplication::processEvents();
        ASSERT_TRUE(note().startsWith("Mean difference: ")) << i;
        endings[i]();
        QCoreApplication::processEvents();
        ASSERT_TRUE(use()->result().empty()) << i;
        EXPECT_EQ(note().toStdString(), "") << i;
    }

    // With no result, Clear has nothing to end, and leaves the status bar as it is.
    processObjects().mainWindow->showNotice("Not the page's.");
    command(CommandId::Clear);
    EXPECT_EQ(note().toStdString(), "Not the page's.");
}

}  // namespace
}  // namespace tintwell::testing
