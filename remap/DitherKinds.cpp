#include "remap/DitherKinds.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "remap/Dither.h"
#include "remap/DitherRow.h"
#include "remap/Waiting.h"
#include "remap/WorkerPool.h"

namespace tintwell {

namespace {

constexpr KernelTap FloydSteinbergTaps[] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
constexpr KernelTap AtkinsonTaps[] = {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1},
                                      {0, 1, 1}, {1, 1, 1}, {0, 2, 1}};
constexpr KernelTap SierraTaps[] = {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5},
                                    {1, 1, 4}, {2, 1, 2}, {-1, 2, 2}, {0, 2, 3},  {1, 2, 2}};
constexpr KernelTap SierraLiteTaps[] = {{1, 0, 2}, {-1, 1, 1}, {0, 1, 1}};
constexpr KernelTap JarvisTaps[] = {{1, 0, 7},  {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5},
                                    {0, 1, 7},  {1, 1, 5}, {2, 1, 3},  {-2, 2, 1},
                                    {-1, 2, 3}, {0, 2, 5}, {1, 2, 3},  {2, 2, 1}};
constexpr KernelTap StuckiTaps[] = {{1, 0, 8},  {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4},
                                    {0, 1, 8},  {1, 1, 4}, {2, 1, 2},  {-2, 2, 1},
                                    {-1, 2, 2}, {0, 2, 4}, {1, 2, 2},  {2, 2, 1}};
constexpr KernelTap BurkesTaps[] = {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4},
                                    {0, 1, 8}, {1, 1, 4}, {2, 1, 2}};

// Rounds down, unlike /, for the negative sums errors often have.
inline int64_t floorDiv(int64_t a, int64_t d) {
    const int64_t q = a / d;
    return q * d > a ? q - 1 : q;
}

// The entries' colours as red, green, blue, read again after every progress step.
struct EntryRgb {
    std::array<std::array<int32_t, 3>, 256> rgb{};
    void read(const PaletteDocument& document) {
        const int32_t n = colorCount(document);
        for (int32_t i = 0; i < n; ++i)
            rgb[i] = {document.red(i), document.green(i), document.blue(i)};
    }
};

// After row y, as after a progress step: every 16 rows the colours again, and whether the
// protected entry is still there. False when the search cannot be made again.
template <class Entries>
bool reread(int32_t y, const PaletteDocument& document, NearestSearch& search, Entries& entries,
            bool protect, int32_t protectIndex, bool& protectNow) {
    if (y % 16 != 0) return true;
    try {
        search.refresh(document);
    } catch (const std::bad_alloc&) {
        return false;
    }
    entries.read(document);
    protectNow = protect && protectIndex < colorCount(document);
    return true;
}

// Rows one after another on this thread, each followed by the progress step and the re-read.
template <class Row, class Reread>
ProcessOutcome rowByRow(int32_t height, const RemapHooks& hooks, RowsReport& report, Row row,
                        Reread reread) {
    for (int32_t y = 0; y < height; ++y) {
        row(y);
        report.done(y, 1);
        if (!progressStep(y, hooks)) return ProcessOutcome::Stopped;
        if (!reread(y)) return ProcessOutcome::OutOfMemory;
    }
    return report.failed() ? ProcessOutcome::OutOfMemory : ProcessOutcome::Finished;
}

// row(std::true_type) for a serpentine row that runs right to left, else row(std::false_type).
template <class Row>
void inDirection(bool serpentine, int32_t y, Row row) {
    if (serpentine && (y & 1) != 0) {
        row(std::true_type{});
    } else {
        row(std::false_type{});
    }
}

// The kernel's taps fixed at compile time, so that the loop over them unrolls and each
// weight is a constant.
template <const KernelTap* Taps, size_t Count, int32_t Divisor>
struct FixedKernel {
    static constexpr const KernelTap* taps = Taps;
    static constexpr size_t count = Count;
    static constexpr int32_t divisor = Divisor;
};

