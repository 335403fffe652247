// Floyd-Steinberg over a whole image or a stream of rows (ditherStream): how rows are grouped,
// which worker takes them, and how workers hand rows to each other. The opening comment of
// Remap.cpp maps the layers; the pixels of one row are computed in DitherRow.h.
//
// Reading from the bottom up: DitherRun prepares a dither and gives its bands to the
// workers (for a stream, as its rows are read: DitherRun::stream), WorkingRows holds the ring of
// error buffers, and Wavefront is the hand-over between threads (waitAbove and publish); ditherRows
// picks the shape of a worker's band; ditherQuad and ditherPair interleave its rows.

#include "remap/Dither.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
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
// Measured, fours gain where threads hand rows to each other (on two, a tenth of the time:
// half as many rows wait on the other core and take their errors from it); on one the extra
// state they keep costs about what they save.
constexpr int32_t Band = 4;
inline int32_t bandFor(int32_t workers) {
    return workers > 1 ? Band : 2;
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
    const int32_t width = rows.width;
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
    const int32_t width = rows.width;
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
        return row % rows.cellHeight != 0 && row != rows.height - 1;
    };
    const bool plainRows = !rows.protectNow && rows.cellWidth >= rows.width;
    auto pair = [&](int32_t top, bool second, auto wait, int32_t known, auto tell)
        __attribute__((always_inline)) {
        uint8_t* direct = directRowOf(directRows, rows.width, top - y);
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
        pair(y + 2, taken == 4, unused, rows.width, publish);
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

// The dither's working memory, made before any row starts: the ring of error buffers, used
// in turn (row y reads buffer y mod ring and fills the next), and for an indexed image each
// worker's band of rows as blue, green, red bytes, which gives the same targets as a
// converted copy of the whole image without its memory.
template <class Value>
class WorkingRows {
  public:
    // On one thread the ring has Band + 1 buffers, as many as the longest band reads and
    // fills; on several, Ring, so that rows far apart share none and no cache line is written
    // by one core while another reads it.
    static constexpr int32_t Ring = 17;

    // For `threads` workers; too little memory for the larger ring only means one thread,
    // and `threads` says so. False when there is not enough even for that.
    bool make(int32_t width, bool indexed, int32_t& threads) {
        using Row = RowDither<Value, int32_t (*)(int32_t), void (*)(int32_t)>;
        rowValues_ = static_cast<size_t>(width) * Row::ValuesPerPixel;
        bandBytes_ = Band * static_cast<size_t>(width) * 3;
        ring_ = threads > 1 ? Ring : Band + 1;
        for (;;) {
            try {
                errors_.assign(rowValues_ * static_cast<size_t>(ring_), 0);
                if (indexed)
                    directRows_.assign(
                        bandBytes_ * static_cast<size_t>(ring_ == Ring ? threads : 1), 0);
                return true;
            } catch (const std::bad_alloc&) {
                if (ring_ != Ring) return false;
                ring_ = Band + 1;
                threads = 1;
            }
        }
    }

    int32_t ring() const { return ring_; }
    Value* buffer(int32_t y) {
        return errors_.data() + rowValues_ * static_cast<size_t>(y % ring_);
    }
    // Worker w's band of converted rows; none for a direct image, whose rows are read in place.
    uint8_t* directRowsOf(int32_t worker) {
        return directRows_.empty() ? nullptr : directRows_.data() + bandBytes_ * worker;
    }

  private:
    size_t rowValues_ = 0;
    size_t bandBytes_ = 0;
    int32_t ring_ = Band + 1;
    std::vector<Value> errors_;
    std::vector<uint8_t> directRows_;
};

// How the bands of several workers hand errors down. The first row of a band takes value x
// of the errors from above once the row above has made it final, which it does when it has
// passed pixel x + 1, and waits to be WavefrontLead behind it. So every row stays behind the
// row above, and a buffer is only written again (by the row `ring` - 1 further down) where
// the row reading it has passed. No row waits on a row that will not come: the bands are
// started from the top, and a band once started is always finished.
class Wavefront {
  public:
    explicit Wavefront(int32_t width) : width_(width) {
        // The errors for the first row.
        finalCount_[0].n.reset(progressOf(-1, width));
    }
    Wavefront(const Wavefront&) = delete;
    Wavefront& operator=(const Wavefront&) = delete;

    // The first row of a band at y, reading buffer y mod ring: waits until value x is final
    // and returns how many are.
    auto waiterAbove(int32_t y, int32_t ring) {
        RisingCount& above = finalCount_[y % ring].n;
        const int32_t width = width_;
        return [&above, y, width](int32_t x) {
            const int64_t wanted = progressOf(
                y - 1, static_cast<int32_t>(std::min<int64_t>(int64_t(x) + WavefrontLead, width)));
            const int64_t n = above.waitFor(wanted, [] { return false; });
            // A later row's progress means the row above is done.
            return n >= progressOf(y, 0) ? width : static_cast<int32_t>(n & 0xFFFFFFFF);
        };
    }
    // The last row of a band, `writer`, which fills buffer writer + 1 mod ring: tells the row
    // below that its first n values are final.
    auto publisher(int32_t writer, int32_t ring) {
        RisingCount& mine = finalCount_[(writer + 1) % ring].n;
        return [&mine, writer](int32_t n) { mine.raise(progressOf(writer, n)); };
    }

  private:
    // Which row last wrote a buffer and how many of its values that row has made final, as
    // (row + 1) * 2^32 + values, so that the rows taking turns with a buffer only ever raise
    // it.
    static int64_t progressOf(int32_t row, int32_t final) {
        return (static_cast<int64_t>(row) + 1) * (int64_t(1) << 32) + final;
    }
    // Each on its own cache line, so that a row polling its neighbour's does not slow others.
    struct alignas(64) BufferProgress {
        RisingCount n;
    };
    const int32_t width_;
    std::array<BufferProgress, WorkingRows<int32_t>::Ring> finalCount_{};
};

// Floyd-Steinberg in fixed point with 4 fractional bits, with errors of type Value. With a
// palette that cannot come near the image (one black entry, a white image) errors grow with
// every row and would overflow 32 bits in tall images, so those are dithered in 64 bits;
// wherever 32 bits suffice the arithmetic and so the result are the same.
//
// The steps: prepare (working memory, the search, the pool), then the rows, either in turn
// (inTurn) or beside the progress steps (beside), or as a stream (stream), each band by
// band(). Nothing a row does can fail, so a worker never has to give up on a row; running out
// of memory can only happen while preparing or while re-reading the colours after a step, on
// the calling thread, and comes back as the outcome.
template <class Value>
class DitherRun {
  public:
    // `rows` says where the image's and the result's rows are; `palette` is an indexed
    // image's colours.
    DitherRun(const PaletteDocument& document, const DitherRows& rows, const Palette* palette,
              const RemapSettings& settings, const RemapHooks& hooks, VectorLevel level)
        : document_(document),
          palette_(palette),
          settings_(settings),
          hooks_(hooks),
          level_(level),
          report_(hooks),
          rows_(rows),
          wavefront_(rows.width) {
        rows_.entries = &entries_;
    }

    ProcessOutcome run(int32_t threads) {
        if (!prepare(threads)) return ProcessOutcome::OutOfMemory;
        const ProcessOutcome outcome = beside_ ? beside() : inTurn();
        return outcome == ProcessOutcome::Finished && report_.failed() ? ProcessOutcome::OutOfMemory
                                                                       : outcome;
    }

    // The rows read from `source` a stretch at a time into `in`, the ring `rows` holds, `slots`
    // stretches of `stretch` rows (a whole number of bands, so that no band spans two), and
    // handed to `sink` a stretch at a time once all its rows are dithered; `steps` has the
    // progress step. Worker 0, the calling thread, does all the reading and handing on between
    // bands of its own, so the source and the sink see one thread and the other workers never
    // wait on a band that reading holds up: the bands are taken from the top by whichever
    // worker asks next. A stretch's slot is read again only once its rows have gone to the
    // sink, and a band is only taken once its rows are read, so every band once taken can be
    // finished: stopping only stops the taking.
    Result<ProcessOutcome> stream(int32_t threads, const RowSource& source, const RowSink& sink,
                                  const RemapHooks& steps, uint8_t* in, int32_t stretch,
                                  int32_t slots) {
        if (!prepare(threads)) return ProcessOutcome::OutOfMemory;
        const int32_t height = rows_.height;
        const int32_t stretches = (height + stretch - 1) / stretch;
        const size_t inRow = static_cast<size_t>(rows_.width) * (palette_ ? 1 : 3);
        const auto rowsOf = [&](int32_t k) { return std::min(stretch, height - k * stretch); };
        const auto slotOf = [&](int32_t k) { return static_cast<size_t>(k % slots * stretch); };

        std::mutex lock;
        std::condition_variable readable;  // workers: rows were read, or the stream ends
        std::condition_variable finished;  // worker 0: a stretch's rows are all dithered
        // Under lock: the rows read and the rows taken, from the top; each slot's rows done;
        // whether the stream ends.
        int32_t readRows = 0, taken = 0;
        std::vector<int32_t> done(static_cast<size_t>(slots), 0);
        bool ending = false;
        // Rows y .. y + count - 1 of the band just taken, once dithered.
        const auto dither = [&](std::unique_lock<std::mutex>& held, uint8_t* directRows) {
            const int32_t y = taken, count = std::min(bandRows_, height - y);
            taken += count;
            held.unlock();
            band(directRows, y, count);
            held.lock();
            int32_t& n = done[static_cast<size_t>(y / stretch % slots)];
            n += count;
            if (n == rowsOf(y / stretch)) finished.notify_one();
        };
        // Worker 0's turn, with the lock held on entry and on return; only it moves `read` and
        // `handed`.
        int32_t read = 0, handed = 0;
        const auto lead = [&](std::unique_lock<std::mutex>& held) -> Result<ProcessOutcome> {
            uint8_t* directRows = working_.directRowsOf(0);
            for (;;) {
                if (done[static_cast<size_t>(handed % slots)] == rowsOf(handed)) {
                    held.unlock();
                    const int32_t first = handed * stretch, count = rowsOf(handed);
                    const auto wrote =
                        sink(first, count, rows_.out + slotOf(handed) * rows_.stride, rows_.stride);
                    const bool going = wrote && stepsAfter(steps, first, count);
                    held.lock();
                    if (!wrote) return wrote.failure();
                    if (!going) return ProcessOutcome::Stopped;
                    done[static_cast<size_t>(handed % slots)] = 0;
                    if (++handed == stretches) return ProcessOutcome::Finished;
                } else if (read < stretches && read - handed < slots) {
                    held.unlock();
                    const auto got =
                        source.read(read * stretch, rowsOf(read), in + slotOf(read) * inRow);
                    held.lock();
                    if (!got) return got.failure();
                    readRows += rowsOf(read++);
                    readable.notify_all();
                } else if (taken < readRows) {
                    dither(held, directRows);
                } else {
                    finished.wait(held);
                }
            }
        };
        std::optional<Result<ProcessOutcome>> outcome;
        const std::function<void(int32_t)> job = [&](int32_t worker) {
            std::unique_lock<std::mutex> held(lock);
            if (worker != 0) {
                uint8_t* directRows = working_.directRowsOf(worker);
                for (;;) {
                    readable.wait(held, [&] { return ending || taken < readRows; });
                    if (ending) return;
                    dither(held, directRows);
                }
            }
            try {
                outcome = lead(held);
            } catch (const std::bad_alloc&) {
                // From the source or the sink; the lock is held again by then.
                if (!held.owns_lock()) held.lock();
                outcome = ProcessOutcome::OutOfMemory;
            }
            ending = true;
            readable.notify_all();
        };
        if (pool_) {
            pool_->run(job);
        } else {
            job(0);
        }
        return *outcome;
    }

  private:
    bool prepare(int32_t threads) {
        if (!working_.make(rows_.width, palette_ != nullptr, threads)) return false;
        try {
            if (palette_) sourceColors_ = std::make_unique<SourceColors>(*palette_);
            // With a progress step on several threads the workers take the bands as they ask
            // for them while the steps run on this thread beside them, as worker 0 of the
            // pool; otherwise the bands go to the workers in turn.
            beside_ = threads > 1 && hooks_.progress;
            if (threads > 1) pool_ = std::make_unique<WorkerPool>(beside_ ? threads + 1 : threads);
            if (beside_ && pool_->size() < 2) {
                pool_.reset();
                beside_ = false;
            }
            // One search for all workers: each cell is built once, by the first that needs it.
            search_.emplace(document_,
                            pool_ ? NearestSearch::Prefault::All : NearestSearch::Prefault::None,
                            settings_.distance);
        } catch (const std::bad_alloc&) {
            return false;
        }
        workers_ = pool_ ? pool_->size() - (beside_ ? 1 : 0) : 1;
        bandRows_ = bandFor(workers_);

        // The entry colours as the document has them; it can only change in the progress
        // step, after which they are read again. Protection of an entry the 8-bit result
        // cannot hold, or that is not a candidate, is off.
        entries_.read(document_);
        protect_ = settings_.protectColor && settings_.protectIndex >= 0 &&
                   settings_.protectIndex < colorCount(document_);
        rows_.colors = sourceColors_.get();
        rows_.protectIndex = protect_ ? settings_.protectIndex : 0;
        if (protect_) rows_.protectedColor = document_.color(rows_.protectIndex);
        const bool grid = settings_.protectGrid;
        rows_.cellWidth = grid && settings_.cellWidth >= 1 ? settings_.cellWidth : rows_.width;
        rows_.cellHeight = grid && settings_.cellHeight >= 1 ? settings_.cellHeight : rows_.height;
        rows_.protectNow = protect_;
        return true;
    }

    // After a progress step, with no row running. A step may also have deleted entries, the
    // protected one among them. Throws bad_alloc when the search cannot be made again.
    void reread() {
        search_->refresh(document_);
        entries_.read(document_);
        rows_.protectNow = protect_ && rows_.protectIndex < colorCount(document_);
    }

    // Rows y .. y + taken - 1, a band, by the worker that has `directRows` for its own.
    void band(uint8_t* directRows, int32_t y, int32_t taken) {
        auto buffer = [this](int32_t row) { return working_.buffer(row); };
        if (workers_ == 1) {
            ditherRows<Value>(
                level_, rows_, *search_, y, taken, buffer, directRows, rows_.width,
                [](int32_t) { return 0; }, [](int32_t) {});
        } else {
            ditherRows<Value>(level_, rows_, *search_, y, taken, buffer, directRows, 0,
                              wavefront_.waiterAbove(y, working_.ring()),
                              wavefront_.publisher(y + taken - 1, working_.ring()));
        }
        report_.done(y, taken);
    }

    // The bands go to the workers in turn, in batches between two progress steps, since the
    // document may change in one.
    ProcessOutcome inTurn() {
        const int32_t height = rows_.height;
        int32_t first = 0, last = 0;
        const std::function<void(int32_t)> job = [&](int32_t worker) {
            uint8_t* directRows = working_.directRowsOf(worker);
            for (int32_t y = first + bandRows_ * worker; y <= last; y += bandRows_ * workers_)
                band(directRows, y, std::min(bandRows_, last - y + 1));
        };
        for (; first < height; first = last + 1) {
            last = hooks_.progress ? batchEnd(first, height) : height - 1;
            if (pool_) {
                pool_->run(job);
            } else {
                job(0);
            }
            if (!progressStep(last, hooks_)) return ProcessOutcome::Stopped;
            try {
                reread();
            } catch (const std::bad_alloc&) {
                return ProcessOutcome::OutOfMemory;
            }
        }
        return ProcessOutcome::Finished;
    }

    // The workers take the bands from the top as they ask for them (RowSchedule).
    ProcessOutcome beside() {
        RowSchedule schedule(rows_.height);
        return runBesideSteps(
            *pool_, schedule, hooks_,
            [&](int32_t worker) {
                uint8_t* directRows = working_.directRowsOf(worker);
                for (RowSchedule::Rows r; (r = schedule.claim(bandRows_)).count != 0;) {
                    band(directRows, r.first, r.count);
                    schedule.finish(r);
                    if (report_.failed()) schedule.fail();
                }
            },
            [&] { return !search_->sameColors(document_); }, [&] { reread(); });
    }

    const PaletteDocument& document_;
    const Palette* palette_;
    const RemapSettings& settings_;
    const RemapHooks& hooks_;
    const VectorLevel level_;
    RowsReport report_;
    WorkingRows<Value> working_;
    std::unique_ptr<SourceColors> sourceColors_;
    EntryColors entries_;
    DitherRows rows_;
    bool protect_ = false;
    std::unique_ptr<WorkerPool> pool_;
    bool beside_ = false;
    int32_t workers_ = 1;
    int32_t bandRows_ = 2;
    std::optional<NearestSearch> search_;
    Wavefront wavefront_;
};

// Stretches of rows a streamed dither holds: one going to the sink, one being dithered and
// the rest read ahead.
constexpr int32_t StreamSlots = 4;

}  // namespace

