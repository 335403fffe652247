// Floyd-Steinberg over a whole image: how rows are grouped, which worker takes them, and how
// workers hand rows to each other. The opening comment of Remap.cpp maps the layers; the
// pixels of one row are computed in DitherRow.h.
//
// Reading from the bottom up: dither() makes the ring of error buffers and the workers' job,
// whose waitAbove and publish are the hand-over between threads; ditherRows picks the shape
// of a worker's band; ditherQuad and ditherPair interleave its rows.

#include "remap/Dither.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "remap/DitherRow.h"
#include "remap/NearestSearch.h"
#include "remap/RemapParts.h"
#include "remap/RowSchedule.h"
#include "remap/VectorLevel.h"
#include "remap/Waiting.h"
#include "remap/WorkerPool.h"

namespace tintwell {

namespace {

// How far the second row of a pair runs behind the first: its pixel x takes the value the
// first row finishes at pixel x + 1.
constexpr int32_t PairLag = 2;

// Rows a worker takes at a time: interleaved by fours where they are plain, else by pairs.
// Measured, fours gain only where many threads hand rows to each other; on one or two the
// extra state they keep costs about what they save.
constexpr int32_t Band = 4;
inline int32_t bandFor(int32_t workers) {
    return workers > 2 ? Band : 2;
}

// An indexed image's row k of a band, converted to blue, green, red bytes; none for a direct
// image, whose rows are read in place.
inline uint8_t* directRowOf(uint8_t* directRows, int32_t width, int32_t k) {
    return directRows ? directRows + 3 * static_cast<size_t>(width) * static_cast<size_t>(k)
                      : nullptr;
}

// Rows y and, when `second` is set, y + 1 of a dither, interleaved. Each pixel waits on the
// one before it through its error, so one row alone leaves the processor mostly waiting;
// two rows side by side give it two independent chains to overlap. The first row reads the
// errors `current` (waiting on them as a lone row would) and leaves its errors in
// `middle` for the second, which leaves its own in `next` and publishes them.
template <bool Plain, class Value, class WaitAbove, class Publish>
[[gnu::always_inline]] inline void ditherPair(const DitherRows& rows, NearestSearch& search,
                                              int32_t y, bool second, const Value* current,
                                              Value* middle, Value* next, uint8_t* directRows,
                                              int32_t ready, WaitAbove waitAbove, Publish publish) {
    const int32_t width = rows.image.width;
    auto none = [](int32_t) {};
    if (!second) {
        RowDither<Value, WaitAbove, Publish, Plain> only(rows, search, y, current, middle,
                                                         directRows, ready, waitAbove, publish);
        for (int32_t x = 0; x < width; ++x) only.step(x);
        only.finish();
        return;
    }
    auto unused = [](int32_t) { return 0; };
    RowDither<Value, WaitAbove, decltype(none), Plain> first(rows, search, y, current, middle,
                                                             directRows, ready, waitAbove, none);
    RowDither<Value, decltype(unused), Publish, Plain> below(rows, search, y + 1, middle, next,
                                                             directRowOf(directRows, width, 1),
                                                             width, unused, publish);
    const int32_t lead = std::min(PairLag, width);
    for (int32_t x = 0; x < lead; ++x) first.step(x);
    for (int32_t x = lead; x < width; ++x) {
        first.step(x);
        below.step(x - PairLag);
    }
    first.finish();
    for (int32_t x = std::max(width - PairLag, 0); x < width; ++x) below.step(x);
    below.finish();
}

// Four plain rows interleaved, each PairLag behind the one above: more chains for the
// processor to overlap, and on several threads half as many rows that wait on another core.
template <class Value, class WaitAbove, class Publish, class Buffer>
[[gnu::always_inline]] inline void ditherQuad(const DitherRows& rows, NearestSearch& search,
                                              int32_t y, Buffer buffer, uint8_t* directRows,
                                              int32_t ready, WaitAbove waitAbove, Publish publish) {
    const int32_t width = rows.image.width;
    auto none = [](int32_t) {};
    auto unused = [](int32_t) { return 0; };
    RowDither<Value, WaitAbove, decltype(none), true> r0(rows, search, y, buffer(y), buffer(y + 1),
                                                         directRows, ready, waitAbove, none);
    RowDither<Value, decltype(unused), decltype(none), true> r1(
        rows, search, y + 1, buffer(y + 1), buffer(y + 2), directRowOf(directRows, width, 1), width,
        unused, none);
    RowDither<Value, decltype(unused), decltype(none), true> r2(
        rows, search, y + 2, buffer(y + 2), buffer(y + 3), directRowOf(directRows, width, 2), width,
        unused, none);
    RowDither<Value, decltype(unused), Publish, true> r3(
        rows, search, y + 3, buffer(y + 3), buffer(y + 4), directRowOf(directRows, width, 3), width,
        unused, publish);
    // Row k is at x - k PairLag; it finishes right after its last pixel, before the row below
    // reaches the value that finishing writes.
    auto tick = [width](auto& row, int32_t at) __attribute__((always_inline)) {
        if (at >= 0 && at < width)
            row.step(at);
        else if (at == width)
            row.finish();
    };
    constexpr int32_t Spread = 3 * PairLag;
    const int32_t start = std::min(Spread, width);
    int32_t x = 0;
    for (; x < start; ++x) {
        tick(r0, x);
        tick(r1, x - PairLag);
        tick(r2, x - 2 * PairLag);
        tick(r3, x - Spread);
    }
    for (; x < width; ++x) {
        r0.step(x);
        r1.step(x - PairLag);
        r2.step(x - 2 * PairLag);
        r3.step(x - Spread);
    }
    for (; x <= width + Spread; ++x) {
        tick(r0, x);
        tick(r1, x - PairLag);
        tick(r2, x - 2 * PairLag);
        tick(r3, x - Spread);
    }
}

// A worker's band: rows y .. y + taken - 1 (one to four) of a dither, the first waiting on
// the row above as a lone row would, the last publishing its errors; buffer(i) is row i's
// errors from above. Four plain rows of 32-bit errors go together; anything else in pairs.
// Everything down to the search's cell lookup is inlined into it, so that each vector
// level's version (ditherRows below) is compiled whole for its level.
template <class Value, class WaitAbove, class Publish, class Buffer>
[[gnu::always_inline]] inline void ditherRowsBody(const DitherRows& rows, NearestSearch& search,
                                                  int32_t y, int32_t taken, Buffer buffer,
                                                  uint8_t* directRows, int32_t ready,
                                                  WaitAbove waitAbove, Publish publish) {
    const auto plainRow = [&](int32_t row) {
        return row % rows.cellHeight != 0 && row != rows.image.height - 1;
    };
    const bool plainRows = !rows.protectNow && rows.cellWidth >= rows.image.width;
    auto pair = [&](int32_t top, bool second, auto wait, int32_t known, auto tell)
        __attribute__((always_inline)) {
        uint8_t* direct = directRowOf(directRows, rows.image.width, top - y);
        if (plainRows && plainRow(top) && (!second || plainRow(top + 1))) {
            ditherPair<true>(rows, search, top, second, buffer(top), buffer(top + 1),
                             buffer(top + 2), direct, known, wait, tell);
        } else {
            ditherPair<false>(rows, search, top, second, buffer(top), buffer(top + 1),
                              buffer(top + 2), direct, known, wait, tell);
        }
    };
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Value, int32_t>) {
        if (taken == 4 && plainRows && plainRow(y) && plainRow(y + 1) && plainRow(y + 2) &&
            plainRow(y + 3)) {
            ditherQuad<Value>(rows, search, y, buffer, directRows, ready, waitAbove, publish);
            return;
        }
    }
#endif
    auto unused = [](int32_t) { return 0; };
    auto none = [](int32_t) {};
    // Rows of one worker follow each other: the later pair takes the earlier's errors
    // whole, so only the band's first row waits and only its last publishes.
    if (taken <= 2) {
        pair(y, taken == 2, waitAbove, ready, publish);
    } else {
        pair(y, true, waitAbove, ready, none);
        pair(y + 2, taken == 4, unused, rows.image.width, publish);
    }
}

// The band for either vector level, chosen by the caller once for the whole dither. The
// per-pixel chain (carry, target, cell, the four-candidate compare, the entry's colour, the
// errors) is what a dither spends its time on, and with AVX2 the compiler has one
// instruction for what SSE2 takes several (minimum, widening, three-operand forms).
#if defined(__x86_64__) || defined(__i386__)
template <class Value, class WaitAbove, class Publish, class Buffer>
[[gnu::target("avx2")]] void ditherRowsAvx2(const DitherRows& rows, NearestSearch& search,
                                            int32_t y, int32_t taken, Buffer buffer,
                                            uint8_t* directRows, int32_t ready, WaitAbove waitAbove,
                                            Publish publish) {
    ditherRowsBody<Value>(rows, search, y, taken, buffer, directRows, ready, waitAbove, publish);
}
#endif
template <class Value, class WaitAbove, class Publish, class Buffer>
void ditherRowsPlain(const DitherRows& rows, NearestSearch& search, int32_t y, int32_t taken,
                     Buffer buffer, uint8_t* directRows, int32_t ready, WaitAbove waitAbove,
                     Publish publish) {
    ditherRowsBody<Value>(rows, search, y, taken, buffer, directRows, ready, waitAbove, publish);
}
template <class Value, class WaitAbove, class Publish, class Buffer>
void ditherRows(VectorLevel level, const DitherRows& rows, NearestSearch& search, int32_t y,
                int32_t taken, Buffer buffer, uint8_t* directRows, int32_t ready,
                WaitAbove waitAbove, Publish publish) {
#if defined(__x86_64__) || defined(__i386__)
    if (level == VectorLevel::Avx2) {
        ditherRowsAvx2<Value>(rows, search, y, taken, buffer, directRows, ready, waitAbove,
                              publish);
        return;
    }
#endif
    ditherRowsPlain<Value>(rows, search, y, taken, buffer, directRows, ready, waitAbove, publish);
}

// Thrown inside a waiting row when another worker failed, so no row waits for ever on a row
// that will not come.
struct Abandoned {};

// Floyd-Steinberg in fixed point with 4 fractional bits, with errors of type Value. With a
// palette that cannot come near the image (one black entry, a white image) errors grow with
// every row and would overflow 32 bits in tall images, so those are dithered in 64 bits;
// wherever 32 bits suffice the arithmetic and so the result are the same.
template <class Value>
ProcessOutcome dither(const PaletteDocument& document, const Image& image, RemapResult& result,
                      const RemapSettings& settings, const RemapHooks& hooks, int32_t threads) {
    const int32_t width = image.width;
    const int32_t height = image.height;
    using Row = RowDither<Value, int32_t (*)(int32_t), void (*)(int32_t)>;
    const size_t rowValues = static_cast<size_t>(width) * Row::ValuesPerPixel;
    // An indexed image's row as blue, green, red bytes.
    const size_t pixelBytes = static_cast<size_t>(width) * 3;
    // The ring of error buffers, used in turn: row y reads buffer y mod ring and fills the
    // next. On one thread Band + 1, as many as the longest band reads and fills; on several,
    // more, so that rows far apart share none and no cache line is written by one core while
    // another reads it. Too little memory for the larger ring only means one thread.
    constexpr int32_t Ring = 17;
    std::vector<Value> errors;
    std::vector<uint8_t> directRows;
    int32_t ring = threads > 1 ? Ring : Band + 1;
    for (;;) {
        try {
            errors.assign(rowValues * static_cast<size_t>(ring), 0);
            // An indexed image is dithered from its colours a band of rows at a time (each
            // worker its own), which gives the same targets as a converted copy of the whole
            // image without its memory.
            if (image.indexed())
                directRows.assign(
                    Band * pixelBytes * static_cast<size_t>(ring == Ring ? threads : 1), 0);
            break;
        } catch (const std::bad_alloc&) {
            if (ring != Ring) return ProcessOutcome::OutOfMemory;
            ring = Band + 1;
            threads = 1;
        }
    }
    std::unique_ptr<SourceColors> sourceColors;
    if (image.indexed()) sourceColors = std::make_unique<SourceColors>(*image.palette);

    // The entry colours as the document has them; it can only change in the progress step,
    // after which they are read again.
    EntryColors entries;
    entries.read(document);
    // Protection of an entry the 8-bit result cannot hold, or that is not a candidate, is off.
    const bool protect = settings.protectColor && settings.protectIndex >= 0 &&
                         settings.protectIndex < colorCount(document);
    DitherRows rows{image, sourceColors.get(), result, entries};
    rows.protectIndex = protect ? settings.protectIndex : 0;
    if (protect) rows.protectedColor = document.color(rows.protectIndex);
    rows.cellWidth = settings.protectGrid && settings.cellWidth >= 1 ? settings.cellWidth : width;
    rows.cellHeight =
        settings.protectGrid && settings.cellHeight >= 1 ? settings.cellHeight : height;
    auto buffer = [&](int32_t y) {
        return errors.data() + rowValues * static_cast<size_t>(y % ring);
    };

    // The rows go in bands (bandFor: pairs, or fours on three threads and more). With a
    // progress step on several threads the workers take the bands as they ask for them, while
    // the steps run on this thread beside them (RowSchedule); otherwise the bands go to the
    // workers in turn, in batches between two steps, since the document may change in one.
    // On several threads the bands run as a wavefront: the first
    // row of a band takes value x of the errors from above once the row above has made it
    // final, which it does when it has passed pixel x + 1, and waits to be WavefrontLead
    // behind it. So every row stays behind the row above, and a buffer is only written again
    // (by the row `ring` - 1 further down) where the row reading it has passed. Beside the
    // steps, worker 0 of the pool is this thread, which runs the steps.
    std::unique_ptr<WorkerPool> pool;
    bool beside = threads > 1 && hooks.progress;
    if (threads > 1) pool = std::make_unique<WorkerPool>(beside ? threads + 1 : threads);
    if (beside && pool->size() < 2) {
        pool.reset();
        beside = false;
    }
    const int32_t workers = pool ? pool->size() - (beside ? 1 : 0) : 1;
    // One search for all workers: each cell is built once, by the first that needs it.
    NearestSearch search(document,
                         pool ? NearestSearch::Prefault::All : NearestSearch::Prefault::None,
                         settings.distance);
    // finalCount[i].n: which row last wrote buffer i and how many of its values that row has
    // made final, as (row + 1) * 2^32 + values, so that the rows taking turns with a buffer
    // only ever raise it. Each on its own cache line, so that a row polling its neighbour's
    // does not slow others.
    struct alignas(64) BufferProgress {
        RisingCount n;
    };
    auto progressOf = [](int32_t row, int32_t final) {
        return (static_cast<int64_t>(row) + 1) * (int64_t(1) << 32) + final;
    };
    std::array<BufferProgress, Ring> finalCount{};
    std::atomic<bool> failed{false};
    int32_t first = 0, last = 0;
    const VectorLevel level = ditherVectorLevel();
    // Rows y .. y + taken - 1, a band, by the worker that has `directRow` for its own.
    auto band = [&](uint8_t* directRow, int32_t y, int32_t taken) {
        if (workers == 1) {
            ditherRows<Value>(
                level, rows, search, y, taken, buffer, directRow, width, [](int32_t) { return 0; },
                [](int32_t) {});
            if (hooks.rowsDone) hooks.rowsDone(y, taken);
            return;
        }
        RisingCount& above = finalCount[y % ring].n;
        const int32_t writer = y + taken - 1;
        RisingCount& mine = finalCount[(writer + 1) % ring].n;
        auto waitAbove = [&](int32_t x) {
            const int64_t wanted = progressOf(
                y - 1, static_cast<int32_t>(std::min<int64_t>(int64_t(x) + WavefrontLead, width)));
            const int64_t n =
                above.waitFor(wanted, [&] { return failed.load(std::memory_order_relaxed); });
            if (n < wanted) throw Abandoned{};
            // A later row's progress means the row above is done.
            return n >= progressOf(y, 0) ? width : static_cast<int32_t>(n & 0xFFFFFFFF);
        };
        auto publish = [&](int32_t n) { mine.raise(progressOf(writer, n)); };
        ditherRows<Value>(level, rows, search, y, taken, buffer, directRow, 0, waitAbove, publish);
        if (hooks.rowsDone) hooks.rowsDone(y, taken);
    };
    auto directRowOfWorker = [&](int32_t worker) {
        return directRows.empty() ? nullptr : directRows.data() + Band * pixelBytes * worker;
    };
    auto failing = [&] {
        failed.store(true, std::memory_order_seq_cst);
        // Rows asleep on this worker's rows would wait for ever.
        for (BufferProgress& c : finalCount) c.n.wakeAll();
    };
    const int32_t bandRows = bandFor(workers);
    // The errors for the first row.
    finalCount[0].n.reset(progressOf(-1, width));
    rows.protectNow = protect;
    // After a progress step, with no row running. A step may also have deleted entries, the
    // protected one among them.
    auto reread = [&] {
        search.refresh(document);
        entries.read(document);
        rows.protectNow = protect && rows.protectIndex < colorCount(document);
    };
    if (beside) {
        RowSchedule schedule(height);
        const bool finished = runBesideSteps(
            *pool, schedule, hooks,
            [&](int32_t worker) {
                try {
                    uint8_t* directRow = directRowOfWorker(worker);
                    for (RowSchedule::Rows r; (r = schedule.claim(bandRows)).count != 0;) {
                        band(directRow, r.first, r.count);
                        schedule.finish(r);
                    }
                } catch (const std::bad_alloc&) {
                    failing();
                    schedule.fail();
                } catch (const Abandoned&) {
                }
            },
            [&] { return !search.sameColors(document); }, reread);
        return finished ? ProcessOutcome::Finished : ProcessOutcome::Stopped;
    }

    // Otherwise the bands go to the workers in turn, in batches between two progress steps.
    const std::function<void(int32_t)> job = [&](int32_t worker) {
        try {
            uint8_t* directRow = directRowOfWorker(worker);
            for (int32_t y = first + bandRows * worker; y <= last; y += bandRows * workers)
                band(directRow, y, std::min(bandRows, last - y + 1));
        } catch (const std::bad_alloc&) {
            failing();
        } catch (const Abandoned&) {
        }
    };
    for (; first < height; first = last + 1) {
        last = hooks.progress ? batchEnd(first, height) : height - 1;
        if (pool) {
            pool->run(job);
        } else {
            job(0);
        }
        if (failed.load(std::memory_order_relaxed)) throw std::bad_alloc();
        if (!progressStep(last, hooks)) return ProcessOutcome::Stopped;
        reread();
    }
    return ProcessOutcome::Finished;
}

std::atomic<bool> plainDither{false};

}  // namespace

VectorLevel ditherVectorLevel() {
    return plainDither.load(std::memory_order_relaxed) ? VectorLevel::Plain : vectorLevel();
}

void forcePlainDither(bool plain) {
    plainDither.store(plain, std::memory_order_relaxed);
}

ProcessOutcome ditherImage(const PaletteDocument& document, const Image& image, RemapResult& result,
                           const RemapSettings& settings, const RemapHooks& hooks,
                           int32_t threads) {
#if defined(__SSE2__)
    if (image.height <= NarrowRows)
        return dither<int32_t>(document, image, result, settings, hooks, threads);
#endif
    return dither<int64_t>(document, image, result, settings, hooks, threads);
}

}  // namespace tintwell
