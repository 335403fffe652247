#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/Rgb.h"

namespace tintwell {

// A palette on the clipboard travels as a logical-palette block (version 0x300, entry count,
// then red, green, blue, flags per entry) and, for other programs, as "#rrggbb" lines.
inline constexpr const char* PaletteMimeType = "application/x-tintwell-palette";
inline constexpr uint16_t LogicalPaletteVersion = 0x300;
inline constexpr uint8_t PaletteEntryReserved = 1;  // the flag copied entries carry

std::vector<uint8_t> encodeClipboardPalette(std::span<const Rgb> colors);

// The entries of a logical-palette block, at most `maxEntries`; a block shorter than its
// count yields only the entries it holds, a malformed one none.
std::vector<Rgb> decodeClipboardPalette(std::span<const uint8_t> block, size_t maxEntries = 1024);

// One "#rrggbb" line per colour.
std::string colorText(std::span<const Rgb> colors);

// The colours of a text made only of "#rrggbb" lines (blank lines, surrounding spaces and
// CR LF allowed), at most `maxEntries`; none when any line is something else.
std::vector<Rgb> parseColorText(const std::string& text, size_t maxEntries = 1024);

}  // namespace tintwell