ProcessOutcome ditherImage(const PaletteDocument& document, const Image& image, RemapResult& result,
                           const RemapSettings& settings, const RemapHooks& hooks, int32_t threads,
                           const DitherRowsChoice& choice) {
    DitherRows rows;
    rows.width = image.width;
    rows.height = image.height;
    rows.in = image.pixels.data();
    rows.out = result.pixels.data();
    rows.stride = static_cast<size_t>(result.stride);
    rows.held = image.height;
    const Palette* palette = image.palette.get();
#if defined(__SSE2__)
    if (!choice.wide && image.height <= NarrowRows)
        return DitherRun<int32_t>(document, rows, palette, settings, hooks, choice.level)
            .run(threads);
#endif
    return DitherRun<int64_t>(document, rows, palette, settings, hooks, choice.level).run(threads);
}

Result<ProcessOutcome> ditherStream(const PaletteDocument& document, const RowSource& source,
                                    const RowSink& sink, const RemapSettings& settings,
                                    const RemapHooks& hooks, int32_t threads) {
    const int32_t width = source.width, height = source.height;
    if (width < 1 || height < 1) return ProcessOutcome::NoImage;
    const size_t inRow = static_cast<size_t>(width) * (source.palette ? 1 : 3);
    const int32_t stretch = static_cast<int32_t>(
        std::clamp<size_t>(StreamStretchBytes / inRow / Band * Band, Band,
                           (static_cast<size_t>(height) + Band - 1) / Band * Band));
    const int32_t slots = std::min(StreamSlots, (height + stretch - 1) / stretch);
    DitherRows rows;
    rows.width = width;
    rows.height = height;
    rows.stride = (static_cast<size_t>(width) + 3) & ~size_t(3);
    rows.held = stretch * slots;
    std::vector<uint8_t> in, out;
    try {
        in.assign(inRow * static_cast<size_t>(rows.held), 0);
        out.assign(rows.stride * static_cast<size_t>(rows.held), 0);
    } catch (const std::bad_alloc&) {
        return ProcessOutcome::OutOfMemory;
    }
    rows.in = in.data();
    rows.out = out.data();
    // The stream's progress steps and hand-over are its own; the run has no hooks.
    const RemapHooks none;
    const VectorLevel level = vectorLevel();
#if defined(__SSE2__)
    if (height <= NarrowRows)
        return DitherRun<int32_t>(document, rows, source.palette, settings, none, level)
            .stream(threads, source, sink, hooks, in.data(), stretch, slots);
#endif
    return DitherRun<int64_t>(document, rows, source.palette, settings, none, level)
        .stream(threads, source, sink, hooks, in.data(), stretch, slots);
}

}  // namespace tintwell
