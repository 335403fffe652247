#pragma once

// A re-map with a progress step on several threads (nearest match in Remap.cpp, the dither in
// Dither.cpp): worker threads take the rows from the top while the thread that called
// process runs the progress steps beside them, as rows finish.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "remap/Remap.h"
#include "remap/Waiting.h"
#include "remap/WorkerPool.h"

namespace tintwell {

// Which rows the workers may start, which they have, and which are finished. Workers never
// start a row at or past the limit, which the calling thread moves: at every progress step,
// or only to take changed colours, depending on the hooks.
class RowSchedule {
  public:
    // Every row open to the workers.
    explicit RowSchedule(int32_t height);
    RowSchedule(const RowSchedule&) = delete;
    RowSchedule& operator=(const RowSchedule&) = delete;

    struct Rows {
        int32_t first = 0;
        int32_t count = 0;  // 0: nothing more for this worker
    };

    // --- Workers, each inside a Worker guard for as long as its job runs.
    class Worker {
      public:
        explicit Worker(RowSchedule& schedule);
        ~Worker();
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;

      private:
        RowSchedule& schedule_;
    };
    // The next rows to do, at most `most`, none at or past the limit; waits while the next
    // row is at the limit. Nothing once every row is taken, or after stop or fail.
    Rows claim(int32_t most);
    // Those rows are finished: what they wrote is visible to a thread that sees them so.
    void finish(Rows rows);
    // A worker could not go on (out of memory): the others take no more rows and the
    // calling thread stops waiting.
    void fail();

    // --- The calling thread.
    int32_t height() const { return height_; }
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }
    // Waits until the first `rows` rows are all finished, or a worker failed; returns how
    // many from the top are.
    int32_t waitFinished(int32_t rows);
    void setLimit(int32_t limit);
    // Holds the workers at row 16k + 1, the first such row after `row` that none has started
    // yet, and returns it (the height when every row is started).
    int32_t holdAfter(int32_t row);
    // No row is started any more; returns once no worker is inside its job, so that nothing
    // the rows read or write is touched again.
    void stop();

  private:
    void changed();  // under lock_: wakes workers waiting for the limit to move

    const int32_t height_;
    BriefLock lock_;
    int32_t next_ = 0;            // under lock_
    int32_t limit_;               // under lock_
    int32_t prefix_ = 0;          // under lock_: rows finished from the top
    std::vector<bool> finished_;  // under lock_
    uint32_t changes_ = 0;        // under lock_
    RisingCount limitMoved_;      // raised to changes_
    RisingCount finishedRows_;    // raised to prefix_
    std::atomic<bool> stopped_{false};
    std::atomic<bool> failed_{false};
    Waitable<int32_t> inside_{0};  // workers inside their job
};

// Runs a re-map's rows on the pool's workers 1 .. n, each calling rows(worker - 1) to claim
// and finish rows until there are none, and the progress steps on the calling thread as rows
// finish. After each step the colours are taken again by `reread`, which runs only while no
// worker is inside a row: at every step, with the workers waiting at the limit, which then
// moves on to the next step's row; or, with stepsAlongside, where the limit stays open, only
// when `colorsChanged` says they differ, holding the workers meanwhile. `rows` must not
// throw: a worker that cannot go on calls the schedule's fail. Returns Stopped when a step
// asked to stop or the stopper was used, OutOfMemory when a worker failed or reread threw
// bad_alloc.
ProcessOutcome runBesideSteps(WorkerPool& pool, RowSchedule& schedule, const RemapHooks& hooks,
                              const std::function<void(int32_t)>& rows,
                              const std::function<bool()>& colorsChanged,
                              const std::function<void()>& reread);

}  // namespace tintwell
