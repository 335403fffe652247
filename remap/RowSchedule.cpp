#include "remap/RowSchedule.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>

namespace tintwell {

RowSchedule::RowSchedule(int32_t height)
    : height_(height), limit_(height), finished_(static_cast<size_t>(height), false) {}

RowSchedule::Worker::Worker(RowSchedule& schedule) : schedule_(schedule) {
    schedule_.inside_.fetch_add(1, std::memory_order_acq_rel);
}

RowSchedule::Worker::~Worker() {
    if (schedule_.inside_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        schedule_.inside_.notify_all();
}

RowSchedule::Rows RowSchedule::claim(int32_t most) {
    for (;;) {
        uint32_t seen;
        {
            std::lock_guard<BriefLock> hold(lock_);
            if (stopped() || failed() || next_ >= height_) return {};
            const int32_t open = std::min(limit_, height_) - next_;
            if (open > 0) {
                const Rows rows{next_, std::min(most, open)};
                next_ += rows.count;
                return rows;
            }
            seen = changes_;
        }
        // The calling thread holds the rows here for a while (a progress step, new colours).
        limitMoved_.waitFor(int64_t(seen) + 1, [] { return false; });
    }
}

void RowSchedule::finish(Rows rows) {
    std::lock_guard<BriefLock> hold(lock_);
    for (int32_t y = rows.first; y < rows.first + rows.count; ++y) finished_[size_t(y)] = true;
    const int32_t before = prefix_;
    while (prefix_ < height_ && finished_[size_t(prefix_)]) ++prefix_;
    if (prefix_ != before) finishedRows_.raise(prefix_);
}

void RowSchedule::changed() {
    limitMoved_.raise(++changes_);
}

void RowSchedule::fail() {
    std::lock_guard<BriefLock> hold(lock_);
    failed_.store(true, std::memory_order_release);
    changed();
    finishedRows_.wakeAll();
}

int32_t RowSchedule::waitFinished(int32_t rows) {
    // The progress step does not need the rows the moment they are done, and a spinning
    // thread would take a processor from the workers.
    return static_cast<int32_t>(finishedRows_.waitFor(
        rows, [this] { return failed(); }, 0));
}

void RowSchedule::setLimit(int32_t limit) {
    std::lock_guard<BriefLock> hold(lock_);
    limit_ = limit;
    changed();
}

int32_t RowSchedule::holdAfter(int32_t row) {
    std::lock_guard<BriefLock> hold(lock_);
    const int64_t from = std::max<int64_t>(next_, int64_t(row) + 1);
    limit_ = static_cast<int32_t>(std::min<int64_t>((from + 14) / 16 * 16 + 1, height_));
    changed();
    return limit_;
}

void RowSchedule::stop() {
    {
        std::lock_guard<BriefLock> hold(lock_);
        stopped_.store(true, std::memory_order_release);
        changed();
    }
    for (int32_t n; (n = inside_.load(std::memory_order_acquire)) != 0;)
        inside_.wait(n, std::memory_order_acquire);
}

namespace {

// The progress steps, on the calling thread while the workers do the rows.
ProcessOutcome runSteps(RowSchedule& schedule, const RemapHooks& hooks,
                        const std::function<bool()>& colorsChanged,
                        const std::function<void()>& reread) {
    const int32_t height = schedule.height();
    // A search that cannot be made again for new colours ends the run like a worker that
    // could not go on.
    auto rereadAll = [&] {
        try {
            reread();
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    for (int32_t step = 0; step < height;) {
        const int32_t done = schedule.waitFinished(step + 1);
        if (done < step + 1) return ProcessOutcome::OutOfMemory;
        // Steps the rows passed while the last one ran are taken together.
        const int32_t row = hooks.stepsAlongside ? (done - 1) / 16 * 16 : step;
        if (!hooks.progress(row) || schedule.stopped()) return ProcessOutcome::Stopped;
        const int32_t next = row + 16;
        if (!hooks.stepsAlongside) {
            // Every worker waits at the limit, after the step's row: the next batch.
            if (!rereadAll()) return ProcessOutcome::OutOfMemory;
            schedule.setLimit(std::min(next, height - 1) + 1);
        } else if (colorsChanged()) {
            const int32_t from = schedule.holdAfter(row);
            if (schedule.waitFinished(from) < from || !rereadAll())
                return ProcessOutcome::OutOfMemory;
            schedule.setLimit(height);
        }
        step = next;
    }
    if (schedule.waitFinished(height) < height) return ProcessOutcome::OutOfMemory;
    return ProcessOutcome::Finished;
}

}  // namespace

ProcessOutcome runBesideSteps(WorkerPool& pool, RowSchedule& schedule, const RemapHooks& hooks,
                              const std::function<void(int32_t)>& rows,
                              const std::function<bool()>& colorsChanged,
                              const std::function<void()>& reread) {
    if (!hooks.stepsAlongside) schedule.setLimit(1);
    if (hooks.stopper) hooks.stopper->stop = [&schedule] { schedule.stop(); };
    ProcessOutcome outcome = ProcessOutcome::Stopped;
    // What the caller's own progress step threw, given back to it on its own thread once no
    // worker runs any more.
    std::exception_ptr error;
    const std::function<void(int32_t)> job = [&](int32_t worker) {
        if (worker == 0) {
            try {
                outcome = runSteps(schedule, hooks, colorsChanged, reread);
            } catch (...) {
                error = std::current_exception();
            }
            // Whatever ended the steps, no worker may go on with the rows.
            schedule.stop();
            return;
        }
        RowSchedule::Worker inside(schedule);
        rows(worker - 1);
    };
    pool.run(job);
    if (hooks.stopper) hooks.stopper->stop = nullptr;
    if (error) std::rethrow_exception(error);
    return outcome;
}

}  // namespace tintwell
