#include "colormodes/SliderGeometry.h"

#include <algorithm>

namespace tintwell {

SliderGeometry::SliderGeometry(int32_t dpi_, int32_t gridRight_, int32_t width_, int32_t height_)
    : dpi(dpi_),
      gridRight(gridRight_),
      width(width_),
      height(height_),
      margin(scaledLength(10, dpi_)),
      centre((gridRight_ + width_) / 2),
      stripBottom(height_ - scaledLength(76, dpi_) - scaledLength(10, dpi_)),
      rows(stripBottom - 2),
      rowTop(height_ - scaledLength(64, dpi_)) {}

int32_t SliderGeometry::columnLeft(int channel) const {
    if (channel == 0) return centre - scaledLength(64, dpi);
    if (channel == 1) return centre - scaledLength(16, dpi);
    return centre + scaledLength(32, dpi);
}

int32_t SliderGeometry::columnCentre(int channel) const {
    if (channel == 0) return centre - scaledLength(48, dpi);
    if (channel == 1) return centre;
    return centre + scaledLength(48, dpi);
}

int32_t SliderGeometry::positionForRow(int32_t j) const {
    if (rows <= 0) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(j) * 255 / rows);
}

PixelRect SliderGeometry::stripBand(int channel, int32_t j) const {
    const int32_t x = columnLeft(channel);
    const int32_t y = stripBottom + margin - j;
    return {x, y - 1, x + 1 + scaledLength(24, dpi), y + 1};
}

PixelRect SliderGeometry::rampBand(int channel, int32_t j) const {
    const int32_t x = columnLeft(channel);
    const int32_t y = stripBottom + margin - j;
    return {x + scaledLength(24, dpi), y - 1, x + 1 + scaledLength(32, dpi), y + 1};
}

std::array<PixelRect, 12> SliderGeometry::backgroundRects() const {
    auto s = [this](int32_t n) { return scaledLength(n, dpi); };
    const int32_t m = margin, cx = centre, h = rows;
    return {{
        {gridRight, 0, width + 1, m + 3},                                 // above the bars
        {gridRight, m + 2, cx - s(64) + 1, m + 3 + h},                    // left of left bar
        {cx - s(64) + s(32), m + 2, cx - s(16) + 1, m + 3 + h},           // left | middle
        {cx - s(16) + s(32), m + 2, cx + s(32) + 1, m + 3 + h},           // middle | right
        {cx + 2 * s(32), m + 2, width + 1, m + 3 + h},                    // right of bars
        {gridRight, stripBottom + m, width + 1, rowTop + 1},              // below the bars
        {gridRight, rowTop, cx - s(72) + 1, rowTop + 1 + s(22)},          // left of edits
        {cx + s(72), rowTop, width + 1, rowTop + 1 + s(22)},              // right of edits
        {gridRight, rowTop + s(22), width + 1, rowTop + 1 + s(30)},       // edits | list
        {gridRight, rowTop + s(30), cx - s(44) + 1, rowTop + 1 + s(52)},  // left of list
        {cx + s(36), rowTop + s(30), width + 1, rowTop + 1 + s(52)},      // right of list
        {gridRight, rowTop + s(52), width + 1, height + 1},               // bottom
    }};
}

int32_t SliderGeometry::markerY(int32_t value, int32_t min, int32_t max) const {
    // Ranges always have max > min and the page keeps rows >= 2; the guards only keep a
    // caller's mistake from dividing by zero.
    if (max <= min) return topRow();
    const int64_t span = static_cast<int64_t>(max) - min;
    return static_cast<int32_t>((static_cast<int64_t>(max) - value) * std::max(rows - 1, 0) / span +
                                2 + margin);
}

int SliderGeometry::hitTest(int32_t x, int32_t y) const {
    auto s = [this](int32_t n) { return scaledLength(n, dpi); };
    const int32_t top = margin + 2;
    if (y < top - s(4) || y >= top + rows + s(4)) return NoSlider;
    if (x >= centre - s(69) && x < centre - s(27)) return 0;
    if (x >= centre - s(21) && x < centre + s(21)) return 1;
    if (x >= centre + s(27) && x < centre + s(69)) return 2;
    return NoSlider;
}

int32_t SliderGeometry::valueForHeight(int32_t y, int32_t min, int32_t max) const {
    if (max <= min) return min;
    // The top row maps one step past max (clamped), the bottom row one step above min: the
    // mapping counts rows from just below the bar.
    const int64_t fromBottom = static_cast<int64_t>(margin) + 2 + rows - y;
    const int64_t v = fromBottom * (static_cast<int64_t>(max) - min) / std::max(rows - 1, 1) + min;
    return static_cast<int32_t>(std::clamp<int64_t>(v, min, max));
}

PixelRect SliderGeometry::sliderArea() const {
    auto s = [this](int32_t n) { return scaledLength(n, dpi); };
    // [64] + [5] and [48] + [21] agree at 96, 120, 144 and 192 DPI, but at densities such as
    // 106 DPI the separate rounding puts the markers' outer edges one pixel outside; taking
    // the wider of the two keeps a dragged marker from leaving a trail.
    const int32_t reach = std::max(s(64) + s(5), s(48) + s(21));
    return {centre - reach, margin + 2 - s(4), centre + reach, height - s(76) + s(4)};
}

int32_t wheelValue(int32_t current, int32_t delta, int32_t min, int32_t max) {
    const int64_t v = static_cast<int64_t>(current) + delta / 120;
    return static_cast<int32_t>(std::clamp<int64_t>(v, min, std::max(min, max)));
}

}  // namespace tintwell
