// The stream (StreamRemap.h): this thread reads stretches of rows into a small ring of
// slots and hands the re-mapped ones to the sink in order; worker threads re-map whichever
// stretch has been read and not yet taken. A slot goes Free -> Read (this thread) -> Taken ->
// Mapped (a worker) -> Free (this thread, once the sink has its rows).

#include "remap/StreamRemap.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "remap/Dither.h"
#include "remap/DitherKinds.h"
#include "remap/NearestSearch.h"
#include "remap/RemapParts.h"

namespace tintwell {

namespace {

// How each stretch is re-mapped: the rows of one mode.
struct Mapper {
    RemapMode mode;
    int32_t width;
    int32_t count;  // maintain mapping: the document's entries
    // Null in maintain mapping, where rows copies indices through maintainRow and needs no search.
    NearestSearch* search;
    const std::array<uint8_t, 256>* table;  // nearest match of an indexed image

    void rows(const uint8_t* in, uint8_t* out, int32_t rowCount, size_t inRow,
              size_t stride) const {
        for (int32_t k = 0; k < rowCount; ++k, in += inRow, out += stride) {
            if (mode == MaintainMapping)
                maintainRow(in, out, width, count);
            else if (table)
                tableRow(*table, in, out, width);
            else
                search->findRow(in, out, width);
        }
    }
};

// Whoever moved the slot to its present state owns the buffers and row range, so they are used
// without the lock; state itself changes only under it once workers run.
struct Slot {
    enum State { Free, Read, Taken, Mapped };
    std::vector<uint8_t> in, out;
    int32_t first = 0, count = 0;
    State state = Free;
};

}  // namespace

bool streams(const RemapSettings& settings) {
    return settings.mode == NearestMatch || settings.mode == MaintainMapping ||
           (settings.mode == Dither && !otherDither(settings));
}

RemapSettings besideCompression(RemapSettings settings, int32_t width, int32_t height) {
    // Only a thread count of 0 is replaced; an explicit one stays. Half of 5 gives 2, and half of
    // 1 gives 0, which max lifts back to 1.
    if (settings.mode == Dither && settings.threads == 0)
        settings.threads = std::max(1, threadsFor(settings, width, height, Dither) / 2);
    return settings;
}

bool stepsAfter(const RemapHooks& hooks, int32_t first, int32_t count) {
    // Starts at the first multiple of 16 at or after `first`: 17 gives 32, 0 stays 0. Rows 5 to 14
    // hold none, so no step runs for them.
    for (int32_t y = (first + 15) / 16 * 16; y < first + count; y += 16)
        if (!progressStep(y, hooks)) return false;
    return true;
}

Result<ProcessOutcome> remapStream(const PaletteDocument& document, const RowSource& source,
                                   const RowSink& sink, const RemapSettings& settings,
                                   const RemapHooks& hooks) {
    const int32_t width = source.width, height = source.height;
    RemapMode mode = settings.mode;
    // A direct image has no indices to keep, so it is matched instead, as process does.
    if (mode == MaintainMapping && !source.palette) mode = NearestMatch;
    if (width < 1 || height < 1 || !streams(settings)) return ProcessOutcome::NoImage;
    if (mode == Dither)
        return ditherStream(document, source, sink, settings, hooks,
                            threadsFor(settings, width, height, mode));
    const size_t inRow = static_cast<size_t>(width) * (source.palette ? 1 : 3);
    // Rounds the width up to a multiple of 4: 5 becomes 8, 8 stays 8.
    const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t(3);
    // For a direct image 1000 pixels wide a row is 3000 bytes, so a stretch is 1048576 / 3000 =
    // 349 rows. A row longer than StreamStretchBytes would give 0, which the clamp raises to one
    // row.
    const int32_t stretch = static_cast<int32_t>(
        std::clamp<size_t>(StreamStretchBytes / inRow, 1, static_cast<size_t>(height)));
    // Rounded up so that a short last stretch counts: 1000 rows in stretches of 349 make 3, the
    // last with 302 rows.
    const int32_t stretches = (height + stretch - 1) / stretch;
    int32_t workers = std::min(threadsFor(settings, width, height, mode), stretches);

    std::vector<Slot> slots;
    std::unique_ptr<NearestSearch> search;
    std::array<uint8_t, 256> table{};
    try {
        // Four workers get 10 slots: one in hand and one waiting for each, with two over for
        // reading and the sink. A single worker needs one slot, as its steps follow one another.
        slots.resize(workers > 1 ? 2 * static_cast<size_t>(workers) + 2 : 1);
        for (Slot& slot : slots) {
            slot.in.assign(inRow * static_cast<size_t>(stretch), 0);
            slot.out.assign(stride * static_cast<size_t>(stretch), 0);
        }
        if (mode == NearestMatch) {
            const auto prefault =
                workers > 1 ? NearestSearch::Prefault::Fine : NearestSearch::Prefault::None;
            search = std::make_unique<NearestSearch>(document, prefault, settings.distance);
            if (source.palette) table = nearestTable(*search, *source.palette);
        }
    } catch (const std::bad_alloc&) {
        return ProcessOutcome::OutOfMemory;
    }
    // The table is passed on only if a search filled it; null sends the rows of a direct image to
    // findRow.
    const Mapper mapper{mode, width, colorCount(document), search.get(),
                        source.palette && search ? &table : nullptr};
    auto readInto = [&](Slot& slot, int32_t index) {
        slot.first = index * stretch;
        slot.count = std::min(stretch, height - slot.first);
        return source.read(slot.first, slot.count, slot.in.data());
    };

    // With one worker, everything runs in turn on the calling thread, and the slot's state is
    // never looked at.
    if (workers <= 1) {
        Slot& slot = slots[0];
        try {
            for (int32_t index = 0; index < stretches; ++index) {
                if (auto read = readInto(slot, index); !read) return read.failure();
                mapper.rows(slot.in.data(), slot.out.data(), slot.count, inRow, stride);
                if (auto wrote = sink(slot.first, slot.count, slot.out.data(), stride); !wrote)
                    return wrote.failure();
                if (!stepsAfter(hooks, slot.first, slot.count)) return ProcessOutcome::Stopped;
            }
        } catch (const std::bad_alloc&) {
            return ProcessOutcome::OutOfMemory;
        }
        return ProcessOutcome::Finished;
    }

    std::mutex lock;
    std::condition_variable readable;  // workers: a stretch was read, or the stream ends
    std::condition_variable mapped;    // this thread: a stretch was re-mapped
    // handed <= taken <= read <= handed + slots.size() holds throughout, so no two stretches in
    // flight share a slot.
    int32_t taken = 0;                 // under lock: stretches given to workers
    int32_t read = 0;                  // under lock: stretches read
    bool ending = false;               // under lock
    bool outOfMemory = false;          // under lock
    const auto slotOf = [&](int32_t index) -> Slot& {
        return slots[static_cast<size_t>(index) % slots.size()];
    };
    const auto work = [&] {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            readable.wait(held, [&] { return ending || taken < read; });
            // Checked before taking a stretch, so that after a stop or a failure the stretches
            // already read are left alone.
            if (ending) return;
            Slot& slot = slotOf(taken++);
            slot.state = Slot::Taken;
            // Mapping runs unlocked so that workers overlap; a Taken slot is touched by no other
            // thread.
            held.unlock();
            bool failed = false;
            try {
                mapper.rows(slot.in.data(), slot.out.data(), slot.count, inRow, stride);
            } catch (const std::bad_alloc&) {
                // An exception leaving a thread's function would end the program, so the failure
                // is carried out as a flag.
                failed = true;
            }
            held.lock();
            // Set after a failure too, or the calling thread would wait for this slot forever.
            slot.state = Slot::Mapped;
            outOfMemory = outOfMemory || failed;
            mapped.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (int32_t w = 0; w < workers; ++w) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // those there are share the stretches
        }
    }
    // The workers use this function's locals by reference, so they must be joined before it
    // returns. A worker in the middle of a stretch finishes it first.
    const auto end = [&](Result<ProcessOutcome> outcome) {
        {
            std::lock_guard<std::mutex> held(lock);
            ending = true;
        }
        readable.notify_all();
        for (std::thread& t : threads) t.join();
        return outcome;
    };
    // Without a worker no slot would ever become Mapped, and the wait below would not end.
    if (threads.empty()) return end(ProcessOutcome::OutOfMemory);

