/*
 * Counts the cores in the caller's affinity mask on Linux, otherwise those the standard library
 * reports, and gives at least 1.
 */
#include "io/Processors.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tintwell {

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

}  // namespace tintwell
