// After processing, the page tells in the status bar how far its result lies from the image.

#include <QCoreApplication>

#include <cstdio>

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

}  // namespace
}  // namespace tintwell::testing
