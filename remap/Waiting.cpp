#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <synchapi.h>

#include "remap/Waiting.h"

namespace tintwell {

void sleepWhileEqual(const volatile void* address, const void* old, size_t size) {
    // A spurious return is fine: the caller looks at the value again.
    ::WaitOnAddress(const_cast<volatile void*>(address), const_cast<void*>(old), size, INFINITE);
}

void wakeOneAt(void* address) {
    ::WakeByAddressSingle(address);
}

void wakeAllAt(void* address) {
    ::WakeByAddressAll(address);
}

}  // namespace tintwell

#endif
