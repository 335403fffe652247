#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "remap/Waiting.h"

namespace tintwell {

// Threads that run one job at a time, the caller's thread taking part as worker 0. A pool
// lives for one process() call; between jobs its threads sleep on the job counter.
class WorkerPool {
  public:
    // Fewer threads than asked for when the system will not start more; the job's result must
    // not depend on how many run it.
    explicit WorkerPool(int32_t count);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int32_t size() const { return static_cast<int32_t>(threads_.size()) + 1; }

    // Runs job(worker) on every worker and returns once all have finished; what they wrote
    // is then visible to the caller. The job must not throw.
    void run(const std::function<void(int32_t)>& job);

  private:
    void loop(int32_t worker);

    std::vector<std::thread> threads_;
    const std::function<void(int32_t)>* job_ = nullptr;
    // Written before the counter is raised and read after it is seen, so no lock is needed.
    bool stopping_ = false;
    Waitable<uint32_t> generation_{0};
    Waitable<int32_t> remaining_{0};
};

}  // namespace tintwell
