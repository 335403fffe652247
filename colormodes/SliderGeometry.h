#pragma once

// Where the Edit Values page's three channel sliders lie, how they are painted, and how a
// pointer position or a wheel turn becomes a channel value. Plain arithmetic on the page
// size and the screen DPI, so the page and its tests share one definition.
//
// Coordinates are those of the page window (origin at its top left). A length n at 96 DPI is
// n * dpi / 96 at other densities, truncated (scaledLength).
//
// Painting, with a null pen and the rectangle convention of Canvas (a Rectangle(l, t, r, b)
// call fills columns l ... r-2 and rows t ... b-2):
//   SliderGeometry g(dpi, gridRight, width, height);
//   for (int32_t j = 0; j < g.rows; ++j) {            // bottom row first
//       int32_t p = g.positionForRow(j);
//       for (int c = 0; c < 3; ++c) fill(g.stripBand(c, j), mode.strips()[c][p]);
//       for (int c = 0; c < 3; ++c) fill(g.rampBand(c, j), mode.ramps()[c][p]);
//   }
//   for (PixelRect r : g.backgroundRects()) fill(r, windowColour);
//   for (int c = 0; c < 3; ++c)
//       drawMarker(g.columnCentre(c), g.markerY(mode.getValue(c), mode.minimumOf(c),
//                                               mode.maximumOf(c)));

#include <array>
#include <cstdint>

namespace tintwell {

// n at 96 DPI scaled to `dpi`, truncating toward zero.
constexpr int32_t scaledLength(int32_t n, int32_t dpi) {
    return static_cast<int32_t>(static_cast<int64_t>(n) * dpi / 96);
}

// The four arguments of one Rectangle call (right and bottom one past the filled area plus
// one, as under a null pen).
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A press or wheel turn over no slider.
inline constexpr int NoSlider = -1;

class SliderGeometry {
  public:
    // gridRight: the x just right of the palette grid (what drawCells returns,
    // cols * cell + [10] + 2); width, height: the page size.
    SliderGeometry(int32_t dpi, int32_t gridRight, int32_t width, int32_t height);

    const int32_t dpi;
    const int32_t gridRight;
    const int32_t width;
    const int32_t height;
    const int32_t margin;       // m = [10]
    const int32_t centre;       // cx, the panel centre
    const int32_t stripBottom;  // height - [76] - [10]
    const int32_t rows;         // H, rows of each bar; the page keeps it at 2 or more
    const int32_t rowTop;       // top of the edit-box row, height - [64]

    int32_t topRow() const { return margin + 2; }
    int32_t bottomRow() const { return margin + rows + 1; }

    // Left edge of channel c's column: strip [24] wide, then the ramp [8] wide.
    int32_t columnLeft(int channel) const;
    // x of channel c's marker.
    int32_t columnCentre(int channel) const;

    // Row j counts from the bottom (0) to the top (rows - 1); it shows slider position
    // (j * 255) div rows, so the top row never reaches 255.
    int32_t positionForRow(int32_t j) const;
    // The painted row of band j.
    int32_t rowOf(int32_t j) const { return stripBottom + margin - j - 1; }
    PixelRect stripBand(int channel, int32_t j) const;
    PixelRect rampBand(int channel, int32_t j) const;

    // The twelve background fills around bars and controls, in painting order. The page
    // paints around the bars instead of erasing, so a repaint during a drag does not flicker.
    std::array<PixelRect, 12> backgroundRects() const;

    // Marker y for value v of a channel ranging min ... max: max on the top row, min on the
    // bottom row.
    int32_t markerY(int32_t value, int32_t min, int32_t max) const;

    // The channel whose slider the point is on (LeftChannel, MiddleChannel, RightChannel),
    // or NoSlider. The bands reach [4] above and below the bars and [5] beside the columns.
    int hitTest(int32_t x, int32_t y) const;

    // The value for a pointer at height y, limited to min ... max. Used on the press and
    // through a whole drag, wherever the pointer is sideways.
    int32_t valueForHeight(int32_t y, int32_t min, int32_t max) const;

    // The area to repaint after a value change: all three bars and their markers.
    PixelRect sliderArea() const;
};

// One wheel notch is 120 and moves a channel by one; the result stays in min ... max.
int32_t wheelValue(int32_t current, int32_t delta, int32_t min, int32_t max);

}  // namespace tintwell
