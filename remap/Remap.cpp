// Re-mapping an image onto the document's palette: process() and the ways it goes.
//
// Where things are:
//   Remap.cpp        process(): checks the image, makes the result, picks the mode and the
//                    number of threads (threadsFor). Maintain mapping and nearest match live
//                    here: a nearest match looks up each new colour of a row, and on several
//                    threads the rows go to whichever worker asks next.
//   RowSchedule.h    with a progress step on several threads: which rows the workers may
//                    start, which are finished, and the steps run beside them.
//   Dither.cpp       Floyd-Steinberg: which rows run together, which thread takes them, how
//                    the threads hand rows to each other, the ring of error buffers.
//   DitherRow.h      one dither row pixel by pixel, RowDither::step: where a dither row is
//                    computed (target, entry, the errors passed on).
//   NearestSearch.h  the nearest-entry search every mode uses: cells, blocks, far cells.
//   WorkerPool.h     the threads, which run one job at a time; Waiting.h, how they wait for
//                    each other (spin briefly, then sleep).
//
// The dither in layers, from the inside out (Dither.cpp):
//   Rows in pairs and fours. A pixel waits on the one before it through its error, so a lone
//     row leaves the processor mostly waiting. A worker runs a band of rows interleaved,
//     each PairLag pixels behind the one above: two (ditherPair) or, on three threads and
//     more, four plain rows of 32-bit errors (ditherQuad).
//   The wavefront across threads. Bands go to the workers in turn. The first row of a band
//     waits (waitAbove) until the last row of the band above, on another worker, has made
//     its errors final WavefrontLead pixels ahead of it; the last row of a band tells the
//     band below how far its own errors are final (publish) every 64 pixels. Both go
//     through a RisingCount per buffer (finalCount), which sleepers wait on (Waiting.h).
//   The ring of error buffers. Row y reads the errors left for it in buffer y mod ring and
//     writes those for row y + 1 into the next. On several threads the ring has 17 buffers,
//     so that rows far apart share none and no cache line is written on one core while
//     another reads it.
//   Batches. On one thread, the rows go in batches that end at rows 0, 16, 32 ...
//     (batchEnd), since the document may change in the progress step after them.
//   Beside the steps (RowSchedule.h). With a progress step on several threads, the workers
//     take rows (or bands) from the top as they ask for them, while the calling thread runs
//     the steps as rows finish. Workers do not start rows past a limit that the calling
//     thread moves: at every step, or with stepsAlongside (the page) only to take colours
//     changed in a step, from a row 16k + 1 no worker has started.
//   Two vector levels. A band's rows, everything from ditherRows down to the search's cell
//     lookup inlined, are compiled for AVX2 and for any x86-64 processor (ditherRowsAvx2,
//     ditherRowsPlain); a dither runs one of them throughout (DitherRowsChoice: by default
//     the level of VectorLevel.h, which NearestSearch.cpp's loops choose by once at
//     start-up).
//   Steps of a dither (DitherRun): prepare the working rows (WorkingRows), the search and
//     the pool; then the bands in turn or beside the steps. Rows cannot fail, so no worker
//     ever gives up on a row; running out of memory while preparing or re-reading the
//     colours, and a rowsDone that failed all the same (RowsReport), come back as the
//     outcome.
//   Rows done. Whichever worker finishes a row (a band, in the dither) tells the caller
//     through RemapHooks::rowsDone, so that it can use finished rows meanwhile: the CLI
//     writes them to its file (ResultBitmapSaver, ImageWriters.cpp).
//
// The plain references the tests hold all this to: nearestEntryScan (NearestEntry.h) for
// every lookup (NearestSearchTest); referenceDither in DitherReferenceTest for the dither
// (64-bit errors, the scan, one pixel at a time); the one-thread run for every thread count
// (ParallelRemapTest).

#include "remap/Remap.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <thread>

#if defined(__linux__)
#include <unistd.h>
#endif