// Sums of weight times error for three rows (this one and the two below), each with room
// for two pixels beyond both ends, so that the taps at the image's edges need no test: what
// lands there is never read. A fourth row takes the taps that would reach past the image's
// last row or into the next row of cells. `Lanes` values a pixel.
template <class Value, int32_t Lanes>
class ErrorRows {
  public:
    static constexpr int32_t Margin = 2;
    bool make(int32_t width) {
        rowValues_ = Lanes * (static_cast<size_t>(width) + 2 * Margin);
        try {
            sums_.assign(4 * rowValues_, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // Row y's sums, from pixel 0, Lanes values a pixel.
    Value* row(int32_t y) { return start(y % 3); }
    Value* discarded() { return start(3); }
    // Row y is done with: its buffer is row y + 3's. The discarded row is cleared too, so
    // that its sums never grow without bound.
    void clear(int32_t y) {
        std::fill_n(start(y % 3) - Lanes * Margin, rowValues_, 0);
        std::fill_n(discarded() - Lanes * Margin, rowValues_, 0);
    }

  private:
    Value* start(int32_t i) { return sums_.data() + i * rowValues_ + Lanes * Margin; }
    size_t rowValues_ = 0;
    std::vector<Value> sums_;
};

// A pixel's source colour as red, green, blue.
struct SourceRow {
    const uint8_t* direct;   // blue, green, red bytes, or null
    const uint8_t* indices;  // an indexed image's row, or null
    const SourceColors* colors;
    void at(int32_t x, int32_t src[3]) const {
        if (direct) {
            src[0] = direct[3 * x + 2];
            src[1] = direct[3 * x + 1];
            src[2] = direct[3 * x];
        } else {
            const uint8_t i = indices[x];
            src[0] = colors->red[i];
            src[1] = colors->green[i];
            src[2] = colors->blue[i];
        }
    }
};

// What a row of error diffusion reads besides its pixels.
struct DiffusionRow {
    NearestSearch& search;
    const EntryRgb& entries;
    bool protect;
    int32_t protectIndex;
    Rgb kept;
    int32_t width;
    int32_t cellWidth;
};

// The sum a pixel was given, divided by the divisor and rounded down.
template <int32_t Divisor>
inline int64_t taken(int64_t sum) {
    if constexpr ((Divisor & (Divisor - 1)) == 0) {
        return sum >> std::countr_zero(static_cast<uint32_t>(Divisor));
    } else {
        return (sum - (sum < 0 ? Divisor - 1 : 0)) / Divisor;
    }
}

// One row, left to right or (Backwards) right to left; rows[dy] are the sums of the row dy
// below, or the discarded row where this row's error may not go.
template <class Kernel, bool Grid, bool Backwards>
void diffuseRow(const DiffusionRow& d, const SourceRow& source, int64_t* const rows[3],
                uint8_t* out) {
    constexpr int32_t step = Backwards ? -1 : 1;
    for (int32_t k = 0; k < d.width; ++k) {
        const int32_t x = Backwards ? d.width - 1 - k : k;
        int32_t src[3];
        source.at(x, src);
        if (d.protect && src[0] == d.kept.red && src[1] == d.kept.green && src[2] == d.kept.blue) {
            out[x] = static_cast<uint8_t>(d.protectIndex);
            continue;
        }
        const int64_t* sums = rows[0] + 3 * static_cast<ptrdiff_t>(x);
        int64_t e[3];
        for (int c = 0; c < 3; ++c) e[c] = taken<Kernel::divisor>(sums[c]);
        const int32_t index =
            d.search.find(src[0] + (e[0] >> 4), src[1] + (e[1] >> 4), src[2] + (e[2] >> 4));
        out[x] = static_cast<uint8_t>(index);
        const auto& entry = d.entries.rgb[index];
        int64_t err[3];
        for (int c = 0; c < 3; ++c) err[c] = e[c] + 16 * (src[c] - entry[c]);
        // The cell's columns this pixel's error may reach along a row.
        int32_t lo = 0, hi = 0;
        if constexpr (Grid) {
            lo = x / d.cellWidth * d.cellWidth;
            hi = std::min(d.width, lo + d.cellWidth) - 1;
        }
        [&]<size_t... T>(std::index_sequence<T...>) {
            (
                [&] {
                    constexpr KernelTap tap = Kernel::taps[T];
                    const int32_t tx = x + step * tap.dx;
                    if constexpr (Grid) {
                        if (tx < lo || tx > hi) return;
                    }
                    int64_t* to = rows[tap.dy] + 3 * static_cast<ptrdiff_t>(tx);
                    for (int c = 0; c < 3; ++c) to[c] += tap.weight * err[c];
                }(),
                ...);
        }
        (std::make_index_sequence<Kernel::count>());
    }
}

template <class Kernel, bool Grid>
ProcessOutcome diffuse(const PaletteDocument& document, const Image& image, RemapResult& result,
                       const RemapSettings& settings, const RemapHooks& hooks) {
    const int32_t width = image.width, height = image.height;
    ErrorRows<int64_t, 3> errors;
    if (!errors.make(width)) return ProcessOutcome::OutOfMemory;
    std::unique_ptr<SourceColors> colors;
    if (image.indexed()) colors = std::make_unique<SourceColors>(*image.palette);
    NearestSearch search(document, NearestSearch::Prefault::None, settings.distance);
    EntryRgb entries;
    entries.read(document);
    const bool protect = settings.protectColor && settings.protectIndex >= 0 &&
                         settings.protectIndex < colorCount(document);
    DiffusionRow d{search,
                   entries,
                   protect,
                   settings.protectIndex,
                   protect ? document.color(settings.protectIndex) : Rgb{},
                   width,
                   Grid ? settings.cellWidth : width};
    const int32_t cellHeight = Grid ? settings.cellHeight : height;
    RowsReport report(hooks);
    return rowByRow(
        height, hooks, report,
        [&](int32_t y) {
            // The rows below that this row's error may reach: not past the image, nor into
            // the next row of cells.
            const int32_t cellBottom = std::min(height, (y / cellHeight + 1) * cellHeight);
            int64_t* rows[3];
            for (int32_t dy = 0; dy < 3; ++dy)
                rows[dy] = y + dy < cellBottom ? errors.row(y + dy) : errors.discarded();
            const SourceRow source{colors ? nullptr : image.pixels.data() + size_t(y) * 3 * width,
                                   colors ? image.pixels.data() + size_t(y) * width : nullptr,
                                   colors.get()};
            uint8_t* out = result.pixels.data() + size_t(y) * result.stride;
            inDirection(settings.serpentine, y, [&](auto backwards) {
                diffuseRow<Kernel, Grid, backwards.value>(d, source, rows, out);
            });
            errors.clear(y);
        },
        [&](int32_t y) {
            return reread(y, document, search, entries, protect, settings.protectIndex, d.protect);
        });
}

#if defined(__SSE2__)
// The same rows with 32-bit sums and the three channels side by side, as blue, green, red
// and 0 in the lanes of one register, as the default's narrow rows keep them; the taps along
// the row are carried in registers instead of memory. Exact while no sum can pass 32 bits:
// with s0 the weights along the row and D the divisor, a row's errors are at most
// (R + 4081 D) / (D - s0) when the values it takes from above are at most R, and those it
// leaves below (weights summing to at most D - s0) raise R by at most 4081 D a row. So after
// y rows every sum stays below 4081 D^2 (y + 1) / (D - s0). The gathered rows' sums hold 16 D
// times a colour besides (at most 4080 D, less than a row's share), and their carry adds at
// most 8 * 4080 before it takes as much away: narrowRows keeps 4081 D^2 (y + 2) / (D - s0)
// below 2^31 by some millions (its 4096 for 4081), far more than that.
template <class Kernel>
constexpr int32_t weightAt(int32_t dx, int32_t dy) {
    for (size_t t = 0; t < Kernel::count; ++t)
        if (Kernel::taps[t].dx == dx && Kernel::taps[t].dy == dy) return Kernel::taps[t].weight;
    return 0;
}
template <class Kernel>
constexpr int64_t narrowRows() {
    int32_t alongRow = 0;
    for (size_t t = 0; t < Kernel::count; ++t) {
        const KernelTap& tap = Kernel::taps[t];
        if (tap.dy == 0 && tap.dx != 1 && tap.dx != 2) return 0;  // not carried in registers
        if (tap.dy == 0) alongRow += tap.weight;
    }
    const int64_t d = Kernel::divisor;
    return ((int64_t(1) << 31) - 1) * (d - alongRow) / (4096 * d * d) - 1;
}

template <int32_t Weight>
inline __m128i times(__m128i v) {
    static_assert(Weight >= 1 && Weight <= 8 && Weight != 6);
    if constexpr (Weight == 1) return v;
    if constexpr (Weight == 2) return _mm_slli_epi32(v, 1);
    if constexpr (Weight == 3) return _mm_add_epi32(_mm_slli_epi32(v, 1), v);
    if constexpr (Weight == 4) return _mm_slli_epi32(v, 2);
    if constexpr (Weight == 5) return _mm_add_epi32(_mm_slli_epi32(v, 2), v);
    if constexpr (Weight == 7) return _mm_sub_epi32(_mm_slli_epi32(v, 3), v);
    if constexpr (Weight == 8) return _mm_slli_epi32(v, 3);
    return v;
}

// The shift of the reciprocal by which takenLanes divides by d: the largest for which the
// multiplier, 2^shift / d rounded up, fits 32 bits.
constexpr int32_t reciprocalShift(int64_t d) {
    int32_t k = 32;
    while (k < 62 && ((int64_t(1) << (k + 1)) + d - 1) / d < (int64_t(1) << 32)) ++k;
    return k;
}

// Each lane's sum divided by the divisor, rounded down. Other divisors multiply by their
// reciprocal m = 2^shift / d rounded up, which is exact while what m exceeds it by, times the
// largest numerator (2^31), stays below 1 / d: (m d - 2^shift) 2^31 < 2^shift, as asserted.
// (For 48, 42 and 16 times them it was also checked against every 32-bit sum.) A negative
// sum's complement is divided instead, as floor(s / d) = ~floor(~s / d), so that only
// unsigned products are needed.
template <int32_t Divisor>
inline __m128i takenLanes(__m128i sums) {
    if constexpr ((Divisor & (Divisor - 1)) == 0) {
        return _mm_srai_epi32(sums, std::countr_zero(static_cast<uint32_t>(Divisor)));
    } else {
        constexpr int32_t k = reciprocalShift(Divisor);
        constexpr uint64_t m = ((uint64_t(1) << k) + Divisor - 1) / Divisor;
        static_assert((m * Divisor - (uint64_t(1) << k)) * (uint64_t(1) << 31) <
                      (uint64_t(1) << k));
        const __m128i sign = _mm_srai_epi32(sums, 31);
        const __m128i n = _mm_xor_si128(sums, sign);
        const __m128i reciprocal = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(m)));
        // Lanes 0 and 2, then 1 and 3, each product's top bits back into its lane.
        const __m128i even = _mm_srli_epi64(_mm_mul_epu32(n, reciprocal), k);
        const __m128i odd =
            _mm_slli_epi64(_mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), reciprocal), k), 32);
        return _mm_xor_si128(_mm_or_si128(even, odd), sign);
    }
}

