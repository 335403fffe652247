#include "remap/Remap.h"

#include <algorithm>
#include <array>
#include <new>

#include "io/ByteOrder.h"

namespace tintwell {

namespace {

// The colours of an indexed image by index. Indices past a short image palette (an LBM
// with a small colour map) read as black rather than from outside the palette.
struct SourceColors {
    std::array<uint8_t, 256> red{}, green{}, blue{};
    explicit SourceColors(const Palette& palette) {
        const int32_t n = palette.size() < 256 ? palette.size() : 256;
        for (int32_t i = 0; i < n; ++i) {
            red[i] = palette.red()[i];
            green[i] = palette.green()[i];
            blue[i] = palette.blue()[i];
        }
    }
};

struct EntryColors {
    std::array<int32_t, 256> red{}, green{}, blue{};
    void read(const PaletteDocument& document) {
        const int32_t n = colorCount(document);
        for (int32_t i = 0; i < n; ++i) {
            red[i] = document.red(i);
            green[i] = document.green(i);
            blue[i] = document.blue(i);
        }
    }
};

bool prepareResult(const Image& image, RemapResult& result, const RemapHooks& hooks) {
    if (!result.empty() && result.width == image.width && result.height == image.height)
        return true;
    result.clear();
    const int32_t stride = (image.width + 3) & ~3;
    try {
        result.pixels.assign(static_cast<size_t>(stride) * static_cast<size_t>(image.height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    result.width = image.width;
    result.height = image.height;
    result.stride = stride;
    if (hooks.resultReplaced) hooks.resultReplaced();
    return true;
}

void maintainMapping(const PaletteDocument& document, const Image& image, RemapResult& result) {
    const int32_t count = colorCount(document);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width;
        uint8_t* out = result.pixels.data() + static_cast<size_t>(y) * result.stride;
        for (int32_t x = 0; x < image.width; ++x) out[x] = in[x] < count ? in[x] : 0;
    }
}

void nearestIndexed(const PaletteDocument& document, const Image& image, RemapResult& result) {
    NearestSearch search(document);
    const SourceColors colors(*image.palette);
    std::array<uint8_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(search.find(colors.red[i], colors.green[i], colors.blue[i]));
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width;
        uint8_t* out = result.pixels.data() + static_cast<size_t>(y) * result.stride;
        for (int32_t x = 0; x < image.width; ++x) out[x] = table[in[x]];
    }
}

// The progress step after row y; false when processing must stop.
bool progressStep(int32_t y, const RemapHooks& hooks) {
    if (y % 16 != 0 || !hooks.progress) return true;
    return hooks.progress(y);
}

bool nearestDirect(const PaletteDocument& document, const Image& image, RemapResult& result,
                   const RemapHooks& hooks) {
    NearestSearch search(document);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * 3 * image.width;
        uint8_t* out = result.pixels.data() + static_cast<size_t>(y) * result.stride;
        int32_t previous = -1;  // no colour remembered at the start of a row
        uint8_t index = 0;
        for (int32_t x = 0; x < image.width; ++x, in += 3) {
            const int32_t color = in[0] | (in[1] << 8) | (in[2] << 16);
            if (color != previous) {
                index = static_cast<uint8_t>(search.find(in[2], in[1], in[0]));
                previous = color;
            }
            out[x] = index;
        }
        if (!progressStep(y, hooks)) return false;
        if (y % 16 == 0) search.refresh(document);
    }
    return true;
}

// Floyd-Steinberg in fixed point with 4 fractional bits. Errors are kept in 64 bits: with a
// palette that cannot come near the image (one black entry, a white image) they grow with
// every row and would overflow 32 bits in tall images; wherever 32 bits sufficed the
// arithmetic and so the result are the same.
ProcessOutcome dither(const PaletteDocument& document, const Image& image, RemapResult& result,
                      const RemapSettings& settings, const RemapHooks& hooks) {
    const int32_t width = image.width;
    const int32_t height = image.height;
    std::vector<int64_t> rowsA, rowsB;
    std::vector<uint8_t> directRow;
    try {
        rowsA.assign(static_cast<size_t>(width) * 3, 0);
        rowsB.assign(static_cast<size_t>(width) * 3, 0);
        // An indexed image is dithered from its colours one row at a time, which gives the
        // same targets as a converted copy of the whole image without its memory.
        if (image.indexed()) directRow.assign(static_cast<size_t>(width) * 3, 0);
    } catch (const std::bad_alloc&) {
        return ProcessOutcome::OutOfMemory;
    }
    std::unique_ptr<SourceColors> colors;
    if (image.indexed()) colors = std::make_unique<SourceColors>(*image.palette);

    NearestSearch search(document);
    // The entry colours as the document has them; it can only change in the progress step,
    // after which they are read again.
    EntryColors entries;
    entries.read(document);
    // Protection of an entry the 8-bit result cannot hold, or that is not a candidate, is off.
    bool protect = settings.protectColor && settings.protectIndex >= 0 &&
                   settings.protectIndex < search.count();
    const int32_t protectIndex = protect ? settings.protectIndex : 0;
    Rgb protectedColor{};
    if (protect) protectedColor = document.color(protectIndex);
    const int32_t cellWidth = settings.protectGrid && settings.cellWidth >= 1 ? settings.cellWidth : width;
    const int32_t cellHeight =
        settings.protectGrid && settings.cellHeight >= 1 ? settings.cellHeight : height;

    for (int32_t y = 0; y < height; ++y) {
        int64_t* current = (y % 2 == 0) ? rowsB.data() : rowsA.data();
        int64_t* next = (y % 2 == 0) ? rowsA.data() : rowsB.data();
        int64_t* curR = current;
        int64_t* curG = current + width;
        int64_t* curB = current + 2 * static_cast<size_t>(width);
        int64_t* nextR = next;
        int64_t* nextG = next + width;
        int64_t* nextB = next + 2 * static_cast<size_t>(width);

        const uint8_t* source;
        if (image.indexed()) {
            const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * width;
            for (int32_t x = 0; x < width; ++x) {
                directRow[3 * x] = colors->blue[in[x]];
                directRow[3 * x + 1] = colors->green[in[x]];
                directRow[3 * x + 2] = colors->red[in[x]];
            }
            source = directRow.data();
        } else {
            source = image.pixels.data() + static_cast<size_t>(y) * 3 * width;
        }
        uint8_t* out = result.pixels.data() + static_cast<size_t>(y) * result.stride;
        const bool takesFromAbove = y % cellHeight != 0;
        const bool last = y == height - 1;
        const bool protectNow = protect && protectIndex < search.count();

        int64_t eR = 0, eG = 0, eB = 0;
        // The row below at x - 1 (still open to the share of pixel x) and at x.
        int64_t pendingR = 0, pendingG = 0, pendingB = 0;
        int64_t aheadR = 0, aheadG = 0, aheadB = 0;
        // x modulo the cell width, counted rather than divided for every pixel.
        int32_t cellX = 0;
        for (int32_t x = 0; x < width; ++x, cellX = cellX + 1 == cellWidth ? 0 : cellX + 1) {
            const int32_t sb = source[3 * x], sg = source[3 * x + 1], sr = source[3 * x + 2];
            int32_t index;
            if (protectNow && sr == protectedColor.red && sg == protectedColor.green &&
                sb == protectedColor.blue) {
                index = protectIndex;
                eR = eG = eB = 0;
            } else {
                if (cellX == 0) eR = eG = eB = 0;
                if (takesFromAbove) {
                    eR += curR[x];
                    eG += curG[x];
                    eB += curB[x];
                }
                index = search.find(sr + (eR >> 4), sg + (eG >> 4), sb + (eB >> 4));
            }
            out[x] = static_cast<uint8_t>(index);

            const int64_t errR = eR + 16 * (sr - entries.red[index]);
            const int64_t errG = eG + 16 * (sg - entries.green[index]);
            const int64_t errB = eB + 16 * (sb - entries.blue[index]);
            eR = (7 * errR) >> 4;
            eG = (7 * errG) >> 4;
            eB = (7 * errB) >> 4;
            if (!last) {
                // The row below gets 3/16 at x - 1, 5/16 at x and 1/16 at x + 1 of each error.
                // Its values are gathered here as they complete, so each is written once.
                // The diagonal shares stay inside the pixel's cell: without this the row
                // below would take error from the neighbouring cell and identical cells would
                // not dither alike. Without a grid the cell is the whole row and only the
                // image edges limit them.
                if (cellX != 0) {
                    pendingR += (3 * errR) >> 4;
                    pendingG += (3 * errG) >> 4;
                    pendingB += (3 * errB) >> 4;
                }
                if (x > 0) {
                    nextR[x - 1] = pendingR;
                    nextG[x - 1] = pendingG;
                    nextB[x - 1] = pendingB;
                }
                pendingR = aheadR + ((5 * errR) >> 4);
                pendingG = aheadG + ((5 * errG) >> 4);
                pendingB = aheadB + ((5 * errB) >> 4);
                const bool right = x < width - 1 && cellX != cellWidth - 1;
                aheadR = right ? errR >> 4 : 0;
                aheadG = right ? errG >> 4 : 0;
                aheadB = right ? errB >> 4 : 0;
            }
        }
        if (!last) {
            nextR[width - 1] = pendingR;
            nextG[width - 1] = pendingG;
            nextB[width - 1] = pendingB;
        }
        if (!progressStep(y, hooks)) return ProcessOutcome::Stopped;
        if (y % 16 == 0) {
            search.refresh(document);
            entries.read(document);
        }
    }
    return ProcessOutcome::Finished;
}

}  // namespace

namespace {
ProcessOutcome remapInto(const PaletteDocument& document, const Image& image, RemapResult& result,
                         const RemapSettings& settings, const RemapHooks& hooks, RemapMode mode);
}  // namespace

ProcessOutcome process(const PaletteDocument& document, const Image& image, RemapResult& result,
                       const RemapSettings& settings, const RemapHooks& hooks) {
    if (image.empty() || image.width < 1 || image.height < 1) return ProcessOutcome::NoImage;
    // An image whose buffer does not cover its size is not processed at all, so no read can
    // leave the buffer.
    const uint64_t needed = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) *
                            (image.indexed() ? 1u : 3u);
    if (image.pixels.size() < needed) return ProcessOutcome::NoImage;
    if (!prepareResult(image, result, hooks)) return ProcessOutcome::OutOfMemory;