#include "io/ByteOrder.h"
#include "io/LargeBuffer.h"
#include "remap/Dither.h"
#include "remap/DitherKinds.h"
#include "remap/NearestSearch.h"
#include "remap/RemapParts.h"
#include "remap/RowSchedule.h"
#include "remap/WorkerPool.h"

namespace tintwell {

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

}  // namespace

int32_t threadsFor(const RemapSettings& settings, int32_t width, int32_t height, RemapMode mode) {
    int32_t n;
    if (settings.threads >= 1) {
        n = settings.threads;
    } else {
        const int64_t pixels = static_cast<int64_t>(width) * static_cast<int64_t>(height);
        if (pixels < (mode == Dither ? ParallelDitherPixels : ParallelPixels)) return 1;
        n = idleCores(availableCores());
        // Each dither worker trails the one above it by the lead, and every wait for it may
        // cost a hand-over between processors: a row must be some leads long to keep more
        // than one worker busy. So narrow images, however tall, are dithered on one thread.
        if (mode == Dither) n = std::min(n, width / (2 * WavefrontLead));
    }
    // Work is shared out by rows, so more threads than rows would only wait.
    return std::max(1, std::min({n, MaxRemapThreads, height}));
}

void maintainRow(const uint8_t* in, uint8_t* out, int32_t width, int32_t count) {
    for (int32_t x = 0; x < width; ++x) out[x] = in[x] < count ? in[x] : 0;
}

std::array<uint8_t, 256> nearestTable(NearestSearch& search, const Palette& imagePalette) {
    const SourceColors colors(imagePalette);
    std::array<uint8_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i)
        table[i] =
            static_cast<uint8_t>(search.find(colors.red[i], colors.green[i], colors.blue[i]));
    return table;
}

void tableRow(const std::array<uint8_t, 256>& table, const uint8_t* in, uint8_t* out,
              int32_t width) {
    for (int32_t x = 0; x < width; ++x) out[x] = table[in[x]];
}

namespace {

int32_t imageThreads(const RemapSettings& settings, const Image& image, RemapMode mode) {
    return threadsFor(settings, image.width, image.height, mode);
}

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
    for (int32_t y = 0; y < image.height; ++y)
        maintainRow(image.pixels.data() + static_cast<size_t>(y) * image.width,
                    result.pixels.data() + static_cast<size_t>(y) * result.stride, image.width,
                    count);
}

void nearestIndexed(const PaletteDocument& document, const Image& image, RemapResult& result,
                    RemapDistance distance) {
    NearestSearch search(document, NearestSearch::Prefault::None, distance);
    const std::array<uint8_t, 256> table = nearestTable(search, *image.palette);
    for (int32_t y = 0; y < image.height; ++y)
        tableRow(table, image.pixels.data() + static_cast<size_t>(y) * image.width,
                 result.pixels.data() + static_cast<size_t>(y) * result.stride, image.width);
}

void nearestImageRow(NearestSearch& search, const Image& image, RemapResult& result, int32_t y) {
    search.findRow(image.pixels.data() + static_cast<size_t>(y) * 3 * image.width,
                   result.pixels.data() + static_cast<size_t>(y) * result.stride, image.width);
}