// The entries as the rows' arithmetic wants them: as they are, 16 times each (an error is
// 16 times the target less that), and w1 times that again, for what a pixel passes along
// the row with the weight w1.
struct EntryTables {
    int32_t alongWeight = 0;
    EntryColors colors;
    alignas(16) std::array<std::array<int32_t, 4>, 256> sixteen{}, along{};
    void read(const PaletteDocument& document) {
        colors.read(document);
        const int32_t n = colorCount(document);
        for (int32_t i = 0; i < n; ++i) {
            for (int c = 0; c < 4; ++c) {
                sixteen[i][c] = 16 * colors.lanes[i][c];
                along[i][c] = alongWeight * sixteen[i][c];
            }
        }
    }
};

struct NarrowRow {
    NearestSearch& search;
    const EntryTables& entries;
    bool protect;
    int32_t protectIndex;
    uint32_t kept;  // blue | green << 8 | red << 16
    int32_t width;
    int32_t cellWidth;
};

inline uint32_t packedAt(const SourceRow& source, int32_t x) {
    if (source.direct) {
        const uint8_t* p = source.direct + 3 * static_cast<size_t>(x);
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    }
    const uint8_t i = source.indices[x];
    return uint32_t{source.colors->blue[i]} | uint32_t{source.colors->green[i]} << 8 |
           uint32_t{source.colors->red[i]} << 16;
}

