#pragma once

#include <cstdint>

namespace tintwell {

// The cores this process may run on: a taskset or container limit counts, not the machine's.
int32_t availableCores();

}  // namespace tintwell
