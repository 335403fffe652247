#pragma once

#include <cstdint>

#include "model/PaletteDocument.h"
#include "remap/Image.h"
#include "remap/Remap.h"
#include "remap/StreamRemap.h"
#include "remap/VectorLevel.h"

namespace tintwell {

// A dither row waits until the row above is this far ahead, not just one pixel: reading
// errors from the very cache lines still being written makes both rows crawl.
inline constexpr int32_t WavefrontLead = 256;

// Which rows a dither runs. Every choice gives the same bytes; process takes the default,
// and the tests the others too, so that rows a machine would never pick are held to the
// rules there as well.
struct DitherRowsChoice {
    // The processor's own level (vectorLevel), or the plain one an AVX2 machine never picks.
    VectorLevel level = vectorLevel();
    // The wide rows (64-bit errors, one channel at a time) even where the narrow ones (32-bit
    // errors side by side) are exact, which is for all but the tallest images.
    bool wide = false;
};

// Floyd-Steinberg of `image` onto the document into `result`, whose buffer is ready, on up
// to `threads` threads; the bytes are the same for every thread count. OutOfMemory when the
// working memory cannot be had, or the search made again after a progress step.
ProcessOutcome ditherImage(const PaletteDocument& document, const Image& image, RemapResult& result,
                           const RemapSettings& settings, const RemapHooks& hooks, int32_t threads,
                           const DitherRowsChoice& choice = {});

// The same dither of a stream's rows (see remapStream), the same bytes for every thread
// count: worker 0, this thread, reads the rows a stretch at a time, a few stretches ahead,
// and hands them to the sink once dithered, between bands of its own.
Result<ProcessOutcome> ditherStream(const PaletteDocument& document, const RowSource& source,
                                    const RowSink& sink, const RemapSettings& settings,
                                    const RemapHooks& hooks, int32_t threads);

}  // namespace tintwell
