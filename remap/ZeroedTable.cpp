/*
 * Gets zeroed memory from mmap where there is one, else from calloc, and throws std::bad_alloc on
 * failure.
 */
#include "remap/ZeroedTable.h"

#include <cstdlib>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

namespace tintwell {

void* mapZeroed(size_t bytes, bool populate) {
#if defined(__unix__) || defined(__APPLE__)
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#if defined(MAP_POPULATE)
    if (populate) flags |= MAP_POPULATE;
#else
    (void)populate;
#endif
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null.
    if (p == MAP_FAILED) throw std::bad_alloc();
#else
    (void)populate;
    void* p = std::calloc(bytes, 1);
    if (!p) throw std::bad_alloc();
#endif
    return p;
}

// The size must be the one mapped: munmap releases by length, while free needs only the pointer.
void unmapZeroed(void* p, size_t bytes) {
#if defined(__unix__) || defined(__APPLE__)
    ::munmap(p, bytes);
#else
    (void)bytes;
    std::free(p);
#endif
}

}  // namespace tintwell