    RemapMode mode = settings.mode;
    if (mode == MaintainMapping && !image.indexed()) mode = NearestMatch;
    // The search's tables and working rows are the only other allocations.
    try {
        return remapInto(document, image, result, settings, hooks, mode);
    } catch (const std::bad_alloc&) {
        return ProcessOutcome::OutOfMemory;
    }
}

namespace {

ProcessOutcome remapInto(const PaletteDocument& document, const Image& image, RemapResult& result,
                         const RemapSettings& settings, const RemapHooks& hooks, RemapMode mode) {
    switch (mode) {
        case MaintainMapping:
            maintainMapping(document, image, result);
            return ProcessOutcome::Finished;
        case NearestMatch:
            if (image.indexed()) {
                nearestIndexed(document, image, result);
                return ProcessOutcome::Finished;
            }
            return nearestDirect(document, image, result, hooks) ? ProcessOutcome::Finished
                                                                 : ProcessOutcome::Stopped;
        case Dither:
            return dither(document, image, result, settings, hooks);
    }
    return ProcessOutcome::NoImage;
}

}  // namespace

std::vector<uint8_t> displayHeader(const PaletteDocument& document, const RemapResult& result) {
    const int32_t count = colorCount(document);
    std::vector<uint8_t> out(40 + 4 * static_cast<size_t>(count), 0);
    putU32le(out, 0, 40);
    putU32le(out, 4, static_cast<uint32_t>(result.width));
    putU32le(out, 8, static_cast<uint32_t>(-result.height));
    putU16le(out, 12, 1);
    putU16le(out, 14, 8);
    putU32le(out, 20, static_cast<uint32_t>(result.stride) * static_cast<uint32_t>(result.height));
    putU32le(out, 32, static_cast<uint32_t>(count));
    putU32le(out, 36, static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        out[40 + 4 * i] = document.blue(i);
        out[41 + 4 * i] = document.green(i);
        out[42 + 4 * i] = document.red(i);
    }
    return out;
}

}  // namespace tintwell
