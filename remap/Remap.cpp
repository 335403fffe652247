#include "remap/Remap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

#include "io/ByteOrder.h"
#include "io/LargeBuffer.h"
#include "remap/Waiting.h"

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
    // Blue, green, red and 0 of each entry, as the 32-bit lanes of a narrow dither hold them.
    alignas(16) std::array<std::array<int32_t, 4>, 256> lanes{};
    void read(const PaletteDocument& document) {
        const int32_t n = colorCount(document);
        for (int32_t i = 0; i < n; ++i)
            lanes[i] = {document.blue(i), document.green(i), document.red(i), 0};
    }
};

bool prepareResult(const Image& image, RemapResult& result, const RemapHooks& hooks) {
    if (!result.empty() && result.width == image.width && result.height == image.height)
        return true;
    result.clear();
    const int32_t stride = (image.width + 3) & ~3;
    try {
        assignLarge<uint8_t>(result.pixels,
                             static_cast<size_t>(stride) * static_cast<size_t>(image.height), 0);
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
        table[i] =
            static_cast<uint8_t>(search.find(colors.red[i], colors.green[i], colors.blue[i]));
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

}  // namespace

int32_t availableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n >= 1) return n;
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n >= 1 ? static_cast<int32_t>(n) : 1;
}

namespace {

// Processors that no other work is using, by the number of threads the system has ready to
// run now and over the last minute (Linux); elsewhere all of them. Threads beyond these
// would share processors with other programs, and a dither thread that loses its processor
// holds up every row below its own, so a machine that has just been busy counts as busy.
int32_t idleCores(int32_t available) {
#if defined(__linux__)
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        double lastMinute = 0, averages[2];
        int running = 0, total = 0;
        const bool read = std::fscanf(f, "%lf %lf %lf %d/%d", &lastMinute, &averages[0],
                                      &averages[1], &running, &total) == 5;
        std::fclose(f);
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        if (read && online >= 1 && running >= 1) {
            // The thread reading this is one of those running now.
            const double busy = std::max<double>(running - 1, lastMinute);
            return std::clamp(static_cast<int32_t>(static_cast<double>(online) - busy), 1,
                              available);
        }
    }
#endif
    return available;
}

// Below this many pixels starting threads costs more than it saves.
constexpr int64_t ParallelPixels = 65536;

// The wavefront's rows wait on each other and the search's cells are built one at a time;
// measured, dither threads gain only on images of some millions of pixels.
constexpr int64_t ParallelDitherPixels = int64_t(1) << 22;

// A dither row waits until the row above is this far ahead, not just one pixel: reading
// errors from the very cache lines still being written makes both rows crawl.
constexpr int32_t WavefrontLead = 256;

int32_t threadsFor(const RemapSettings& settings, const Image& image, RemapMode mode) {
    int32_t n;
    if (settings.threads >= 1) {
        n = settings.threads;
    } else {
        const int64_t pixels =
            static_cast<int64_t>(image.width) * static_cast<int64_t>(image.height);
        if (pixels < (mode == Dither ? ParallelDitherPixels : ParallelPixels)) return 1;
        n = idleCores(availableCores());
        // Each dither worker trails the one above it by the lead, and every wait for it may
        // cost a hand-over between processors: a row must be some leads long to keep more
        // than one worker busy. So narrow images, however tall, are dithered on one thread.
        if (mode == Dither) n = std::min(n, image.width / (2 * WavefrontLead));
    }
    // Work is shared out by rows, so more threads than rows would only wait.
    return std::max(1, std::min({n, MaxRemapThreads, image.height}));
}