// How far ahead of a pixel the row above must have gone: the row above passes error to the
// pixel from two places further along, and while a pixel adds to the row below from two
// places back to two ahead, the row above, two rows up from there, adds to the same row
// from two places behind its own pixel, which must lie beyond.
constexpr int32_t RowLag = 5;

// One row of the wavefront, left to right; `ready` values of the row above are known final,
// waitAbove(n) waits until n are and returns how many are, publish(n) tells the row below
// that n of this row's are. rows[dy] are the sums of the row dy below, or the discarded row
// where this row's error may not go.
template <class Kernel, bool Grid, class WaitAbove, class Publish>
void diffuseRowNarrow(const NarrowRow& d, const SourceRow& source, int32_t* const rows[3],
                      uint8_t* out, int32_t ready, WaitAbove waitAbove, Publish publish) {
    constexpr int32_t step = 1;
    constexpr int32_t w1 = weightAt<Kernel>(1, 0), w2 = weightAt<Kernel>(2, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i* entries = reinterpret_cast<const __m128i*>(d.entries.colors.lanes.data());
    // What the pixels before have given the next pixel and the one after it along the row.
    __m128i next = zero, after = zero;
    for (int32_t x = 0; x < d.width; ++x) {
        if (x + RowLag > ready && ready < d.width) ready = waitAbove(x + RowLag);
        if ((x & 31) == 0 && x != 0) publish(x);
        const uint32_t packed = packedAt(source, x);
        if (d.protect && packed == d.kept) {
            out[x] = static_cast<uint8_t>(d.protectIndex);
            next = after;
            after = zero;
            continue;
        }
        const __m128i src = _mm_unpacklo_epi16(
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(packed)), zero), zero);
        const __m128i sum = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                              rows[0] + 4 * static_cast<ptrdiff_t>(x))),
                                          next);
        const __m128i e = takenLanes<Kernel::divisor>(sum);
        const int32_t index = d.search.find(_mm_add_epi32(src, _mm_srai_epi32(e, 4)));
        out[x] = static_cast<uint8_t>(index);
        const __m128i err = _mm_add_epi32(e, _mm_slli_epi32(_mm_sub_epi32(src, entries[index]), 4));
        int32_t lo = 0, hi = 0;
        if constexpr (Grid) {
            lo = x / d.cellWidth * d.cellWidth;
            hi = std::min(d.width, lo + d.cellWidth) - 1;
        }
        auto reaches = [&](int32_t tx) { return !Grid || (tx >= lo && tx <= hi); };
        next = after;
        after = zero;
        if constexpr (w1 != 0) {
            if (reaches(x + step)) next = _mm_add_epi32(next, times<w1>(err));
        }
        if constexpr (w2 != 0) {
            if (reaches(x + 2 * step)) after = times<w2>(err);
        }
        [&]<size_t... T>(std::index_sequence<T...>) {
            (
                [&] {
                    constexpr KernelTap tap = Kernel::taps[T];
                    if constexpr (tap.dy != 0) {
                        const int32_t tx = x + step * tap.dx;
                        if (!reaches(tx)) return;
                        __m128i* to = reinterpret_cast<__m128i*>(rows[tap.dy] +
                                                                 4 * static_cast<ptrdiff_t>(tx));
                        _mm_storeu_si128(
                            to, _mm_add_epi32(_mm_loadu_si128(to), times<tap.weight>(err)));
                    }
                }(),
                ...);
        }
        (std::make_index_sequence<Kernel::count>());
    }
}

// The rows of a diffusion on several workers, row y on worker y mod workers, each row
// RowLag pixels behind the one above (and WavefrontLead when it has to wait): the default's
// wavefront, with a lag for three rows. Rows use a ring of workers + 3 sum rows, so that a
// row's sums are only taken up again, by the row workers + 1 further down, once the rows
// before that worker's last are all done; each worker has a row of its own for the taps that
// go nowhere. Progress as the default's: (row + 1) * 2^32 + values final, by row mod ring.
class DiffusionWavefront {
  public:
    bool make(int32_t width, int32_t workers) {
        workers_ = workers;
        ring_ = workers + 3;
        rowValues_ = 4 * (static_cast<size_t>(width) + 2 * Margin);
        try {
            sums_.assign(static_cast<size_t>(ring_ + workers) * rowValues_, 0);
            progress_ = std::vector<Progress>(static_cast<size_t>(ring_));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    int32_t* row(int32_t y) { return start(y % ring_); }
    int32_t* discarded(int32_t y) { return start(ring_ + y % workers_); }
    void clear(int32_t y) {
        std::fill_n(row(y) - 4 * Margin, rowValues_, 0);
        std::fill_n(discarded(y) - 4 * Margin, rowValues_, 0);
    }
    auto waiterAbove(int32_t y, int32_t width) {
        RisingCount& above = progress_[static_cast<size_t>((y - 1) % ring_)].n;
        return [&above, y, width](int32_t n) {
            const int64_t wanted = progressOf(
                y - 1, static_cast<int32_t>(std::min<int64_t>(int64_t(n) + WavefrontLead, width)));
            const int64_t got = above.waitFor(wanted, [] { return false; });
            return got >= progressOf(y, 0) ? width : static_cast<int32_t>(got & 0xFFFFFFFF);
        };
    }
    auto publisher(int32_t y) {
        RisingCount& mine = progress_[static_cast<size_t>(y % ring_)].n;
        return [&mine, y](int32_t n) { mine.raise(progressOf(y, n)); };
    }

  private:
    static constexpr int32_t Margin = 2;
    static int64_t progressOf(int32_t row, int32_t final) {
        return (static_cast<int64_t>(row) + 1) * (int64_t(1) << 32) + final;
    }
    int32_t* start(int32_t i) {
        return sums_.data() + static_cast<size_t>(i) * rowValues_ + 4 * Margin;
    }
    struct alignas(64) Progress {
        RisingCount n;
    };
    int32_t workers_ = 1, ring_ = 4;
    size_t rowValues_ = 0;
    std::vector<int32_t> sums_;
    std::vector<Progress> progress_;
};

// The rows that one thread runs, serpentine or not. Each pixel of the rows below gathers
// what the five errors above it give it in one step, a store (or one add) a row, where adding
// each tap into memory costs a load and a store a tap. A row's sums start from 16 D times its
// pixels' own colours, so that the sum a pixel takes, divided by D, is 16 times its target at
// once, and its error that less 16 times its entry: the sum only moves by a multiple of D, so
// every division rounds as before.
//
// The row a pixel's error reaches first is added to; the furthest is started with the store
// of its own colours and what this row gives it, so no row is ever cleared: a kernel of three
// rows adds to the row below and starts the one after, one of two rows starts the row below.
template <class Kernel>
constexpr bool threeRows() {
    for (size_t t = 0; t < Kernel::count; ++t)
        if (Kernel::taps[t].dy == 2) return true;
    return false;
}

// What a pixel dy rows below gathers from the errors of the five pixels around the one above
// it, window[0] two places before it in the row's own order, window[4] two after: an error
// j places after gives the weight of the tap at dx = -j, in either direction.
template <class Kernel, int32_t Dy>
inline __m128i gathered(const __m128i window[5]) {
    __m128i sum = _mm_setzero_si128();
    [&]<size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                constexpr int32_t w = weightAt<Kernel>(2 - static_cast<int32_t>(I), Dy);
                if constexpr (w != 0) sum = _mm_add_epi32(sum, times<w>(window[I]));
            }(),
            ...);
    }
    (std::make_index_sequence<5>());
    return sum;
}

