/*
 * Hands one job at a time to sleeping threads: run() stores the job and the number of workers
 * owed, then raises generation_ to release them. Each worker counts itself off, and the last one
 * wakes the caller. Calls to run() must not overlap, as they share job_ and remaining_.
 */
#include "remap/WorkerPool.h"

#include <system_error>

namespace tintwell {

WorkerPool::WorkerPool(int32_t count) {
    try {
        for (int32_t w = 1; w < count; ++w) threads_.emplace_back([this, w] { loop(w); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for still give the same result.
    }
}

WorkerPool::~WorkerPool() {
    stopping_ = true;
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkerPool::run(const std::function<void(int32_t)>& job) {
    job_ = &job;
    remaining_.store(static_cast<int32_t>(threads_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    job(0);
    for (int32_t left; (left = remaining_.load(std::memory_order_acquire)) != 0;)
        remaining_.wait(left, std::memory_order_acquire);
}

void WorkerPool::loop(int32_t worker) {
    // Matches the counter's starting value, so a thread that starts late still sees a job already
    // posted.
    uint32_t seen = 0;
    for (;;) {
        generation_.wait(seen, std::memory_order_acquire);
        seen = generation_.load(std::memory_order_acquire);
        if (stopping_) return;
        (*job_)(worker);
        if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining_.notify_one();
    }
}

}  // namespace tintwell
