#pragma once

// Transparent pixels kept through a re-map to an indexed PNG: every pixel below half opacity
// gets one entry, which the PNG's transparency table makes clear, and no opaque pixel gets it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "model/Palette.h"
#include "model/Result.h"
#include "remap/Image.h"

namespace tintwell {

inline constexpr uint8_t HalfOpacity = 128;

// The most entries a PNG's colour table holds.
inline constexpr int32_t PngTableEntries = 256;

struct TransparentEntry {
    int32_t index = 0;
    bool appended = false;  // one entry after the palette's own, in the blank colour
};

// Whether any pixel is below half opacity.
bool hasTransparentPixels(std::span<const uint8_t> alpha);

// The entry for transparent pixels: `entry` when given (an entry of the palette's, within the
// PNG's table), else one appended after the palette's entries (when the table has room). With
// nothing asked of it (no entry given and no transparent pixel), nothing.
Result<std::optional<TransparentEntry>> chooseTransparentEntry(const Palette& palette,
                                                               std::optional<int32_t> entry,
                                                               bool transparentPixels);

// The palette opaque pixels are matched against: every entry of the PNG's table but `index`,
// in order.
std::unique_ptr<Palette> paletteWithout(const Palette& palette, int32_t index);

// An index of paletteWithout(index) as an index of the whole palette.
inline int32_t throughRemovedEntry(int32_t index, int32_t removed) {
    return index >= removed ? index + 1 : index;
}

// After the re-map: when `shift`, the result was made against paletteWithout(entry.index)
// and its indices move back to the whole palette's; then every pixel below half opacity gets
// entry.index.
void placeTransparentPixels(RemapResult& result, std::span<const uint8_t> alpha,
                            const TransparentEntry& entry, bool shift);

// The palette the PNG is written with: the document's, and the appended entry if there is one.
std::unique_ptr<Palette> paletteForTransparency(const Palette& palette,
                                                const TransparentEntry& entry, Rgb blank);

// The last steps of a transparent re-map to a PNG, as `remap --transparent` takes them:
// placeTransparentPixels on the result, then the PNG written with paletteForTransparency and
// a transparency table for the entry.
Result<void> saveTransparentResultPng(const std::string& path, const Palette& palette,
                                      RemapResult& result, std::span<const uint8_t> alpha,
                                      const TransparentEntry& entry, bool shift, Rgb blank);

// The result as an indexed PNG whose pixels below half opacity get an entry appended after the
// palette's own, as `remap --transparent auto` writes it, through the same steps: the Use
// page's PNG. The result itself is left as it is. True when the transparency was kept, false when
// the palette left no room for the entry and the PNG was written opaque.
Result<bool> saveResultPngKeepingAlpha(const std::string& path, const Palette& palette,
                                       const RemapResult& result, std::span<const uint8_t> alpha,
                                       Rgb blank);

}  // namespace tintwell
