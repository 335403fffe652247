/*
 * Gives the pixels below half opacity one palette entry of their own and writes the indexed PNG
 * with that entry as the clear one. The entry is chosen first, named or appended;
 * placeTransparentPixels then rewrites the indices in place, and the palette to go with them is
 * built just before saving. Indices matched against paletteWithout are one too low from the
 * removed entry on, so the shift must run exactly once on such a result.
 */
#include "remap/Transparency.h"

#include <algorithm>
#include <new>
#include <string>

#include "remap/ImageFiles.h"

namespace tintwell {

bool hasTransparentPixels(std::span<const uint8_t> alpha) {
    return std::any_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a < HalfOpacity; });
}

Result<std::optional<TransparentEntry>> chooseTransparentEntry(const Palette& palette,
                                                               std::optional<int32_t> entry,
                                                               bool transparentPixels) {
    // A palette of 300 entries gives 255 here, since a higher index has no place in the table.
    const int32_t last = std::min(palette.size(), PngTableEntries) - 1;
    if (entry) {
        if (*entry < 0 || *entry > last)
            return Failure{"The transparent entry must be an entry of the palette, 0 to " +
                           std::to_string(last) + "."};
        // A palette of one passes the range check with entry 0, but paletteWithout would leave
        // nothing to match against.
        if (palette.size() < 2)
            return Failure{
                "The palette needs an entry for the opaque pixels besides the transparent one."};
        return std::optional<TransparentEntry>(TransparentEntry{*entry, false});
    }
    if (!transparentPixels) return std::optional<TransparentEntry>();
    if (palette.size() >= PngTableEntries)
        return Failure{
            "The palette leaves no room in a PNG for a transparent entry: name one of its "
            "entries instead."};
    // With 16 colours the new entry is 16, one past the last, so the existing indices keep their
    // meaning.
    return std::optional<TransparentEntry>(TransparentEntry{palette.size(), true});
}

std::unique_ptr<Palette> paletteWithout(const Palette& palette, int32_t index) {
    // Only the entries a PNG's table holds: an entry from 256 on, moved down into the table's
    // range, would otherwise be given to pixels under an index one past it.
    const int32_t kept = std::min(palette.size(), PngTableEntries);
    // This size fits only when index is within 0 to kept - 1, so that exactly one entry is
    // skipped.
    auto out = std::make_unique<Palette>(kept - 1);
    for (int32_t i = 0, k = 0; i < kept; ++i)
        if (i != index) out->setColor(k++, palette.color(i));
    return out;
}

void placeTransparentPixels(RemapResult& result, std::span<const uint8_t> alpha,
                            const TransparentEntry& entry, bool shift) {
    const auto width = static_cast<size_t>(result.width);
    const auto index = static_cast<uint8_t>(entry.index);
    for (size_t y = 0; y < static_cast<size_t>(result.height); ++y) {
        uint8_t* row = result.pixels.data() + y * static_cast<size_t>(result.stride);
        // A row that the alpha does not cover completely counts as opaque.
        const uint8_t* opacity =
            alpha.size() >= (y + 1) * width ? alpha.data() + y * width : nullptr;
        for (size_t x = 0; x < width; ++x) {
            // The shift comes first, or a pixel just given the index would move off it. With index
            // 3, a 2 stays and a 3 becomes 4.
            if (shift && row[x] >= index) ++row[x];
            if (opacity && opacity[x] < HalfOpacity) row[x] = index;
        }
    }
}

std::unique_ptr<Palette> paletteForTransparency(const Palette& palette,
                                                const TransparentEntry& entry, Rgb blank) {
    if (!entry.appended) return std::make_unique<Palette>(palette);
    return palette.resized(palette.size() + 1, blank);
}

Result<void> saveTransparentResultPng(const std::string& path, const Palette& palette,
                                      RemapResult& result, std::span<const uint8_t> alpha,
                                      const TransparentEntry& entry, bool shift, Rgb blank) {
    placeTransparentPixels(result, alpha, entry, shift);
    const auto written = paletteForTransparency(palette, entry, blank);
    return saveResultPng(path, *written, result, 0, entry.index);
}

Result<bool> saveResultPngKeepingAlpha(const std::string& path, const Palette& palette,
                                       const RemapResult& result, std::span<const uint8_t> alpha,
                                       Rgb blank) {
    const auto chosen = chooseTransparentEntry(palette, std::nullopt, hasTransparentPixels(alpha));
    // No transparent pixel and no room both end in a plain PNG; ok() is true for the first, false
    // for the second.
    if (!chosen || !*chosen) {
        if (auto saved = saveResultPng(path, palette, result); !saved) return saved.failure();
        return chosen.ok();
    }
    RemapResult marked;
    try {
        // Placing the pixels rewrites indices, so it works on a copy.
        marked = result;
    } catch (const std::bad_alloc&) {
        return Failure{image_messages::NoMemory};
    }
    if (auto saved = saveTransparentResultPng(path, palette, marked, alpha, **chosen, false, blank);
        !saved)
        return saved.failure();
    return true;
}

}  // namespace tintwell
