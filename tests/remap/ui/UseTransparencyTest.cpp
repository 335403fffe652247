// The page keeps an image's transparent pixels when it saves its result as a PNG.

#include "formats/PictureFiles.h"
#include "remap/ImageFiles.h"
#include "remap/ui/UsePageFixture.h"
#include "support/PngFiles.h"

namespace tintwell::testing {
namespace {

class UseTransparencyTest : public UsePageTest {
  protected:
    // A 3 by 2 PNG: the middle column clear, the rest opaque colours of the palette.
    std::string clearPng() {
        Bytes rgba;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const Rgb c = paletteEntry(5 * (x + 3 * y));
                rgba.insert(rgba.end(), {c.red, c.green, c.blue, uint8_t(x == 1 ? 0 : 255)});
            }
        const Bytes out = libpngFile(3, 2, PNG_FORMAT_RGBA, rgba);
        const std::string path = dir.file("clear.png");
        writeFile(path, out);
        return path;
    }
    QString note() const { return processObjects().statusBar->noteText(); }
};

TEST_F(UseTransparencyTest, APngResultKeepsTransparentPixelsABitmapSaysItCannot) {
    openPage(2, 32);
    loadImage(clearPng());
    processImage();
    ASSERT_EQ(use()->result().width, 3);

    prompter.answerSave(SaveChoice{dir.file("result.bmp"), 1});
    clickControl(use()->saveControl());
    EXPECT_EQ(note(), "Saved without transparency, which a Windows bitmap cannot hold.");
    ImageRead bitmap = readImageFile(dir.file("result.bmp"));
    ASSERT_TRUE(bitmap.ok()) << bitmap.error();

    prompter.answerSave(SaveChoice{dir.file("result.PNG"), 2});
    clickControl(use()->saveControl());
    auto png =
        decodePng(PositionedReader::fromBytes(readFile(dir.file("result.PNG"))), Alpha::Keep);
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(png->palette.size(), 33u);  // the palette's 32 and the transparent one
    EXPECT_EQ(png->alpha, (Bytes{255, 0, 255, 255, 0, 255}));
    for (size_t i = 0; i < 6; ++i) {
        if (i % 3 == 1)
            EXPECT_EQ(png->pixels[i], 32) << i;
        else
            EXPECT_EQ(png->pixels[i], bitmap->pixels[i]) << "opaque pixel " << i;
    }
    // The page's own result is the re-map's, transparency or not.
    EXPECT_NE(use()->result().pixels[1], 32);
}

}  // namespace
}  // namespace tintwell::testing
