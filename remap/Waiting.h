#pragma once

// How re-mapping threads wait for each other. Most waits end within microseconds, so a
// waiting thread first spins; past that it sleeps in the kernel until it is woken, so that on
// a busy machine it never takes processor time from the thread it waits for, or from other
// programs, while that thread is held up.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tintwell {

// Spins of one pause each before a waiting thread goes to sleep: some tens of microseconds.
inline constexpr int32_t SpinsBeforeSleeping = 2048;

inline void pauseSpinning() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

#if defined(_WIN32)
// In Waiting.cpp, on WaitOnAddress and WakeByAddress*.
void sleepWhileEqual(const volatile void* address, const void* old, size_t size);
void wakeOneAt(void* address);
void wakeAllAt(void* address);
#endif

// std::atomic whose wait and notify work on every system. On Windows, libstdc++ 12 builds
// them on a pool of condition variables that can miss a wake-up and sleep for ever (seen
// with MinGW-w64); the system's own WaitOnAddress does the same job without that fault.
template <class T>
class Waitable : public std::atomic<T> {
  public:
    constexpr Waitable(T value = T()) noexcept : std::atomic<T>(value) {}
#if defined(_WIN32)
    void wait(T old, std::memory_order order = std::memory_order_seq_cst) const noexcept {
        while (this->load(order) == old) sleepWhileEqual(this, &old, sizeof(T));
    }
    void notify_one() noexcept {
        wakeOneAt(this);
    }
    void notify_all() noexcept {
        wakeAllAt(this);
    }
#endif
};

// A count that only rises, which other threads wait to see pass a mark.
class RisingCount {
  public:
    int64_t load() const { return value_.load(std::memory_order_acquire); }
    // Only while no thread waits (between jobs).
    void reset(int64_t value) { value_.store(value, std::memory_order_relaxed); }

    void raise(int64_t value) {
        // Sequentially consistent with the sleepers' count, so that either a thread going to
        // sleep sees the new value or this sees the sleeper and wakes it.
        value_.store(value, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) != 0) wakeAll();
    }

    // Wakes every sleeper to look again, after something it waits on besides the count (a
    // request to give up) has changed.
    void wakeAll() {
        wakeups_.fetch_add(1, std::memory_order_seq_cst);
        wakeups_.notify_all();
    }

    // Returns the count once it is at least `wanted`, or, once giveUp() is true, what it is
    // then. giveUp is asked while spinning and after every wake-up. A waiter that is in no
    // hurry spins less or not at all.
    template <class GiveUp>
    int64_t waitFor(int64_t wanted, GiveUp giveUp, int32_t spinsFirst = SpinsBeforeSleeping) {
        for (int32_t spins = 0; spins < spinsFirst; ++spins) {
            const int64_t n = value_.load(std::memory_order_acquire);
            if (n >= wanted || giveUp()) return n;
            pauseSpinning();
        }
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        int64_t n;
        for (;;) {
            const uint32_t seen = wakeups_.load(std::memory_order_seq_cst);
            n = value_.load(std::memory_order_seq_cst);
            if (n >= wanted || giveUp()) break;
            wakeups_.wait(seen, std::memory_order_seq_cst);
        }
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
        return n;
    }

  private:
    std::atomic<int64_t> value_{0};
    std::atomic<uint32_t> sleepers_{0};
    Waitable<uint32_t> wakeups_{0};
};

// A lock for work of microseconds: contenders spin a little, then sleep until it is given
// back. (A holder put off the processor would otherwise have every contender spin until it
// comes back.)
class BriefLock {
  public:
    void lock() {
        uint32_t free = Free;
        if (state_.compare_exchange_strong(free, Held, std::memory_order_acquire)) return;
        for (int32_t spins = 0; spins < SpinsBeforeSleeping; ++spins) {
            free = Free;
            if (state_.load(std::memory_order_relaxed) == Free &&
                state_.compare_exchange_weak(free, Held, std::memory_order_acquire))
                return;
            pauseSpinning();
        }
        // From here on the lock is marked as having sleepers, so that unlocking wakes one.
        while (state_.exchange(Contended, std::memory_order_acquire) != Free)
            state_.wait(Contended, std::memory_order_relaxed);
    }
    void unlock() {
        if (state_.exchange(Free, std::memory_order_release) == Contended) state_.notify_one();
    }

  private:
    static constexpr uint32_t Free = 0, Held = 1, Contended = 2;
    Waitable<uint32_t> state_{Free};
};

}  // namespace tintwell
