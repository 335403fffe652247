#include "io/LargeBuffer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tintwell {

void preferLargePages(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole large pages inside the buffer can be given; below two of them it is not worth
    // a call. The advice is a hint, so a refusal changes nothing.
    constexpr uintptr_t Large = uintptr_t(2) << 20;
    if (bytes < 2 * Large) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + Large - 1) & ~(Large - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(Large - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace tintwell
