/*
 * Runs process on small documents and images built in memory and compares the palette indices it
 * writes with values worked out by hand or taken from a simpler run. The settings choose the mode
 * and what the dither protects, the hooks report progress or a new buffer, and the result carries
 * its pixel buffer from one call to the next. Several tests depend on that: they reuse one result,
 * or edit the document inside a hook while process is still running. Two tests leave process aside
 * and check which progress steps need a redraw and the bitmap header made for display.
 */
#include <gtest/gtest.h>

#include <random>

#include "remap/Remap.h"
#include "remap/RemapTestSupport.h"

namespace tintwell {
namespace {

using testing::directImage;
using testing::documentOf;
using testing::indexedImage;
using testing::resultPixels;
using testing::uniformImage;

using Bytes = std::vector<uint8_t>;

// Black is index 0 and white is index 1, so the bytes expected from this document read directly as
// black or white.
const std::vector<Rgb> BlackWhite = {{0, 0, 0}, {255, 255, 255}};

// Settings other than the mode keep their defaults; the dither tests add colour protection or a
// grid to the returned copy.
RemapSettings withMode(RemapMode mode) {
    RemapSettings s;
    s.mode = mode;
    return s;
}

TEST(RemapTest, NoImageDoesNothing) {
    auto doc = documentOf(BlackWhite);
    RemapResult result;
    EXPECT_EQ(process(*doc, Image{}, result, withMode(NearestMatch)), ProcessOutcome::NoImage);
    EXPECT_TRUE(result.empty());
    Image shortBuffer = uniformImage(4, 4, {1, 2, 3});
    // A direct 4x4 image needs 4 * 4 * 3 = 48 bytes. With 20 left, the dimensions promise more
    // than the buffer holds, and this must count as no image.
    shortBuffer.pixels.resize(20);
    EXPECT_EQ(process(*doc, shortBuffer, result, withMode(Dither)), ProcessOutcome::NoImage);
}

TEST(RemapTest, ResultRowsArePaddedToFourWithZeros) {
    auto doc = documentOf(BlackWhite);
    RemapResult result;
    // Five pixels a row round up to a stride of 8. White gives index 1, so the three zero bytes of
    // padding stand out from the pixels.
    Image image = uniformImage(5, 2, {255, 255, 255});
    ASSERT_EQ(process(*doc, image, result, withMode(NearestMatch)), ProcessOutcome::Finished);
    EXPECT_EQ(result.stride, 8);
    EXPECT_EQ(result.pixels, (Bytes{1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0}));
}

TEST(RemapTest, MaintainMappingKeepsIndicesBelowTheCount) {
    // Sixteen equal entries rule out a match by colour, which could not tell 3 from 15. The
    // expected bytes can only come from keeping the indices, with 16 and 200, at or past the
    // count, becoming 0.
    std::vector<Rgb> sixteen(16, Rgb{9, 9, 9});
    auto doc = documentOf(sixteen);
    Image image = indexedImage(4, 1, {3, 15, 16, 200}, std::vector<Rgb>(256, Rgb{}));
    RemapResult result;
    process(*doc, image, result, withMode(MaintainMapping));
    EXPECT_EQ(resultPixels(result), (Bytes{3, 15, 0, 0}));
}

TEST(RemapTest, MaintainMappingOfADirectImageMatchesLikeNearest) {
    auto doc = documentOf(BlackWhite);
    Image image = directImage(2, 1, {{250, 250, 250}, {3, 3, 3}});
    RemapResult result;
    process(*doc, image, result, withMode(MaintainMapping));
    EXPECT_EQ(resultPixels(result), (Bytes{1, 0}));
}

TEST(RemapTest, NearestMatchOfAnIndexedImageGoesThroughItsColours) {
    auto doc = documentOf({{0, 0, 0}, {255, 0, 0}, {0, 0, 255}});
    // Index 3 lies past the image's two colours (a short LBM colour map): read as black.
    Image image = indexedImage(4, 1, {0, 1, 3, 1}, {{10, 10, 240}, {240, 5, 5}});
    // Index 0 is nearly blue and goes to entry 2, index 1 is nearly red and goes to entry 1, and
    // the black read for index 3 goes to entry 0.
    RemapResult result;
    process(*doc, image, result, withMode(NearestMatch));
    EXPECT_EQ(resultPixels(result), (Bytes{2, 1, 0, 1}));
}

TEST(RemapTest, ProgressAfterEvery16thRowAndStopping) {
    auto doc = documentOf(BlackWhite);
    // Three pixels pad to a stride of 4, so row r starts at byte 4 * r. White matches index 1,
    // which lets a 0 mark a row that was never written.
    Image image = uniformImage(3, 40, {255, 255, 255});
    for (RemapMode mode : {NearestMatch, Dither}) {
        std::vector<int32_t> rows;
        RemapResult result;
        RemapHooks hooks;
        hooks.progress = [&](int32_t row) {
            rows.push_back(row);
            // True for row 0 lets the run go on; false for row 16 ends it. The hook is called once
            // the row is done, so row 16 itself is already in the result.
            return row < 16;
        };
        EXPECT_EQ(process(*doc, image, result, withMode(mode), hooks), ProcessOutcome::Stopped);
        EXPECT_EQ(rows, (std::vector<int32_t>{0, 16}));
        // Rows after the stop are untouched.
        EXPECT_EQ(result.pixels[16 * 4], 1);
        EXPECT_EQ(result.pixels[17 * 4], 0);
    }
    // An indexed image is matched through its table without progress steps.
    Image indexed = indexedImage(1, 40, Bytes(40, 0), {{255, 255, 255}});
    // Forty rows would reach the 16-row step several times in a direct image, so a progress call
    // made here would show up as a failure.
    RemapResult result;
    RemapHooks hooks;
    hooks.progress = [](int32_t) -> bool {
        ADD_FAILURE() << "no progress expected";
        return true;
    };
    EXPECT_EQ(process(*doc, indexed, result, withMode(NearestMatch), hooks),
              ProcessOutcome::Finished);
}

TEST(RemapTest, PartialRedrawOnlyNearTheVisibleRows) {
    // One progress step covers the rows first to last, both included. It needs a redraw when that
    // range overlaps the visible rows plus the extra 16: with scrollY 0 at 96 DPI the limit is 375
    // + 16 = 391, so row 384 counts and row 400 does not. Testing the two ends alone is not
    // enough, since 1..800 has both outside the view and still crosses it. A higher DPI fits fewer
    // rows, so 384 drops out at 144.
    struct Case {
        int32_t first, last, scrollY, pageHeight, dpi;
        bool redraw;
    };
    // At 96 DPI a page 400 high shows rows scrollY .. scrollY + 375; 16 more are redrawn.
    const Case cases[] = {
        {0, 0, 0, 400, 96, true},
        {384, 384, 0, 400, 96, true},
        {400, 400, 0, 400, 96, false},
        {16, 16, 32, 400, 96, false},
        {32, 32, 32, 400, 96, true},
        {416, 416, 32, 400, 96, true},
        {432, 432, 32, 400, 96, false},
        {368, 368, 0, 400, 144, true},
        {384, 384, 0, 400, 144, false},
        // A step that stands for several: any of its rows in view counts.
        {1, 800, 32, 400, 96, true},
        {1, 31, 32, 400, 96, false},
        {17, 32, 32, 400, 96, true},
        {417, 800, 0, 400, 96, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressRedrawsRows(c.first, c.last, c.scrollY, c.pageHeight, c.dpi), c.redraw)
            << c.first << ".." << c.last << " " << c.scrollY << " " << c.dpi;
}

TEST(RemapTest, ColoursChangedDuringProcessingApplyToLaterRows) {
    for (RemapMode mode : {NearestMatch, Dither}) {
        auto doc = documentOf({{250, 0, 0}, {0, 0, 250}, {0, 0, 0}});
        // The pixels equal an entry exactly until the resize, so the dither has no error to carry
        // and both modes must give the same indices.
        Image image = uniformImage(2, 20, {250, 0, 0});
        RemapResult result;
        RemapHooks hooks;
        // The hook edits the document that process is reading. Row 0 was matched before the swap
        // and keeps index 0; row 1 finds red at entry 1. Row 16 is also finished before the
        // resize, so the change to index 0 starts at row 17.
        hooks.progress = [&](int32_t row) {
            if (row == 0) {
                doc->setColor(0, 0, 0, 250);
                doc->setColor(1, 250, 0, 0);
            }
            if (row == 16) doc->resize(1, {});  // entry 1 is no longer a candidate
            return true;
        };
        process(*doc, image, result, withMode(mode), hooks);
        // Rows are two pixels wide without padding here, so row r starts at 2 * r.
        const Bytes pixels = resultPixels(result);
        EXPECT_EQ(pixels[0], 0) << mode;
        EXPECT_EQ(pixels[2], 1) << mode;
        EXPECT_EQ(pixels[16 * 2 + 1], 1) << mode;
        EXPECT_EQ(pixels[17 * 2], 0) << mode;
        EXPECT_EQ(pixels[19 * 2 + 1], 0) << mode;
    }
}

TEST(RemapTest, BufferReuseAndReplacement) {
    auto doc = documentOf(BlackWhite);
    // The result lives across the steps, because the test is about whether its buffer is kept or
    // replaced.
    RemapResult result;
    int replaced = 0;
    RemapHooks hooks;
    hooks.resultReplaced = [&] { ++replaced; };
    struct Step {
        int32_t width, height;
        int replacedAfter;
    };
    // The first step replaces the empty result, and repeating a size keeps the buffer. A change of
    // width or of height alone replaces it, even when 5x3 would need less room than the 5x4 before
    // it.
    for (const Step& step :
         {Step{4, 4, 1}, Step{4, 4, 1}, Step{5, 4, 2}, Step{5, 3, 3}, Step{5, 3, 3}}) {
        Image image = uniformImage(step.width, step.height, {255, 255, 255});
        process(*doc, image, result, withMode(Dither), hooks);
        EXPECT_EQ(replaced, step.replacedAfter) << step.width << "x" << step.height;
        EXPECT_EQ(result.width, step.width);
        EXPECT_EQ(result.height, step.height);
    }
}

// Values worked by hand: gray 100 between black and white.
TEST(DitherTest, OneRowAndOneColumnSpreadOnlyToExistingNeighbours) {
    // Errors are counted in sixteenths of a colour level: 16 * 100 = 1600, and 7/16 of that is
    // 700. Turning them back into levels rounds down, so 700 / 16 = 43.75 adds 43 and -619 / 16 =
    // -38.7 takes away 39.
    auto doc = documentOf(BlackWhite);
    RemapResult result;
    // Row: 100 -> black, error 1600, carry 700; then 100 + 43 = 143 -> white.
    process(*doc, uniformImage(2, 1, {100, 100, 100}), result, withMode(Dither));
    EXPECT_EQ(resultPixels(result), (Bytes{0, 1}));
    // Column: the carry restarts every row; 5/16 of 1600 = 500 comes down; 100 + 31 = 131
    // -> white; error 16 * (100 - 255) + 500 = -1980, -619 down; 100 - 39 = 61 -> black.
    process(*doc, uniformImage(1, 3, {100, 100, 100}), result, withMode(Dither));
    EXPECT_EQ(resultPixels(result), (Bytes{0, 1, 0}));
}

TEST(DitherTest, UnitGridEqualsNearestMatchExceptProtectedPixels) {
    // A fixed seed gives the same colours on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(0, 255);
    std::vector<Rgb> colors(31 * 17);
    for (auto& c : colors) c = {uint8_t(d(rng)), uint8_t(d(rng)), uint8_t(d(rng))};
    std::vector<Rgb> entries(12);
    for (auto& c : entries) c = {uint8_t(d(rng)), uint8_t(d(rng)), uint8_t(d(rng))};
    auto doc = documentOf(entries);
    Image image = directImage(31, 17, colors);

    RemapResult nearest, dithered, unprotected;
    process(*doc, image, nearest, withMode(NearestMatch));
    RemapSettings grid = withMode(Dither);
    grid.protectGrid = true;
    // A cell of one pixel has no neighbour inside it, so no error can pass on and each pixel is
    // matched by its own colour.
    grid.cellWidth = grid.cellHeight = 1;
    process(*doc, image, unprotected, grid);
    EXPECT_EQ(resultPixels(unprotected), resultPixels(nearest));

    // Protect an entry no pixel can match exactly and one pixel's colour made equal to it.
    entries[5] = colors[40];
    doc->setColor(5, entries[5]);
    // Entry 5 has just changed, so the nearest match has to be computed again before it can serve
    // as the reference.
    process(*doc, image, nearest, withMode(NearestMatch));
    grid.protectColor = true;
    grid.protectIndex = 5;
    process(*doc, image, dithered, grid);
    Bytes expected = resultPixels(nearest);
    expected[40] = 5;
    EXPECT_EQ(resultPixels(dithered), expected);
}

TEST(DitherTest, ProtectedColourGetsItsIndexAndPassesNoError) {
    // Entries 0 and 2 are both pure red; protection of 2 must beat the lower index.
    auto doc = documentOf({{255, 0, 0}, {0, 0, 0}, {255, 0, 0}, {255, 255, 255}});
    // The reds are at 0 and 2 in the top row and at 5 and 7 in the bottom row. Each has gray
    // neighbours, whose dither errors would otherwise shift its colour before matching.
    Image image = directImage(4, 2,
                              {{255, 0, 0},
                               {100, 100, 100},
                               {255, 0, 0},
                               {100, 100, 100},
                               {100, 100, 100},
                               {255, 0, 0},
                               {100, 100, 100},
                               {255, 0, 0}});
    RemapSettings s = withMode(Dither);
    s.protectColor = true;
    s.protectIndex = 2;
    RemapResult result;
    process(*doc, image, result, s);
    const Bytes pixels = resultPixels(result);
    for (int i : {0, 2, 5, 7}) EXPECT_EQ(pixels[i], 2) << i;

    // A protected colour that does not occur, or an index past the candidates, changes nothing.
    RemapResult plain;
    process(*doc, image, plain, withMode(Dither));
    // With four entries, 4 is the first index past the end; 300 is beyond what a byte can hold,
    // and -1 is below the range. Each must give the plain dither.
    for (int32_t index : {1 /* black does not occur */, 4, 300, -1}) {
        s.protectIndex = index;
        process(*doc, image, result, s);
        EXPECT_EQ(resultPixels(result), resultPixels(plain)) << index;
    }
}

TEST(DitherTest, GridStopsErrorsAtCellEdges) {
    // Each 2x2 cell dithers as if it were the whole image.
    auto doc = documentOf(BlackWhite);
    Image image = uniformImage(4, 4, {100, 100, 100});
    RemapSettings s = withMode(Dither);
    s.protectGrid = true;
    s.cellWidth = s.cellHeight = 2;
    RemapResult cells, single;
    process(*doc, image, cells, s);
    process(*doc, uniformImage(2, 2, {100, 100, 100}), single, withMode(Dither));
    const Bytes one = resultPixels(single);
    const Bytes all = resultPixels(cells);
    // The remainders map a pixel to its place within its cell: x = 3, y = 2 is compared with byte
    // 0 * 2 + 1 = 1 of the single 2x2 image.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(all[y * 4 + x], one[(y % 2) * 2 + x % 2]) << x << "," << y;
}

TEST(DitherTest, PiledUpErrorsNeedMoreThan32Bits) {
    // Neither entry comes near white, so errors grow with every row; by the last rows the
    // targets' squared distances pass 2^31, and only exact arithmetic still sees that the
    // blue entry is the nearer one.
    auto doc = documentOf({{0, 0, 0}, {0, 0, 10}});
    // Both entries have red and green 0, so those errors add the same amount to both distances and
    // blue alone decides. For a blue target b the blue entry is nearer by b * b - (b - 10) * (b -
    // 10) = 20 * b - 100, a small difference between two very large sums.
    Image image = uniformImage(64, 400, {255, 255, 255});
    RemapResult result;
    process(*doc, image, result, withMode(Dither));
    const Bytes pixels = resultPixels(result);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 1), 64 * 400);
}

TEST(DisplayHeaderTest, DeclaresTheColoursInUseRowsTopFirst) {
    std::vector<Rgb> colors(300, Rgb{1, 2, 3});
    // Entry 255 is the last one a byte index can reach. Its own colour shows that the table runs
    // that far, although the document holds 300 entries.
    colors[255] = {10, 20, 30};
    auto doc = documentOf(colors);
    RemapResult result;
    process(*doc, uniformImage(5, 3, {0, 0, 0}), result, withMode(NearestMatch));
    const Bytes h = displayHeader(*doc, result);
    ASSERT_EQ(h.size(), 40u + 4 * 256);
    // Reads four bytes, lowest first. The top byte is made unsigned before the shift, so a set
    // high bit, as in the negative height, does not land in the sign bit of an int.
    auto u32 = [&](size_t at) {
        return uint32_t(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | uint32_t(h[at + 3]) << 24);
    };
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), 5u);
    // In a bitmap header a negative height means that the first row stored is the top one, which
    // is the order of the result's rows.
    EXPECT_EQ(static_cast<int32_t>(u32(8)), -3);
    EXPECT_EQ(h[14], 8);
    // The image size counts the padding: a stride of 8 times 3 rows is 24.
    EXPECT_EQ(u32(20), 24u);
    EXPECT_EQ(u32(32), 256u);
    EXPECT_EQ(u32(36), 256u);
    // Table entries take four bytes in the order blue, green, red, zero, so {10, 20, 30} is stored
    // as 30, 20, 10, 0.
    EXPECT_EQ((Bytes{h[40 + 4 * 255], h[41 + 4 * 255], h[42 + 4 * 255], h[43 + 4 * 255]}),
              (Bytes{30, 20, 10, 0}));
}

}  // namespace
}  // namespace tintwell