// Threads that run one job at a time, the caller's thread taking part as worker 0. A pool
// lives for one process() call; between jobs its threads sleep on the job counter.
class WorkerPool {
  public:
    explicit WorkerPool(int32_t count) {
        try {
            for (int32_t w = 1; w < count; ++w) threads_.emplace_back([this, w] { loop(w); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for still give the same result.
        }
    }
    ~WorkerPool() {
        stopping_ = true;
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int32_t size() const { return static_cast<int32_t>(threads_.size()) + 1; }

    // Runs job(worker) on every worker and returns once all have finished; what they wrote
    // is then visible to the caller. The job must not throw.
    void run(const std::function<void(int32_t)>& job) {
        job_ = &job;
        remaining_.store(static_cast<int32_t>(threads_.size()), std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_all();
        job(0);
        for (int32_t left; (left = remaining_.load(std::memory_order_acquire)) != 0;)
            remaining_.wait(left, std::memory_order_acquire);
    }

  private:
    void loop(int32_t worker) {
        uint32_t seen = 0;
        for (;;) {
            generation_.wait(seen, std::memory_order_acquire);
            seen = generation_.load(std::memory_order_acquire);
            if (stopping_) return;
            (*job_)(worker);
            if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    const std::function<void(int32_t)>* job_ = nullptr;
    // Written before the counter is raised and read after it is seen, so no lock is needed.
    bool stopping_ = false;
    Waitable<uint32_t> generation_{0};
    Waitable<int32_t> remaining_{0};
};

// The last row of the batch that starts at `first`: the next row after which the progress
// step runs (0, 16, 32, ...), or the image's last row.
int32_t batchEnd(int32_t first, int32_t height) {
    const int64_t end = (static_cast<int64_t>(first) + 15) / 16 * 16;
    return static_cast<int32_t>(std::min<int64_t>(end, height - 1));
}

void nearestRow(NearestSearch& search, const Image& image, RemapResult& result, int32_t y) {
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
}

bool nearestDirect(const PaletteDocument& document, const Image& image, RemapResult& result,
                   const RemapHooks& hooks, int32_t threads) {
    if (threads <= 1) {
        NearestSearch search(document);
        for (int32_t y = 0; y < image.height; ++y) {
            nearestRow(search, image, result, y);
            if (!progressStep(y, hooks)) return false;
            if (y % 16 == 0) search.refresh(document);
        }
        return true;
    }

    // The document changes only in the progress step, so the rows between two steps can be
    // matched in any order and by any thread with the same outcome. With no progress step
    // the whole image is one batch.
    // One search for all: each cell is built once, by the first worker that needs it.
    WorkerPool pool(threads);
    NearestSearch search(document, NearestSearch::Prefault::Fine);
    std::atomic<int32_t> nextRow{0};
    std::atomic<bool> failed{false};
    int32_t last = 0;
    const std::function<void(int32_t)> job = [&](int32_t) {
        try {
            for (int32_t y; (y = nextRow.fetch_add(1, std::memory_order_relaxed)) <= last;)
                nearestRow(search, image, result, y);
        } catch (const std::bad_alloc&) {
            failed.store(true, std::memory_order_relaxed);
        }
    };
    for (int32_t first = 0; first < image.height; first = last + 1) {
        last = hooks.progress ? batchEnd(first, image.height) : image.height - 1;
        if (first > 0) search.refresh(document);
        nextRow.store(first, std::memory_order_relaxed);
        pool.run(job);
        if (failed.load(std::memory_order_relaxed)) throw std::bad_alloc();
        if (!progressStep(last, hooks)) return false;
    }
    return true;
}

// What every row of a dither reads and nothing writes while rows are being dithered.
struct DitherRows {
    const Image& image;
    const SourceColors* colors;  // an indexed image's colours, else null
    RemapResult& result;
    const EntryColors& entries;
    bool protectNow = false;
    int32_t protectIndex = 0;
    Rgb protectedColor{};
    int32_t cellWidth = 1;
    int32_t cellHeight = 1;

    // Row y of the image as blue, green, red bytes: a direct image's own row, an indexed
    // image's colours put into `directRow`.
    const uint8_t* sourceRow(int32_t y, uint8_t* directRow) const {
        const size_t width = static_cast<size_t>(image.width);
        if (!colors) return image.pixels.data() + static_cast<size_t>(y) * 3 * width;
        const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) {
            directRow[3 * x] = colors->blue[in[x]];
            directRow[3 * x + 1] = colors->green[in[x]];
            directRow[3 * x + 2] = colors->red[in[x]];
        }
        return directRow;
    }
    uint8_t* resultRow(int32_t y) const {
        return result.pixels.data() + static_cast<size_t>(y) * result.stride;
    }
};

// One row of a dither, a pixel at a time: from the errors `current` that the row above left
// for it into the errors `next` for the row below (each three planes of width values).
// `ready` is how many values of `current` are known final; waitAbove(x) waits until value x
// is and returns the new count. publish(n) tells the row below that the first n values of
// `next` are final.
//
// A `Plain` row is one of the common kind, which the narrow row can run with less work: it
// takes errors from above, is not the last, has no protected colour and no grid across it.
template <class Value, class WaitAbove, class Publish, bool Plain = false>
class RowDither {
  public:
    static_assert(std::is_same_v<Value, int64_t>);
    static constexpr size_t ValuesPerPixel = 3;

    RowDither(const DitherRows& rows, NearestSearch& search, int32_t y, const int64_t* current,
              int64_t* next, uint8_t* directRow, int32_t ready, WaitAbove waitAbove,
              Publish publish)
        : search_(search),
          entries_(rows.entries),
          width_(rows.image.width),
          cellWidth_(rows.cellWidth),
          protectNow_(rows.protectNow),
          protectIndex_(rows.protectIndex),
          protectedColor_(rows.protectedColor),
          takesFromAbove_(y % rows.cellHeight != 0),
          last_(y == rows.image.height - 1),
          ready_(ready),
          waitAbove_(waitAbove),
          publish_(publish) {
        curR_ = current;
        curG_ = current + width_;
        curB_ = current + 2 * static_cast<size_t>(width_);
        nextR_ = next;
        nextG_ = next + width_;
        nextB_ = next + 2 * static_cast<size_t>(width_);
        source_ = rows.sourceRow(y, directRow);
        out_ = rows.resultRow(y);
    }

    // Pixel x; pixels come in order from 0.
    void step(int32_t x) {
        // Every row waits, even where it takes nothing from above (a grid's top row, a
        // protected pixel): staying behind the row above is what keeps buffers in turn safe.
        if (x >= ready_) ready_ = waitAbove_(x);
        const int32_t sb = source_[3 * x], sg = source_[3 * x + 1], sr = source_[3 * x + 2];
        int32_t index;
        if (protectNow_ && sr == protectedColor_.red && sg == protectedColor_.green &&
            sb == protectedColor_.blue) {
            index = protectIndex_;
            eR_ = eG_ = eB_ = 0;
        } else {
            if (cellX_ == 0) eR_ = eG_ = eB_ = 0;
            if (takesFromAbove_) {
                eR_ += curR_[x];
                eG_ += curG_[x];
                eB_ += curB_[x];
            }
            index = search_.find(sr + (eR_ >> 4), sg + (eG_ >> 4), sb + (eB_ >> 4));
        }
        out_[x] = static_cast<uint8_t>(index);

        const std::array<int32_t, 4>& entry = entries_.lanes[index];
        const int64_t errR = eR_ + 16 * (sr - entry[2]);
        const int64_t errG = eG_ + 16 * (sg - entry[1]);
        const int64_t errB = eB_ + 16 * (sb - entry[0]);
        eR_ = (7 * errR) >> 4;
        eG_ = (7 * errG) >> 4;
        eB_ = (7 * errB) >> 4;
        if (!last_) {
            // The row below gets 3/16 at x - 1, 5/16 at x and 1/16 at x + 1 of each error.
            // Its values are gathered here as they complete, so each is written once.
            // The diagonal shares stay inside the pixel's cell: without this the row
            // below would take error from the neighbouring cell and identical cells would
            // not dither alike. Without a grid the cell is the whole row and only the
            // image edges limit them.
            if (cellX_ != 0) {
                pendingR_ += (3 * errR) >> 4;
                pendingG_ += (3 * errG) >> 4;
                pendingB_ += (3 * errB) >> 4;
            }
            if (x > 0) {
                nextR_[x - 1] = pendingR_;
                nextG_[x - 1] = pendingG_;
                nextB_[x - 1] = pendingB_;
                // Values 0 .. x-1 are final now; telling the row below in steps of 64 keeps
                // it close behind without an atomic store for every pixel.
                if ((x & 63) == 0) publish_(x);
            }
            pendingR_ = aheadR_ + ((5 * errR) >> 4);
            pendingG_ = aheadG_ + ((5 * errG) >> 4);
            pendingB_ = aheadB_ + ((5 * errB) >> 4);
            const bool right = x < width_ - 1 && cellX_ != cellWidth_ - 1;
            aheadR_ = right ? errR >> 4 : 0;
            aheadG_ = right ? errG >> 4 : 0;
            aheadB_ = right ? errB >> 4 : 0;
        }
        // x modulo the cell width, counted rather than divided for every pixel.
        cellX_ = cellX_ + 1 == cellWidth_ ? 0 : cellX_ + 1;
    }

    // After the last pixel.
    void finish() {
        if (!last_) {
            nextR_[width_ - 1] = pendingR_;
            nextG_[width_ - 1] = pendingG_;
            nextB_[width_ - 1] = pendingB_;
        }
        publish_(width_);
    }

  private:
    NearestSearch& search_;
    const EntryColors& entries_;
    const int32_t width_;
    const int32_t cellWidth_;
    const bool protectNow_;
    const int32_t protectIndex_;
    const Rgb protectedColor_;
    const bool takesFromAbove_;
    const bool last_;
    int32_t ready_;
    WaitAbove waitAbove_;
    Publish publish_;
    const int64_t *curR_, *curG_, *curB_;
    int64_t *nextR_, *nextG_, *nextB_;
    const uint8_t* source_;
    uint8_t* out_;
    int64_t eR_ = 0, eG_ = 0, eB_ = 0;
    // The row below at x - 1 (still open to the share of pixel x) and at x.
    int64_t pendingR_ = 0, pendingG_ = 0, pendingB_ = 0;
    int64_t aheadR_ = 0, aheadG_ = 0, aheadB_ = 0;
    int32_t cellX_ = 0;
};

// How many pixels ahead of itself a row asks for the error buffers' lines.
constexpr size_t PrefetchAhead = 32;

// Images of at most this many rows can be dithered with 32-bit errors. A pixel's error is
// what it took from the left (7/16 of the one before, rounded down) and from above, plus 16
// times the difference of two colours (at most 4080). So if the values row y takes from
// above are at most M_y, its errors are at most (M_y + 4081) 16/9, and the values it leaves
// (9/16 of those, with three roundings) at most M_y + 4084: M_y < 4084 y. For y < 32768
// the largest intermediate, 8 times an error, stays below 2^31.
constexpr int32_t NarrowRows = 32768;

#if defined(__SSE2__)
// The same row with 32-bit errors and the three channels side by side, as blue, green, red
// and 0 in the lanes of one register and in the error buffers (four values a pixel): a
// quarter of the work and two thirds of the memory. Exact for images of at most NarrowRows
// rows, where no value can pass 32 bits. Its members repeat the wide row's rather than come
// from a shared base: measured, a base cost the hot loop a twentieth more instructions.
template <class WaitAbove, class Publish, bool Plain>
class RowDither<int32_t, WaitAbove, Publish, Plain> {
  public:
    static constexpr size_t ValuesPerPixel = 4;

    RowDither(const DitherRows& rows, NearestSearch& search, int32_t y, const int32_t* current,
              int32_t* next, uint8_t* directRow, int32_t ready, WaitAbove waitAbove,
              Publish publish)
        : search_(search),
          colors_(reinterpret_cast<const __m128i*>(rows.entries.lanes.data())),
          width_(rows.image.width),
          cellWidth_(rows.cellWidth),
          protectNow_(rows.protectNow),
          protectIndex_(rows.protectIndex),
          protectedColor_(packColor(rows.protectedColor.blue, rows.protectedColor.green,
                                    rows.protectedColor.red)),
          takesFromAbove_(y % rows.cellHeight != 0),
          last_(y == rows.image.height - 1),
          ready_(ready),
          waitAbove_(waitAbove),
          publish_(publish),
          current_(current),
          next_(next) {
        source_ = rows.sourceRow(y, directRow);
        out_ = rows.resultRow(y);
    }

    // Inlined, so that the two rows of a pair interleave in one loop.
    [[gnu::always_inline]] void step(int32_t x) {
        if (x >= ready_) ready_ = waitAbove_(x);
        // The row above was written on another core, and a line fetched from there when it
        // is needed stalls for longer than several pixels take; the buffer below lives on in
        // the caches of the rows that used it before. So both are asked for well ahead.
        // What lies ahead above is already final, since the row above waits to be far enough
        // ahead.
        if ((x & 3) == 0) {
            __builtin_prefetch(current_ + 4 * (static_cast<size_t>(x) + PrefetchAhead), 0, 3);
            __builtin_prefetch(next_ + 4 * (static_cast<size_t>(x) + PrefetchAhead), 1, 3);
        }
        const uint8_t* p = source_ + 3 * static_cast<size_t>(x);
        const uint32_t packed = packColor(p[0], p[1], p[2]);
        const __m128i zero = _mm_setzero_si128();
        const __m128i s = _mm_unpacklo_epi16(
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(packed)), zero), zero);
        // A plain row's cell is the whole row, so it starts at x = 0 only, where the carry
        // from the left is still zero.
        const bool cellStart = Plain ? x == 0 : cellX_ == 0;
        int32_t index;
        if (!Plain && protectNow_ && packed == protectedColor_) {
            index = protectIndex_;
            e_ = zero;
        } else {
            if (!Plain && cellStart) e_ = zero;
            if (Plain || takesFromAbove_) {
                e_ = _mm_add_epi32(e_,
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(current_) + x));
            }
            index = search_.find(_mm_add_epi32(s, _mm_srai_epi32(e_, 4)));
        }
        out_[x] = static_cast<uint8_t>(index);

        const __m128i err = _mm_add_epi32(e_, _mm_slli_epi32(_mm_sub_epi32(s, colors_[index]), 4));
        e_ = _mm_srai_epi32(_mm_sub_epi32(_mm_slli_epi32(err, 3), err), 4);
        if (Plain || !last_) {
            // As in the wide row: 3/16 at x - 1 within the cell, 5/16 at x, 1/16 at x + 1.
            if (!cellStart)
                pending_ = _mm_add_epi32(
                    pending_, _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(err, 1), err), 4));
            if (x > 0) {
                _mm_store_si128(reinterpret_cast<__m128i*>(next_) + (x - 1), pending_);
                if ((x & 63) == 0) publish_(x);
            }
            pending_ = _mm_add_epi32(ahead_,
                                     _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(err, 2), err), 4));
            const bool right = x < width_ - 1 && (Plain || cellX_ != cellWidth_ - 1);
            ahead_ = right ? _mm_srai_epi32(err, 4) : zero;
        }
        if (!Plain) cellX_ = cellX_ + 1 == cellWidth_ ? 0 : cellX_ + 1;
    }

    void finish() {
        if (Plain || !last_)
            _mm_store_si128(reinterpret_cast<__m128i*>(next_) + (width_ - 1), pending_);
        publish_(width_);
    }

  private:
    static uint32_t packColor(uint32_t blue, uint32_t green, uint32_t red) {
        return blue | (green << 8) | (red << 16);
    }

    NearestSearch& search_;
    const __m128i* colors_;
    const int32_t width_;
    const int32_t cellWidth_;
    const bool protectNow_;
    const int32_t protectIndex_;
    const uint32_t protectedColor_;
    const bool takesFromAbove_;
    const bool last_;
    int32_t ready_;
    WaitAbove waitAbove_;
    Publish publish_;
    const int32_t* current_;
    int32_t* next_;
    const uint8_t* source_;
    uint8_t* out_;
    __m128i e_ = _mm_setzero_si128();
    __m128i pending_ = _mm_setzero_si128();
    __m128i ahead_ = _mm_setzero_si128();
    int32_t cellX_ = 0;
};
#endif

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
void ditherPair(const DitherRows& rows, NearestSearch& search, int32_t y, bool second,
                const Value* current, Value* middle, Value* next, uint8_t* directRows,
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
void ditherQuad(const DitherRows& rows, NearestSearch& search, int32_t y, Buffer buffer,
                uint8_t* directRows, int32_t ready, WaitAbove waitAbove, Publish publish) {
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
    auto tick = [width](auto& row, int32_t at) {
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

// Rows y .. y + count - 1 (one to four) of a dither, the first waiting on the row above as
// a lone row would, the last publishing its errors; buffer(i) is row i's errors from above.
template <class Value, class WaitAbove, class Publish, class Buffer>
void ditherRows(const DitherRows& rows, NearestSearch& search, int32_t y, int32_t count,
                Buffer buffer, uint8_t* directRows, int32_t ready, WaitAbove waitAbove,
                Publish publish) {
    const auto plainRow = [&](int32_t row) {
        return row % rows.cellHeight != 0 && row != rows.image.height - 1;
    };
    const bool plainRows = !rows.protectNow && rows.cellWidth >= rows.image.width;
    auto pair = [&](int32_t top, bool second, auto wait, int32_t known, auto tell) {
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
        if (count == 4 && plainRows && plainRow(y) && plainRow(y + 1) && plainRow(y + 2) &&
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
    if (count <= 2) {
        pair(y, count == 2, waitAbove, ready, publish);
    } else {
        pair(y, true, waitAbove, ready, none);
        pair(y + 2, count == 4, unused, rows.image.width, publish);
    }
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
    // Buffers of errors, used in turn: three on one thread, where a pair of rows reads one and
    // fills two; on several, more, so that rows far apart share none and no cache line is
    // written by one core while another reads it. Too little memory for the larger set only
    // means one thread.
    constexpr int32_t Ring = 17;
    std::vector<Value> errors;
    std::vector<uint8_t> directRows;
    int32_t ring = threads > 1 ? Ring : Band + 1;
    for (;;) {
        try {
            errors.assign(rowValues * static_cast<size_t>(ring), 0);
            // An indexed image is dithered from its colours a pair of rows at a time, which
            // gives the same targets as a converted copy of the whole image without its
            // memory.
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
    std::unique_ptr<SourceColors> colors;
    if (image.indexed()) colors = std::make_unique<SourceColors>(*image.palette);

    // The entry colours as the document has them; it can only change in the progress step,
    // after which they are read again.
    EntryColors entries;
    entries.read(document);
    int32_t count = colorCount(document);
    // Protection of an entry the 8-bit result cannot hold, or that is not a candidate, is off.
    const bool protect =
        settings.protectColor && settings.protectIndex >= 0 && settings.protectIndex < count;
    DitherRows rows{image, colors.get(), result, entries};
    rows.protectIndex = protect ? settings.protectIndex : 0;
    if (protect) rows.protectedColor = document.color(rows.protectIndex);
    rows.cellWidth = settings.protectGrid && settings.cellWidth >= 1 ? settings.cellWidth : width;
    rows.cellHeight =
        settings.protectGrid && settings.cellHeight >= 1 ? settings.cellHeight : height;
    auto buffer = [&](int32_t y) {
        return errors.data() + rowValues * static_cast<size_t>(y % ring);
    };

    // The rows go in pairs, the pairs in turn to the workers; with a progress step, in
    // batches between two steps, since the document may change in one. On several threads
    // the pairs run as a wavefront: the first row of a pair takes value x of the errors from
    // above once the row above has made it final, which it does when it has passed pixel
    // x + 1, and waits to be some way behind it. So every row stays behind the row above,
    // and a buffer is only written again (by the row `ring` - 1 further down) where the row
    // reading it has passed.
    std::unique_ptr<WorkerPool> pool;
    if (threads > 1) pool = std::make_unique<WorkerPool>(threads);
    const int32_t workers = pool ? pool->size() : 1;
    // One search for all workers: each cell is built once, by the first that needs it.
    NearestSearch search(document,
                         pool ? NearestSearch::Prefault::All : NearestSearch::Prefault::None);
    // finalCount[i].n: which row last wrote buffer i and how many of its values that row has
    // made final, as (row + 1) * 2^32 + count, so that the rows taking turns with a buffer
    // only ever raise it. Each on its own cache line, so that a row polling its neighbour's
    // count does not slow others.
    struct alignas(64) Count {
        RisingCount n;
    };
    auto progressOf = [](int32_t row, int32_t final) {
        return (static_cast<int64_t>(row) + 1) * (int64_t(1) << 32) + final;
    };
    std::array<Count, Ring> finalCount{};
    std::atomic<bool> failed{false};
    int32_t first = 0, last = 0;
    const int32_t band = bandFor(workers);
    const std::function<void(int32_t)> job = [&](int32_t worker) {
        try {
            uint8_t* directRow =
                directRows.empty() ? nullptr : directRows.data() + Band * pixelBytes * worker;
            for (int32_t y = first + band * worker; y <= last; y += band * workers) {
                const int32_t taken = std::min(band, last - y + 1);
                if (workers == 1) {
                    ditherRows<Value>(
                        rows, search, y, taken, buffer, directRow, width, [](int32_t) { return 0; },
                        [](int32_t) {});
                    continue;
                }
                RisingCount& above = finalCount[y % ring].n;
                const int32_t writer = y + taken - 1;
                RisingCount& mine = finalCount[(writer + 1) % ring].n;
                auto waitAbove = [&](int32_t x) {
                    const int64_t wanted = progressOf(
                        y - 1,
                        static_cast<int32_t>(std::min<int64_t>(int64_t(x) + WavefrontLead, width)));
                    const int64_t n = above.waitFor(
                        wanted, [&] { return failed.load(std::memory_order_relaxed); });
                    if (n < wanted) throw Abandoned{};
                    // A later row's count means the row above is done.
                    return n >= progressOf(y, 0) ? width : static_cast<int32_t>(n & 0xFFFFFFFF);
                };
                auto publish = [&](int32_t n) { mine.raise(progressOf(writer, n)); };
                ditherRows<Value>(rows, search, y, taken, buffer, directRow, 0, waitAbove, publish);
            }
        } catch (const std::bad_alloc&) {
            failed.store(true, std::memory_order_seq_cst);
            // Rows asleep on this worker's rows would wait for ever.
            for (Count& c : finalCount) c.n.wakeAll();
        } catch (const Abandoned&) {
        }
    };
    for (; first < height; first = last + 1) {
        last = hooks.progress ? batchEnd(first, height) : height - 1;
        rows.protectNow = protect && rows.protectIndex < count;
        // The errors for the batch's first row were completed by the batch before.
        finalCount[first % ring].n.reset(progressOf(first - 1, width));
        if (pool) {
            pool->run(job);
        } else {
            job(0);
        }
        if (failed.load(std::memory_order_relaxed)) throw std::bad_alloc();
        if (!progressStep(last, hooks)) return ProcessOutcome::Stopped;
        search.refresh(document);
        entries.read(document);
        count = colorCount(document);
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
    const uint64_t needed = static_cast<uint64_t>(image.width) *
                            static_cast<uint64_t>(image.height) * (image.indexed() ? 1u : 3u);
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
            return nearestDirect(document, image, result, hooks, threadsFor(settings, image, mode))
                       ? ProcessOutcome::Finished
                       : ProcessOutcome::Stopped;
        case Dither:
#if defined(__SSE2__)
            if (image.height <= NarrowRows)
                return dither<int32_t>(document, image, result, settings, hooks,
                                       threadsFor(settings, image, mode));
#endif
            return dither<int64_t>(document, image, result, settings, hooks,
                                   threadsFor(settings, image, mode));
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
