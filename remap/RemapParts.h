#pragma once

// What the re-mapping's own files share (Remap.cpp, Dither.cpp): an indexed image's colours,
// the report of finished rows and the batches of rows between two progress steps.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <new>

#include "model/Palette.h"
#include "remap/Remap.h"

namespace tintwell {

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

class NearestSearch;

// The threads process gives a re-map of an image of this size.
int32_t threadsFor(const RemapSettings& settings, int32_t width, int32_t height, RemapMode mode);

// One row of each mode, from a row of the image (`in`, as Image holds it) into a row of the
// result (`out`), for the whole image and the rows of a stream alike (Remap.cpp).
// Maintain mapping: indices past the document's first `count` entries become 0.
void maintainRow(const uint8_t* in, uint8_t* out, int32_t width, int32_t count);
// Nearest match of an indexed image: each of its colours' nearest entry, once.
std::array<uint8_t, 256> nearestTable(NearestSearch& search, const Palette& imagePalette);
void tableRow(const std::array<uint8_t, 256>& table, const uint8_t* in, uint8_t* out,
              int32_t width);

// Hands finished rows to hooks.rowsDone, from any of the workers. That call must not throw;
// should it run out of memory all the same, the failure is kept here as a value and the
// re-map ends OutOfMemory. The workers' rows go on meanwhile (others may be waiting on
// them); the rows are only no longer handed on.
class RowsReport {
  public:
    explicit RowsReport(const RemapHooks& hooks) : hooks_(hooks) {}
    RowsReport(const RowsReport&) = delete;
    RowsReport& operator=(const RowsReport&) = delete;

    void done(int32_t first, int32_t count) noexcept {
        if (!hooks_.rowsDone || failed()) return;
        try {
            hooks_.rowsDone(first, count);
        } catch (const std::bad_alloc&) {
            failed_.store(true, std::memory_order_relaxed);
        }
    }
    // Once every worker has finished, or on the worker that saw it fail.
    bool failed() const { return failed_.load(std::memory_order_relaxed); }

  private:
    const RemapHooks& hooks_;
    std::atomic<bool> failed_{false};
};

// The progress step after row y; false when processing must stop.
inline bool progressStep(int32_t y, const RemapHooks& hooks) {
    if (y % 16 != 0 || !hooks.progress) return true;
    return hooks.progress(y);
}

// The last row of the batch that starts at `first`: the next row after which the progress
// step runs (0, 16, 32, ...), or the image's last row. The document changes only in the
// progress step, so the rows of one batch all see the same colours.
inline int32_t batchEnd(int32_t first, int32_t height) {
    const int64_t end = (static_cast<int64_t>(first) + 15) / 16 * 16;
    return static_cast<int32_t>(std::min<int64_t>(end, height - 1));
}

}  // namespace tintwell
