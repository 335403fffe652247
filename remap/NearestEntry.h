#pragma once

// The defining nearest-entry search, which every faster search is held to. This is what
// callers of Remap.h see of the search; the fast one, NearestSearch, is the engine's own.

#include <cstdint>

#include "model/PaletteDocument.h"

namespace tintwell {

// The number of palette entries a result can use: the palette's size, at most 256.
inline int32_t colorCount(const PaletteDocument& document) {
    return document.size() < 256 ? document.size() : 256;
}

// The defining search: every one of the first `colorCount` entries in order, the squared
// distance to the target, the strictly smaller distance wins, so ties go to the lower index.
// Distances are exact (no 32-bit overflow when dither errors pile up); targets are first
// limited to +-MaxTarget, far beyond anything re-mapping produces, so squares fit 128 bits.
inline constexpr int64_t MaxTarget = int64_t(1) << 62;
int64_t limitTarget(int64_t v);
int32_t nearestEntryScan(const PaletteDocument& document, int64_t r, int64_t g, int64_t b);

// How a target's nearest entry is measured: squared differences of red, green and blue (the
// page's own search, and the default), or the squared distance in OKLab, on the integer grid
// of model/ColorDifference.h.
enum class RemapDistance : int32_t { Rgb = 0, Oklab = 1 };

// The defining search in OKLab: the target limited to 0..255 channel by channel (a dither
// target pushed out of the cube has no colour of its own), then every one of the first
// `colorCount` entries in order, the strictly smaller distance winning, so ties go to the
// lower index.
int32_t nearestEntryOklabScan(const PaletteDocument& document, int64_t r, int64_t g, int64_t b);

}  // namespace tintwell
