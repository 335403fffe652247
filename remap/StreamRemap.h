#pragma once

// A re-map that never holds the whole image or the whole result: rows come from a source a
// stretch at a time, are re-mapped as they arrive, and go to a sink in the image's order, so
// that reading, re-mapping and writing overlap and the memory they take does not grow with
// the image's height.

#include <cstdint>
#include <functional>

#include "model/PaletteDocument.h"
#include "model/Result.h"
#include "remap/Remap.h"

namespace tintwell {

struct RowSource {
    int32_t width = 0;
    int32_t height = 0;
    // An indexed image's colours (one index byte a pixel); null for a direct image (blue,
    // green, red a pixel).
    const Palette* palette = nullptr;
    // Rows first .. first + count - 1 from the top into `out`, a row's bytes apart (width, or
    // 3 * width), asked for in turn from the top down on one thread; the message when they
    // cannot be read.
    std::function<Result<void>(int32_t first, int32_t count, uint8_t* out)> read;
};

// Result rows first .. first + count - 1, `stride` bytes apart (the width rounded up to 4,
// with zero padding), handed on in turn from the top down on one thread; the message when
// they cannot be written.
using RowSink =
    std::function<Result<void>(int32_t first, int32_t count, const uint8_t* rows, size_t stride)>;

// Whether remapStream takes these settings: nearest match, maintain mapping and the default
// Floyd-Steinberg dither. The other dithers are re-mapped whole.
bool streams(const RemapSettings& settings);

// The settings for a stream whose sink compresses on threads of its own (a PNG's bands): a
// dither that may choose its threads takes half those it would take otherwise, at least one.
// Its workers wait on each other row by row, so one that loses its processor to the sink
// holds up the others; on two processors one dither thread beside the compressing threads
// is faster than two.
RemapSettings besideCompression(RemapSettings settings, int32_t width, int32_t height);

// A stream reads and hands on stretches of about this much of the image: small enough that
// the rows held stay a few megabytes whatever the image's size, large enough that handing
// stretches on costs little.
inline constexpr size_t StreamStretchBytes = size_t(1) << 20;

// The progress steps for rows first .. first + count - 1 just handed to the sink, those after
// rows 0, 16, 32 ...; false when one asks to stop.
bool stepsAfter(const RemapHooks& hooks, int32_t first, int32_t count);

// Re-maps the source's rows onto the document as process would, the same bytes for every
// thread count, and hands them to the sink. The progress step runs after rows 0, 16, 32 ...
// have gone to the sink; returning false stops (Stopped). The document must not change
// meanwhile. A failure of the source or the sink stops the re-map and is its result;
// OutOfMemory when the working rows cannot be had.
Result<ProcessOutcome> remapStream(const PaletteDocument& document, const RowSource& source,
                                   const RowSink& sink, const RemapSettings& settings,
                                   const RemapHooks& hooks = {});

}  // namespace tintwell