// 16 D times a pixel's colour, in its lanes.
template <int32_t Divisor>
inline __m128i ownShare(uint32_t packed) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i src = _mm_unpacklo_epi16(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(packed)), zero), zero);
    static_assert(16 * Divisor < 32768);
    return _mm_madd_epi16(src, _mm_set1_epi32(16 * Divisor));
}

// Where a row's errors go below it: the row added to (null where they may not go), and the
// row started (null past the image), which takes them only where `gives`.
struct Below {
    int32_t* add = nullptr;
    int32_t* start = nullptr;
    bool gives = false;
    SourceRow source{};  // the started row's pixels
};

// The sums of the gathered rows, a ring of three rows, four lanes a pixel, with a pixel of
// room before and after each row, which the carry reads past the row's end and never uses.
class GatheredSums {
  public:
    bool make(int32_t width) {
        rowValues_ = 4 * (static_cast<size_t>(width) + 2);
        try {
            sums_.assign(3 * rowValues_, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    int32_t* row(int32_t y) { return sums_.data() + static_cast<size_t>(y % 3) * rowValues_ + 4; }

  private:
    size_t rowValues_ = 0;
    std::vector<int32_t> sums_;
};

template <class Kernel>
void startRow(int32_t* sums, const SourceRow& source, int32_t width) {
    for (int32_t x = 0; x < width; ++x)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * static_cast<ptrdiff_t>(x)),
                         ownShare<Kernel::divisor>(packedAt(source, x)));
}

// Gives the pixels below the one at place p (column x) of a row what the errors `window`
// (places p - 2 to p + 2) give them; with a grid, only the errors of p's own cell.
template <class Kernel, bool Grid, bool Backwards>
[[gnu::always_inline]] inline void giveBelow(const NarrowRow& d, const Below& below, int32_t x,
                                             const __m128i window[5]) {
    __m128i inCell[5];
    const __m128i* from = window;
    if constexpr (Grid) {
        const int32_t lo = x / d.cellWidth * d.cellWidth;
        const int32_t hi = std::min(d.width, lo + d.cellWidth) - 1;
        for (int32_t i = 0; i < 5; ++i) {
            const int32_t source = Backwards ? x - (i - 2) : x + (i - 2);
            inCell[i] = source >= lo && source <= hi ? window[i] : _mm_setzero_si128();
        }
        from = inCell;
    }
    auto at = [x](int32_t* sums) {
        return reinterpret_cast<__m128i*>(sums + 4 * static_cast<ptrdiff_t>(x));
    };
    if constexpr (threeRows<Kernel>()) {
        if (below.add) {
            __m128i* const to = at(below.add);
            _mm_storeu_si128(to, _mm_add_epi32(_mm_loadu_si128(to), gathered<Kernel, 1>(from)));
        }
        if (below.start) {
            __m128i v = ownShare<Kernel::divisor>(packedAt(below.source, x));
            if (below.gives) v = _mm_add_epi32(v, gathered<Kernel, 2>(from));
            _mm_storeu_si128(at(below.start), v);
        }
    } else if (below.start) {
        __m128i v = ownShare<Kernel::divisor>(packedAt(below.source, x));
        if (below.gives) v = _mm_add_epi32(v, gathered<Kernel, 1>(from));
        _mm_storeu_si128(at(below.start), v);
    }
}

// 16 times a pixel's target from its sum, 16 D times its colour included: the sum divided by
// 16 D, rounded down, straight from the sum.
template <int32_t Divisor>
inline __m128i targetOf(__m128i sum) {
    return takenLanes<16 * Divisor>(sum);
}

// The chain from pixel to pixel along a row: a pixel's target from its sum, its entry, its
// error (zero for a protected pixel, which gives nothing), and the next pixel's sum. The
// search is most of a pixel's time and the next pixel waits for it, so the next sum is one
// subtraction from the search's answer: what does not depend on the entry is added first.
template <class Kernel, bool Grid, bool Backwards>
struct RowCarry {
    static constexpr int32_t dir = Backwards ? -1 : 1;
    static constexpr int32_t w1 = weightAt<Kernel>(1, 0), w2 = weightAt<Kernel>(2, 0);
    static_assert(w1 != 0);
    __m128i sum;  // of the pixel whose turn it is
    __m128i after = _mm_setzero_si128();

