/*
 * Checks the pixel arithmetic of the three slider bars. A SliderGeometry is built from the DPI,
 * the right edge of the grid and the panel's width and height, and the tests then only query it.
 * One direction turns rows into table positions for painting, the other turns pointer heights and
 * wheel turns into channel values. Rows count upwards from the bottom while y grows downwards, so
 * the two run against each other. Numbers in square brackets are lengths at 96 DPI that scale with
 * the density.
 */
#include "colormodes/SliderGeometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "colormodes/ColorMode.h"

namespace tintwell {
namespace {

// At 96 DPI: m = 10, stripBottom = height - 86, H = height - 88.
constexpr int32_t HeightFor300Rows = 388;

// The bars are centred between the grid and the panel's right edge: (200 + 500) / 2 = 350.
SliderGeometry panel96(int32_t height = HeightFor300Rows) {
    return SliderGeometry(96, 200, 500, height);  // cx = 350
}

TEST(SliderGeometry, RowsAndColumnsAt96Dpi) {
    const SliderGeometry g = panel96();
    EXPECT_EQ(g.rows, 300);
    EXPECT_EQ(g.centre, 350);
    EXPECT_EQ(g.topRow(), 12);
    EXPECT_EQ(g.bottomRow(), 311);
    EXPECT_EQ(g.columnLeft(LeftChannel), 286);
    EXPECT_EQ(g.columnLeft(MiddleChannel), 334);
    EXPECT_EQ(g.columnLeft(RightChannel), 382);
    EXPECT_EQ(g.columnCentre(LeftChannel), 302);
    EXPECT_EQ(g.columnCentre(MiddleChannel), 350);
    EXPECT_EQ(g.columnCentre(RightChannel), 398);
    EXPECT_EQ(g.rowTop, 324);
}

// 144 DPI is 1.5 times 96, so the column offsets 64, 16 and 32 become 96, 24 and 48, and the 76
// below the bars becomes 114.
TEST(SliderGeometry, ColumnsScaleWithDpi) {
    const SliderGeometry g(144, 300, 700, 600);  // cx = 500, m = 15
    EXPECT_EQ(g.margin, 15);
    EXPECT_EQ(g.stripBottom, 600 - 114 - 15);
    EXPECT_EQ(g.columnLeft(LeftChannel), 500 - 96);
    EXPECT_EQ(g.columnLeft(MiddleChannel), 500 - 24);
    EXPECT_EQ(g.columnLeft(RightChannel), 500 + 48);
    EXPECT_EQ(g.columnCentre(RightChannel), 500 + 72);
    // Right and bottom lie one further out than usual because a null-pen Rectangle leaves out one
    // more column and row. This band paints columns 476 to 511 and row 485 only, and the ramp goes
    // on at 512 without a gap.
    EXPECT_EQ(g.stripBand(MiddleChannel, 0), (PixelRect{476, 485, 476 + 1 + 36, 487}));
    EXPECT_EQ(g.rampBand(MiddleChannel, 0), (PixelRect{476 + 36, 485, 476 + 1 + 48, 487}));
}

TEST(SliderGeometry, BottomRowShowsPositionZeroAndTheTopRowNever255) {
    const SliderGeometry g = panel96();
    EXPECT_EQ(g.positionForRow(0), 0);
    // The position is a share of the full row count, 299 * 255 / 300 = 254, so it stays below 255.
    EXPECT_EQ(g.positionForRow(299), 254);
    // Band j fills one row: the bottom band the bottom row, the top band the top row.
    EXPECT_EQ(g.stripBand(LeftChannel, 0), (PixelRect{286, 311, 286 + 25, 313}));
    EXPECT_EQ(g.rowOf(0), g.bottomRow());
    EXPECT_EQ(g.rowOf(299), g.topRow());
    EXPECT_EQ(g.stripBand(RightChannel, 299).top, g.topRow());
}

// On a 300-row bar the pointer counts as 312 - y rows, so the bottom row counts as 1 and not 0.
// The value is that count * (max - min) / (rows - 1) + min, limited to the range. The top row
// gives 300 * 359 / 299 = 360, limited to 359. The bottom row reaches the minimum only when rows -
// 1 exceeds max - min, as with 361 rows.
TEST(SliderGeometry, PointerHeightToValue) {
    struct Case {
        int32_t height, y, min, max, expected;
    } cases[] = {
        {HeightFor300Rows, 12, 0, 359, 359},  // top row of a hue bar
        {HeightFor300Rows, 311, 0, 359, 1},   // bottom row: (1 * 359) div 299
        {449, 372, 0, 359, 0},                // H = 361: (1 * 359) div 360
        {HeightFor300Rows, 8, 0, 359, 359},   // [4] above the bar
        {HeightFor300Rows, 315, 0, 359, 0},   // below the bar
        {HeightFor300Rows, -1000, -128, 127, 127},
        {HeightFor300Rows, 5000, -128, 127, -128},
        {HeightFor300Rows, 162, 0, 255, 127},  // (150 * 255) div 299
        {HeightFor300Rows, 162, -128, 127, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panel96(c.height).valueForHeight(c.y, c.min, c.max), c.expected)
            << "height " << c.height << ", y " << c.y;
}

TEST(SliderGeometry, MarkerSitsOnTheTopRowAtMaxAndTheBottomRowAtMin) {
    const SliderGeometry g = panel96();
    EXPECT_EQ(g.markerY(359, 0, 359), g.topRow());
    EXPECT_EQ(g.markerY(0, 0, 359), g.bottomRow());
    EXPECT_EQ(g.markerY(127, -128, 127), g.topRow());
    EXPECT_EQ(g.markerY(-128, -128, 127), g.bottomRow());
    // The marker measures down from the maximum: 127 * 299 / 255 = 148, so row 160. A pointer at
    // that height gives 152 * 255 / 299 - 128 = 1, so the two mappings are not exact inverses.
    EXPECT_EQ(g.markerY(0, -128, 127), (127 * 299) / 255 + 12);
}

// A column takes x from its centre - 21 up to but not including centre + 21: 281 to 322 for the
// left one. Vertically, 4 pixels beyond the bar still count on both sides, rows 8 to 315.
TEST(SliderGeometry, HitTest) {
    const SliderGeometry g = panel96();  // cx = 350; bars on rows 12 ... 311
    struct Case {
        int32_t x, y;
        int expected;
    } cases[] = {
        {302, 12, LeftChannel},    {302, 8, LeftChannel},     {302, 7, NoSlider},
        {302, 315, LeftChannel},   {302, 316, NoSlider},      {281, 100, LeftChannel},
        {280, 100, NoSlider},      {322, 100, LeftChannel},   {323, 100, NoSlider},
        {326, 100, NoSlider},  // cx - [24], between the left and middle columns
        {329, 100, MiddleChannel}, {370, 100, MiddleChannel}, {371, 100, NoSlider},
        {377, 100, RightChannel},  {418, 100, RightChannel},  {419, 100, NoSlider},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.hitTest(c.x, c.y), c.expected) << "(" << c.x << ", " << c.y << ")";
}

// A notch is 120 units. The division drops the rest, so 60 changes nothing, and the result is
// limited to the range: 254 + 5 stops at 255.
TEST(SliderGeometry, WheelStepsOneUnitPerNotch) {
    EXPECT_EQ(wheelValue(100, 120, 0, 255), 101);
    EXPECT_EQ(wheelValue(100, 60, 0, 255), 100);
    EXPECT_EQ(wheelValue(100, -240, 0, 255), 98);
    EXPECT_EQ(wheelValue(254, 600, 0, 255), 255);
    EXPECT_EQ(wheelValue(-127, -360, -128, 127), -128);
}

// Paints bands and background into a counter per pixel and checks that the panel is covered
// exactly once, apart from the holes where the edit boxes and the list lie.
TEST(SliderGeometry, BarsAndBackgroundTileThePanelExactly) {
    // 101 does not scale evenly, so gaps or overlaps from rounding would show up there.
    for (int32_t dpi : {96, 101, 120, 144, 192}) {
        SCOPED_TRACE(dpi);
        const int32_t gridRight = 100, width = 600, height = 640;
        const SliderGeometry g(dpi, gridRight, width, height);
        std::vector<int> count(size_t(width) * height, 0);
        // Parts outside the panel are skipped, as the vector has cells for the panel only.
        auto fill = [&](PixelRect r) {
            // Null-pen Rectangle: columns left ... right - 2, rows top ... bottom - 2.
            for (int32_t y = r.top; y < r.bottom - 1; ++y)
                for (int32_t x = r.left; x < r.right - 1; ++x)
                    if (x >= 0 && x < width && y >= 0 && y < height) ++count[size_t(y) * width + x];
        };
        for (int32_t j = 0; j < g.rows; ++j)
            for (int c = 0; c < 3; ++c) {
                fill(g.stripBand(c, j));
                fill(g.rampBand(c, j));
            }
        for (PixelRect r : g.backgroundRects()) fill(r);

        auto s = [dpi](int32_t n) { return scaledLength(n, dpi); };
        // These are the places of the edit boxes and the list. Each edge is scaled as one length,
        // since adding up separately rounded parts could land a pixel off.
        auto inHole = [&](int32_t x, int32_t y) {
            const bool edits = x >= g.centre - s(72) && x < g.centre + s(72) && y >= g.rowTop &&
                               y < g.rowTop + s(22);
            const bool list = x >= g.centre - s(44) && x < g.centre + s(36) &&
                              y >= g.rowTop + s(30) && y < g.rowTop + s(52);
            return edits || list;
        };
        int wrong = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = gridRight; x < width; ++x) {
                const int expected = inHole(x, y) ? 0 : 1;
                // wrong counts every bad pixel, but only the first five are reported, so one
                // shifted band does not flood the output.
                if (count[size_t(y) * width + x] != expected && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") painted "
                                  << count[size_t(y) * width + x] << " times";
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SliderGeometry, SliderAreaCoversBarsAndMarkersAtEveryDensity) {
    // Each length becomes whole pixels on its own, so sums such as [48] + [21] and [64] + [5] can
    // differ at odd densities. Hence the bounds here are inequalities, checked at every density.
    for (int32_t dpi = 48; dpi <= 400; ++dpi) {
        const SliderGeometry g(dpi, 100, 1400, 1400);
        const PixelRect a = g.sliderArea();
        auto s = [dpi](int32_t n) { return scaledLength(n, dpi); };
        SCOPED_TRACE(dpi);
        // Marker bases reach [21] beside the column centres, [4] above and below the rows.
        ASSERT_LE(a.left, g.columnCentre(LeftChannel) - s(21));
        ASSERT_GE(a.right, g.columnCentre(RightChannel) + s(21));
        ASSERT_LE(a.left, g.columnLeft(LeftChannel));
        ASSERT_GE(a.right, g.columnLeft(RightChannel) + s(32));
        ASSERT_LE(a.top, g.topRow() - s(4));
        ASSERT_GE(a.bottom, g.bottomRow() + s(4) + 1);
    }
    // At the usual densities it is exactly cx -/+ ([64] + [5]).
    const SliderGeometry g = panel96();
    EXPECT_EQ(g.sliderArea(), (PixelRect{350 - 69, 8, 350 + 69, 388 - 76 + 4}));
}

}  // namespace
}  // namespace tintwell
