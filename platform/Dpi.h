#pragma once

#include <cstdint>

namespace tintwell {

// Every length of the interface is given for 96 DPI; this is the one scaling rule, in integer
// arithmetic truncating toward zero.
inline int32_t scaled(int32_t n, int32_t dpi) {
    return n * dpi / 96;
}

}  // namespace tintwell