    RowCarry(const int32_t* sums, int32_t x)
        : sum(_mm_loadu_si128(
              reinterpret_cast<const __m128i*>(sums + 4 * static_cast<ptrdiff_t>(x)))) {}

    // Pixel x; the sums have a pixel of room past both ends of the row.
    [[gnu::always_inline]] __m128i step(const NarrowRow& d, const SourceRow& source,
                                        const int32_t* sums, uint8_t* out, int32_t x) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i following = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                                    sums + 4 * static_cast<ptrdiff_t>(x + dir))),
                                                after);
        if (d.protect && packedAt(source, x) == d.kept) {
            out[x] = static_cast<uint8_t>(d.protectIndex);
            sum = following;
            after = zero;
            return zero;
        }
        const __m128i q = takenLanes<Kernel::divisor>(sum);  // 16 times the target
        const int32_t index = d.search.find(targetOf<Kernel::divisor>(sum));
        out[x] = static_cast<uint8_t>(index);
        const __m128i* sixteen = reinterpret_cast<const __m128i*>(d.entries.sixteen.data());
        const __m128i* along = reinterpret_cast<const __m128i*>(d.entries.along.data());
        const __m128i err = _mm_sub_epi32(q, sixteen[index]);
        int32_t lo = 0, hi = 0;
        if constexpr (Grid) {
            lo = x / d.cellWidth * d.cellWidth;
            hi = std::min(d.width, lo + d.cellWidth) - 1;
        }
        auto reaches = [&](int32_t tx) { return !Grid || (tx >= lo && tx <= hi); };
        // w1 times the error is w1 times q less w1 times 16 times the entry.
        sum = reaches(x + dir) ? _mm_sub_epi32(_mm_add_epi32(following, times<w1>(q)), along[index])
                               : following;
        after = zero;
        if constexpr (w2 != 0) {
            if (reaches(x + 2 * dir)) after = times<w2>(err);
        }
        return err;
    }
};

// One row on one thread, left to right or (Backwards) right to left: each pixel's carry, and
// two places behind it what the pixels below gather.
template <class Kernel, bool Grid, bool Backwards>
void diffuseRowGathered(const NarrowRow& d, const SourceRow& source, const int32_t* sums,
                        const Below& below, uint8_t* out) {
    const int32_t width = d.width;
    RowCarry<Kernel, Grid, Backwards> carry(sums, Backwards ? width - 1 : 0);
    // The last errors by place mod 8; places before the row's start and past its end are 0.
    __m128i ring[8];
    for (__m128i& e : ring) e = _mm_setzero_si128();
    auto xOf = [width](int32_t p) { return Backwards ? width - 1 - p : p; };
    auto give = [&](int32_t p) {
        const __m128i window[5] = {ring[(p - 2) & 7], ring[(p - 1) & 7], ring[p & 7],
                                   ring[(p + 1) & 7], ring[(p + 2) & 7]};
        giveBelow<Kernel, Grid, Backwards>(d, below, xOf(p), window);
    };
    for (int32_t p = 0; p < width; ++p) {
        ring[p & 7] = carry.step(d, source, sums, out, xOf(p));
        if (p >= 2) give(p - 2);
    }
    ring[width & 7] = ring[(width + 1) & 7] = _mm_setzero_si128();
    for (int32_t p = std::max(0, width - 2); p < width; ++p) give(p);
}

