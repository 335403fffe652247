/*
 * Tests the conversion of colour lists to and from a clipboard palette block and a text with one
 * `#rrggbb` per line. Encoded output is compared exactly and then decoded again; malformed or
 * oversized input must yield fewer colours or none.
 */
#include <gtest/gtest.h>

#include "formats/ClipboardPalette.h"

namespace tintwell {
namespace {

TEST(ClipboardPaletteTest, BlockRoundTripAndLayout) {
    const std::vector<Rgb> colors = {{1, 2, 3}, {255, 128, 0}};
    auto block = encodeClipboardPalette(colors);
    // 0x0300 and the count 2 are stored low byte first, and a 1 follows each colour.
    EXPECT_EQ(block, (std::vector<uint8_t>{0x00, 0x03, 2, 0, 1, 2, 3, 1, 255, 128, 0, 1}));
    EXPECT_EQ(decodeClipboardPalette(block), colors);
}

// Only whole entries count: a block that claims 200 colours but has seven bytes after its header
// gives 7 / 4 = 1.
TEST(ClipboardPaletteTest, DecodingNeverReadsPastTheBlock) {
    struct Case {
        std::vector<uint8_t> block;
        size_t max;
        size_t expected;
    } cases[] = {
        {{}, 1024, 0},
        {{0, 3, 5}, 1024, 0},                            // header cut short
        {{0, 3, 200, 0, 1, 2, 3, 0, 4, 5, 6}, 1024, 1},  // count larger than the data
        {{0, 3, 0, 0, 1, 2, 3, 0}, 1024, 0},             // count 0
        {{0, 3, 2, 0, 1, 2, 3, 0, 4, 5, 6, 0}, 1, 1},    // caller's limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeClipboardPalette(c.block, c.max).size(), c.expected);
}

TEST(ClipboardPaletteTest, ColourText) {
    const std::vector<Rgb> colors = {{0, 16, 255}, {171, 205, 239}};
    EXPECT_EQ(colorText(colors), "#0010ff\n#abcdef\n");
    EXPECT_EQ(parseColorText(colorText(colors)), colors);
    EXPECT_EQ(parseColorText("  #FF0000\r\n\n#00ff00 \r\n"),
              (std::vector<Rgb>{{255, 0, 0}, {0, 255, 0}}));
    EXPECT_EQ(parseColorText("#000000\n#ffffff\n#abcdef\n", 2).size(), 2u);
    // Text that only mentions colours is no palette.
    for (const char* text : {"Fixes #123", "red #F00, #00ff00", "#00ff00 #0000ff", "#12345",
                             "#1234567", "#00ff0g", "x#00ff00", "#00ff00\nnote", ""})
        EXPECT_TRUE(parseColorText(text).empty()) << text;
}

}  // namespace
}  // namespace tintwell
