#pragma once

#include <cstdint>

#include "model/PaletteDocument.h"
#include "remap/Image.h"
#include "remap/Remap.h"
#include "remap/VectorLevel.h"

namespace tintwell {

// A dither row waits until the row above is this far ahead, not just one pixel: reading
// errors from the very cache lines still being written makes both rows crawl.
inline constexpr int32_t WavefrontLead = 256;

// Floyd-Steinberg of `image` onto the document into `result`, whose buffer is ready, on up
// to `threads` threads; the bytes are the same for every thread count. Throws bad_alloc
// when working memory runs out on the way.
ProcessOutcome ditherImage(const PaletteDocument& document, const Image& image, RemapResult& result,
                           const RemapSettings& settings, const RemapHooks& hooks, int32_t threads);

// The vector level ditherImage runs its rows at: the processor's (vectorLevel), or the plain
// one once a test has forced it, so that the version an AVX2 machine never picks is still held
// to the reference there. Read once for each dither.
VectorLevel ditherVectorLevel();
void forcePlainDither(bool plain);

}  // namespace tintwell