template <class Kernel, bool Grid>
ProcessOutcome diffuseNarrow(const PaletteDocument& document, const Image& image,
                             RemapResult& result, const RemapSettings& settings,
                             const RemapHooks& hooks, int32_t threads) {
    const int32_t width = image.width, height = image.height;
    const bool serpentine = settings.serpentine;
    // Rows that are not serpentine run as a wavefront on several threads. Serpentine rows
    // run on this one: each pixel needs the one before it, and a row's first pixel the end of
    // the row above, so the search for one pixel after another is the whole of their time.
    std::unique_ptr<WorkerPool> pool;
    try {
        // Rows of a few pixels would spend their time handing over to each other.
        if (threads > 1 && !serpentine && height > 1 && width >= 4 * RowLag)
            pool = std::make_unique<WorkerPool>(std::min(threads, height));
        if (pool && pool->size() < 2) pool.reset();
    } catch (const std::bad_alloc&) {
        pool.reset();
    }
    DiffusionWavefront wavefront;
    GatheredSums sums;
    if (pool ? !wavefront.make(width, pool->size()) : !sums.make(width))
        return ProcessOutcome::OutOfMemory;
    std::unique_ptr<SourceColors> colors;
    if (image.indexed()) colors = std::make_unique<SourceColors>(*image.palette);
    NearestSearch search(document,
                         pool ? NearestSearch::Prefault::All : NearestSearch::Prefault::None,
                         settings.distance);
    EntryTables entries;
    entries.alongWeight = weightAt<Kernel>(1, 0);
    entries.read(document);
    const bool protect = settings.protectColor && settings.protectIndex >= 0 &&
                         settings.protectIndex < colorCount(document);
    const Rgb kept = protect ? document.color(settings.protectIndex) : Rgb{};
    NarrowRow d{search,
                entries,
                protect,
                settings.protectIndex,
                uint32_t{kept.blue} | uint32_t{kept.green} << 8 | uint32_t{kept.red} << 16,
                width,
                Grid ? settings.cellWidth : width};
    const int32_t cellHeight = Grid ? settings.cellHeight : height;
    RowsReport report(hooks);
    auto rereadAfter = [&](int32_t y) {
        return reread(y, document, search, entries, protect, settings.protectIndex, d.protect);
    };

    // The bottom of row y's cells: its error reaches no row from there on.
    auto cellBottom = [&](int32_t y) {
        return std::min(height, (y / cellHeight + 1) * cellHeight);
    };
    auto sourceOf = [&](int32_t y) {
        return SourceRow{colors ? nullptr : image.pixels.data() + size_t(y) * 3 * width,
                         colors ? image.pixels.data() + size_t(y) * width : nullptr, colors.get()};
    };
    auto outOf = [&](int32_t y) { return result.pixels.data() + size_t(y) * result.stride; };

    if (pool) {
        // Batches between two progress steps, since the document may change in one; the
        // colours are read again where one thread would read them.
        const int32_t workers = pool->size();
        for (int32_t first = 0; first < height;) {
            const int32_t last = hooks.progress ? batchEnd(first, height) : height - 1;
            pool->run([&](int32_t worker) {
                int32_t y = first + ((worker - first) % workers + workers) % workers;
                for (; y <= last; y += workers) {
                    int32_t* rows[3];
                    for (int32_t dy = 0; dy < 3; ++dy)
                        rows[dy] =
                            y + dy < cellBottom(y) ? wavefront.row(y + dy) : wavefront.discarded(y);
                    auto publish = wavefront.publisher(y);
                    diffuseRowNarrow<Kernel, Grid>(d, sourceOf(y), rows, outOf(y),
                                                   y == 0 ? width : 0,
                                                   wavefront.waiterAbove(y, width), publish);
                    wavefront.clear(y);
                    publish(width);
                    report.done(y, 1);
                }
            });
            if (!progressStep(last, hooks)) return ProcessOutcome::Stopped;
            if (!rereadAfter(last)) return ProcessOutcome::OutOfMemory;
            first = last + 1;
        }
        return report.failed() ? ProcessOutcome::OutOfMemory : ProcessOutcome::Finished;
    }

    constexpr int32_t started = threeRows<Kernel>() ? 2 : 1;
    for (int32_t y = 0; y < std::min(started, height); ++y)
        startRow<Kernel>(sums.row(y), sourceOf(y), width);
    auto belowOf = [&](int32_t y) {
        Below below;
        if (started == 2 && y + 1 < cellBottom(y)) below.add = sums.row(y + 1);
        if (y + started < height) {
            below.start = sums.row(y + started);
            below.gives = y + started < cellBottom(y);
            below.source = sourceOf(y + started);
        }
        return below;
    };

    return rowByRow(
        height, hooks, report,
        [&](int32_t y) {
            inDirection(serpentine, y, [&](auto backwards) {
                diffuseRowGathered<Kernel, Grid, backwards.value>(d, sourceOf(y), sums.row(y),
                                                                  belowOf(y), outOf(y));
            });
        },
        rereadAfter);
}
#endif

template <class Kernel>
ProcessOutcome diffuseWith(const PaletteDocument& document, const Image& image, RemapResult& result,
                           const RemapSettings& settings, const RemapHooks& hooks,
                           int32_t threads) {
    const bool grid = settings.protectGrid && settings.cellWidth >= 1 && settings.cellHeight >= 1;
#if defined(__SSE2__)
    if (image.height <= narrowRows<Kernel>()) {
        if (grid)
            return diffuseNarrow<Kernel, true>(document, image, result, settings, hooks, threads);
        return diffuseNarrow<Kernel, false>(document, image, result, settings, hooks, threads);
    }
#endif
    if (grid) return diffuse<Kernel, true>(document, image, result, settings, hooks);
    return diffuse<Kernel, false>(document, image, result, settings, hooks);
}

#define TINTWELL_KERNEL(taps, divisor) FixedKernel<taps, std::size(taps), divisor>

}  // namespace

DiffusionKernel diffusionKernel(DitherKind kind) {
    switch (kind) {
        case DitherKind::FloydSteinberg:
            return {FloydSteinbergTaps, 16};
        case DitherKind::Atkinson:
            return {AtkinsonTaps, 8};
        case DitherKind::Sierra:
            return {SierraTaps, 32};
        case DitherKind::SierraLite:
            return {SierraLiteTaps, 4};
        case DitherKind::JarvisJudiceNinke:
            return {JarvisTaps, 48};
        case DitherKind::Stucki:
            return {StuckiTaps, 42};
        case DitherKind::Burkes:
            return {BurkesTaps, 32};
        case DitherKind::Bayer2:
        case DitherKind::Bayer4:
        case DitherKind::Bayer8:
            break;
    }
    return {};
}

