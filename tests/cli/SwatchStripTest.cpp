// A swatch strip (a PNG of colour squares) opened as a palette keeps its colours in reading
// order; a true-colour bitmap keeps the sorted order it always had.

#include <gtest/gtest.h>
#include "io/ByteOrder.h"
#include "support/CliRunner.h"
#include "support/PngFiles.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes rgbPng(uint32_t width, uint32_t height, const Bytes& rgb) {
    return libpngFile(width, height, PNG_FORMAT_RGB, rgb);
}

// A 24-bit bitmap of the same pixels (rows bottom up, blue green red, padded to 4).
Bytes rgbBitmap(int32_t width, int32_t height, const Bytes& rgb) {
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    Bytes b = {'B', 'M'};
    appendU32le(b, uint32_t(54 + stride * size_t(height)));
    appendU32le(b, 0);
    appendU32le(b, 54);
    appendU32le(b, 40);
    appendU32le(b, uint32_t(width));
    appendU32le(b, uint32_t(height));
    appendU16le(b, 1);
    appendU16le(b, 24);
    b.resize(54, 0);
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            b.insert(b.end(), {p[2], p[1], p[0]});
        }
        b.resize(b.size() + stride - size_t(width) * 3, 0);
    }
    return b;
}

TEST(SwatchStrip, ColoursComeInReadingOrderFromAPngAndSortedFromABitmap) {
    TempDir dir;
    // Two rows of squares two pixels wide: white, red, white again, then black and green.
    const int32_t w = 6, h = 4;
    const Bytes squares[2][3] = {{{255, 255, 255}, {255, 0, 0}, {255, 255, 255}},
                                 {{0, 0, 0}, {0, 200, 0}, {0, 0, 0}}};
    Bytes rgb;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const Bytes& c = squares[y / 2][x / 2];
            rgb.insert(rgb.end(), c.begin(), c.end());
        }
    writeFile(dir.file("strip.png"), rgbPng(w, h, rgb));
    writeFile(dir.file("strip.bmp"), rgbBitmap(w, h, rgb));

    ASSERT_EQ(runCli({"convert", dir.file("strip.png"), dir.file("png.gpl"), "--all", "5"}).status,
              0);
    EXPECT_EQ(runCli({"info", dir.file("png.gpl")}).out,
              "kind: GIMP palette\nformat: 22\nentries: 5\n"
              "0 255 255 255\n1 255 0 0\n2 0 0 0\n3 0 200 0\n4 0 0 0\n");
    ASSERT_EQ(runCli({"convert", dir.file("strip.bmp"), dir.file("bmp.gpl"), "--all", "4"}).status,
              0);
    EXPECT_EQ(runCli({"info", dir.file("bmp.gpl")}).out,
              "kind: GIMP palette\nformat: 22\nentries: 4\n"
              "0 0 0 0\n1 255 0 0\n2 0 200 0\n3 255 255 255\n");

    // One pixel a colour, N by 1, as palette sites also publish them.
    writeFile(dir.file("line.png"), rgbPng(3, 1, {9, 9, 9, 1, 1, 1, 5, 5, 5}));
    ASSERT_EQ(runCli({"convert", dir.file("line.png"), dir.file("line.hex"), "--all", "3"}).status,
              0);
    EXPECT_EQ(readText(dir.file("line.hex")), "090909\n010101\n050505\n");
}

}  // namespace
}  // namespace tintwell::testing