    // The sink and the source may run out of memory too; the workers are ended first.
    const auto stream = [&]() -> Result<ProcessOutcome> {
        for (int32_t handed = 0; handed < stretches;) {
            // Read ahead while a slot is free, so that the workers always have rows to take.
            bool readOne = false;
            {
                std::lock_guard<std::mutex> held(lock);
                // With 10 slots and nothing handed on, stretches 0 to 9 are read; stretch 10 needs
                // slot 0 again and waits until stretch 0 has gone to the sink.
                readOne = read < stretches && read - handed < static_cast<int32_t>(slots.size()) &&
                          slotOf(read).state == Slot::Free;
            }
            if (readOne) {
                Slot& slot = slotOf(read);  // only this thread moves `read`
                // Read without the lock: workers cannot reach this slot until `read` moves past
                // it.
                if (auto got = readInto(slot, read); !got) return got.failure();
                {
                    std::lock_guard<std::mutex> held(lock);
                    slot.state = Slot::Read;
                    ++read;
                }
                readable.notify_one();
                continue;
            }
            Slot& next = slotOf(handed);
            {
                std::unique_lock<std::mutex> held(lock);
                // Workers may finish out of order; waiting for this very stretch keeps the sink's
                // rows in the image's order.
                mapped.wait(held, [&] { return next.state == Slot::Mapped; });
                // The flag may come from a later stretch; the run ends all the same, without
                // handing this one on.
                if (outOfMemory) return ProcessOutcome::OutOfMemory;
            }
            if (auto wrote = sink(next.first, next.count, next.out.data(), stride); !wrote)
                return wrote.failure();
            if (!stepsAfter(hooks, next.first, next.count)) return ProcessOutcome::Stopped;
            {
                std::lock_guard<std::mutex> held(lock);
                // Freed only after the sink and the steps are through, since the next read into
                // this slot overwrites its rows.
                next.state = Slot::Free;
            }
            ++handed;
        }
        return ProcessOutcome::Finished;
    };
    try {
        // stream() has returned before end is entered, so the outcome is settled when the workers
        // are told to leave.
        return end(stream());
    } catch (const std::bad_alloc&) {
        return end(ProcessOutcome::OutOfMemory);
    }
}

}  // namespace tintwell