// Rows that do not depend on each other (nearest match, ordered dithering) on `threads`
// threads: row(search, y) does row y, and reread(search) takes the document again after a
// progress step. `shared` is what a search that several threads use prefaults.
template <class Row, class Reread>
ProcessOutcome independentRows(const PaletteDocument& document, const Image& image,
                               const RemapHooks& hooks, int32_t threads, RemapDistance distance,
                               NearestSearch::Prefault shared, Row row, Reread reread) {
    RowsReport report(hooks);
    // With a progress step, it runs on this thread beside the workers.
    std::unique_ptr<WorkerPool> pool;
    if (threads > 1) pool = std::make_unique<WorkerPool>(hooks.progress ? threads + 1 : threads);
    if (!pool || pool->size() < 2) {
        NearestSearch search(document, NearestSearch::Prefault::None, distance);
        for (int32_t y = 0; y < image.height; ++y) {
            row(search, y);
            report.done(y, 1);
            if (!progressStep(y, hooks)) return ProcessOutcome::Stopped;
            if (y % 16 == 0) reread(search);
        }
        return report.failed() ? ProcessOutcome::OutOfMemory : ProcessOutcome::Finished;
    }

    // The document changes only in the progress step, so the rows that see the same colours
    // can be matched in any order and by any thread with the same outcome.
    // One search for all: each cell is built once, by the first worker that needs it.
    NearestSearch search(document, shared, distance);
    ProcessOutcome outcome = ProcessOutcome::Finished;
    if (hooks.progress) {
        RowSchedule schedule(image.height);
        outcome = runBesideSteps(
            *pool, schedule, hooks,
            [&](int32_t) {
                for (RowSchedule::Rows rows; (rows = schedule.claim(1)).count != 0;) {
                    row(search, rows.first);
                    report.done(rows.first, 1);
                    schedule.finish(rows);
                    if (report.failed()) schedule.fail();
                }
            },
            [&] { return !search.sameColors(document); }, [&] { reread(search); });
    } else {
        std::atomic<int32_t> nextRow{0};
        pool->run([&](int32_t) {
            for (int32_t y; (y = nextRow.fetch_add(1, std::memory_order_relaxed)) < image.height;) {
                row(search, y);
                report.done(y, 1);
            }
        });
    }
    return outcome == ProcessOutcome::Finished && report.failed() ? ProcessOutcome::OutOfMemory
                                                                  : outcome;
}

ProcessOutcome nearestDirect(const PaletteDocument& document, const Image& image,
                             RemapResult& result, const RemapHooks& hooks, int32_t threads,
                             RemapDistance distance) {
    return independentRows(
        document, image, hooks, threads, distance, NearestSearch::Prefault::Fine,
        [&](NearestSearch& search, int32_t y) { nearestImageRow(search, image, result, y); },
        [&](NearestSearch& search) { search.refresh(document); });
}

// Ordered dithering's targets lie around the colour cube as well as in it, so a shared
// search prefaults both tables.
ProcessOutcome ditherOrdered(const PaletteDocument& document, const Image& image,
                             RemapResult& result, const RemapSettings& settings,
                             const RemapHooks& hooks, int32_t threads) {
    OrderedRows rows(document, image, settings);
    return independentRows(
        document, image, hooks, threads, settings.distance, NearestSearch::Prefault::All,
        [&](NearestSearch& search, int32_t y) { rows.row(search, result, y); },
        [&](NearestSearch& search) {
            search.refresh(document);
            rows.reread(document);
        });
}

ProcessOutcome remapInto(const PaletteDocument& document, const Image& image, RemapResult& result,
                         const RemapSettings& settings, const RemapHooks& hooks, RemapMode mode) {
    switch (mode) {
        case MaintainMapping:
            maintainMapping(document, image, result);
            if (hooks.rowsDone) hooks.rowsDone(0, image.height);
            return ProcessOutcome::Finished;
        case NearestMatch:
            if (image.indexed()) {
                nearestIndexed(document, image, result, settings.distance);
                if (hooks.rowsDone) hooks.rowsDone(0, image.height);
                return ProcessOutcome::Finished;
            }
            return nearestDirect(document, image, result, hooks,
                                 imageThreads(settings, image, mode), settings.distance);
        case Dither:
            // Ordered dithering shares out its rows as a nearest match does; the other
            // kernels run as a wavefront as the default does, serpentine ones on one thread.
            if (orderedDither(settings.ditherKind))
                return ditherOrdered(document, image, result, settings, hooks,
                                     imageThreads(settings, image, NearestMatch));
            if (otherDither(settings))
                return diffuseImage(document, image, result, settings, hooks,
                                    imageThreads(settings, image, mode));
            return ditherImage(document, image, result, settings, hooks,
                               imageThreads(settings, image, mode));
    }
    return ProcessOutcome::NoImage;
}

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
