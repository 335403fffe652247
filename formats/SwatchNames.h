#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/PositionedReader.h"

namespace tintwell {

// Colour names as the Adobe swatch kinds store them: big-endian UTF-16, ended by a 0 unit.

// `units` units at `at`, up to the first 0 unit, as UTF-8.
std::string readUtf16beName(const PositionedReader& file, uint64_t at, uint64_t units);

// The name's units, then the 0 that ends it; the return value counts both.
uint32_t appendUtf16beName(std::vector<uint8_t>& out, std::string_view utf8);
// The number of units appendUtf16beName writes for `utf8`.
uint32_t utf16beNameUnits(std::string_view utf8);

// What these kinds write for an entry without a name of its own ("Color 1" for entry 0). Read
// back, it is no name, so a palette saved without names opens without them.
std::string placeholderColorName(int32_t index);
std::string nameOrPlaceholder(const std::string& name, int32_t index);
std::string nameUnlessPlaceholder(std::string name, int32_t index);

}  // namespace tintwell
