#pragma once

// The dithers beside the default Floyd-Steinberg (Dither.cpp): error diffusion by the other
// kernels artists use, any of them serpentine, and ordered dithering by a Bayer matrix.
// DitherKindsTest holds each to a plain transcription of its kernel.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "model/PaletteDocument.h"
#include "remap/Image.h"
#include "remap/NearestSearch.h"
#include "remap/Remap.h"
#include "remap/RemapParts.h"

namespace tintwell {

// One tap of an error-diffusion kernel: weight / divisor of a pixel's error goes to the
// pixel dx further along the row (to the right, or to the left on a serpentine row running
// right to left) and dy rows below.
struct KernelTap {
    int32_t dx, dy, weight;
};
struct DiffusionKernel {
    std::span<const KernelTap> taps;
    int32_t divisor = 1;
};

// The kernel of an error-diffusion kind, Floyd-Steinberg included; none (no taps) for an
// ordered kind.
DiffusionKernel diffusionKernel(DitherKind kind);

// The side of an ordered kind's Bayer matrix (2, 4 or 8); 0 for error diffusion.
int32_t bayerSide(DitherKind kind);
// The Bayer matrix of that side at (x, y), 0 .. side * side - 1.
int32_t bayerValue(int32_t side, int32_t x, int32_t y);
// What ordered dithering adds to each channel of a pixel whose place in the pattern has the
// value m: a share of the strength from about -strength / 2 to strength / 2, rounded down.
int32_t orderedOffset(int32_t side, int32_t strength, int32_t m);

// Whether the settings ask for a dither other than the default Floyd-Steinberg's rows.
inline bool otherDither(const RemapSettings& settings) {
    return settings.mode == Dither &&
           (settings.ditherKind != DitherKind::FloydSteinberg || settings.serpentine);
}

// Error diffusion of `image` by the settings' kernel into `result`, whose buffer is ready, on
// up to `threads` threads, each row some pixels behind the one above; serpentine rows, which
// each wait on the whole row above, and images too tall for 32-bit sums run on the calling
// thread. The bytes are the same for every thread count. Fixed point with 4 fractional bits: each
// pixel's error goes to its neighbours as weight times the error, and a pixel takes the sum it was
// given divided by the divisor (rounded down), so a kernel's shares are rounded once. No error
// crosses the grid's cells or leaves the image; a pixel of the protected colour gets that entry,
// takes no error and passes none on.
ProcessOutcome diffuseImage(const PaletteDocument& document, const Image& image,
                            RemapResult& result, const RemapSettings& settings,
                            const RemapHooks& hooks, int32_t threads);

// Ordered dithering, a row at a time: each pixel's colour moved by orderedOffset for its
// place in the pattern (and kept within 0 to 255), which starts again in each cell of the grid (so
// that like cells come out alike), and matched to its nearest entry; the protected colour keeps its
// entry. Rows do not depend on each other, so any thread may do any row.
class OrderedRows {
  public:
    OrderedRows(const PaletteDocument& document, const Image& image, const RemapSettings& settings);
    // After the document may have changed (a progress step): the protected entry may be gone.
    void reread(const PaletteDocument& document);
    void row(NearestSearch& search, RemapResult& result, int32_t y) const;

  private:
    const Image& image_;
    std::unique_ptr<SourceColors> colors_;  // an indexed image's, else null
    int32_t side_;
    std::array<int32_t, 64> offsets_{};  // by place in the pattern, row by row
    int32_t cellWidth_, cellHeight_;
    bool protect_, protectNow_;
    int32_t protectIndex_;
    Rgb protectedColor_{};
};

}  // namespace tintwell