ProcessOutcome diffuseImage(const PaletteDocument& document, const Image& image,
                            RemapResult& result, const RemapSettings& settings,
                            const RemapHooks& hooks, int32_t threads) {
    switch (settings.ditherKind) {
        case DitherKind::FloydSteinberg:
            return diffuseWith<TINTWELL_KERNEL(FloydSteinbergTaps, 16)>(document, image, result,
                                                                        settings, hooks, threads);
        case DitherKind::Atkinson:
            return diffuseWith<TINTWELL_KERNEL(AtkinsonTaps, 8)>(document, image, result, settings,
                                                                 hooks, threads);
        case DitherKind::Sierra:
            return diffuseWith<TINTWELL_KERNEL(SierraTaps, 32)>(document, image, result, settings,
                                                                hooks, threads);
        case DitherKind::SierraLite:
            return diffuseWith<TINTWELL_KERNEL(SierraLiteTaps, 4)>(document, image, result,
                                                                   settings, hooks, threads);
        case DitherKind::JarvisJudiceNinke:
            return diffuseWith<TINTWELL_KERNEL(JarvisTaps, 48)>(document, image, result, settings,
                                                                hooks, threads);
        case DitherKind::Stucki:
            return diffuseWith<TINTWELL_KERNEL(StuckiTaps, 42)>(document, image, result, settings,
                                                                hooks, threads);
        case DitherKind::Burkes:
            return diffuseWith<TINTWELL_KERNEL(BurkesTaps, 32)>(document, image, result, settings,
                                                                hooks, threads);
        case DitherKind::Bayer2:
        case DitherKind::Bayer4:
        case DitherKind::Bayer8:
            break;
    }
    return ProcessOutcome::NoImage;
}

int32_t bayerSide(DitherKind kind) {
    switch (kind) {
        case DitherKind::Bayer2:
            return 2;
        case DitherKind::Bayer4:
            return 4;
        case DitherKind::Bayer8:
            return 8;
        default:
            return 0;
    }
}

int32_t bayerValue(int32_t side, int32_t x, int32_t y) {
    // Each halving of the side: the quarter a place lies in, 0 top left, 2 top right,
    // 3 bottom left, 1 bottom right, weighs four times the finer ones.
    int32_t m = 0;
    for (int32_t s = side; s > 1; s /= 2) {
        const int32_t half = s / 2;
        const bool right = (x % s) >= half, below = (y % s) >= half;
        m = 4 * m + (below ? (right ? 1 : 3) : (right ? 2 : 0));
    }
    // The quarters above were taken from the coarsest down, which makes the coarsest the
    // least significant in a Bayer matrix: reverse the base-4 digits.
    int32_t reversed = 0;
    for (int32_t s = side; s > 1; s /= 2) {
        reversed = 4 * reversed + m % 4;
        m /= 4;
    }
    return reversed;
}

int32_t orderedOffset(int32_t side, int32_t strength, int32_t m) {
    const int64_t n = int64_t(side) * side;
    return static_cast<int32_t>(floorDiv(int64_t(strength) * (2 * m + 1 - n), 2 * n));
}

OrderedRows::OrderedRows(const PaletteDocument& document, const Image& image,
                         const RemapSettings& settings)
    : image_(image), side_(bayerSide(settings.ditherKind)) {
    if (side_ == 0) side_ = 2;
    if (image.indexed()) colors_ = std::make_unique<SourceColors>(*image.palette);
    for (int32_t y = 0; y < side_; ++y)
        for (int32_t x = 0; x < side_; ++x)
            offsets_[size_t(y * side_ + x)] =
                orderedOffset(side_, settings.strength, bayerValue(side_, x, y));
    const bool grid = settings.protectGrid && settings.cellWidth >= 1 && settings.cellHeight >= 1;
    cellWidth_ = grid ? settings.cellWidth : image.width;
    cellHeight_ = grid ? settings.cellHeight : image.height;
    protect_ = settings.protectColor && settings.protectIndex >= 0 &&
               settings.protectIndex < colorCount(document);
    protectIndex_ = protect_ ? settings.protectIndex : 0;
    if (protect_) protectedColor_ = document.color(protectIndex_);
    protectNow_ = protect_;
}

void OrderedRows::reread(const PaletteDocument& document) {
    protectNow_ = protect_ && protectIndex_ < colorCount(document);
}

void OrderedRows::row(NearestSearch& search, RemapResult& result, int32_t y) const {
    const int32_t width = image_.width;
    const int32_t* offsets = offsets_.data() + size_t((y % cellHeight_) % side_) * side_;
    const uint8_t* direct = colors_ ? nullptr : image_.pixels.data() + size_t(y) * 3 * width;
    const uint8_t* indices = colors_ ? image_.pixels.data() + size_t(y) * width : nullptr;
    uint8_t* out = result.pixels.data() + size_t(y) * result.stride;
    // x's place in its cell, and in the pattern, counted rather than divided for each pixel.
    int32_t inCell = 0, inPattern = 0;
    auto moved = [](int32_t v, int32_t o) { return std::clamp(v + o, 0, 255); };
    for (int32_t x = 0; x < width; ++x) {
        int32_t r, g, b;
        if (direct) {
            r = direct[3 * x + 2];
            g = direct[3 * x + 1];
            b = direct[3 * x];
        } else {
            const uint8_t i = indices[x];
            r = colors_->red[i];
            g = colors_->green[i];
            b = colors_->blue[i];
        }
        if (protectNow_ && r == protectedColor_.red && g == protectedColor_.green &&
            b == protectedColor_.blue) {
            out[x] = static_cast<uint8_t>(protectIndex_);
        } else {
            const int32_t o = offsets[inPattern];
            out[x] = static_cast<uint8_t>(search.find(moved(r, o), moved(g, o), moved(b, o)));
        }
        if (++inCell == cellWidth_) {
            inCell = 0;
            inPattern = 0;
        } else if (++inPattern == side_) {
            inPattern = 0;
        }
    }
}

}  // namespace tintwell
