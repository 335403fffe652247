#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/Palette.h"
#include "model/PaletteDocument.h"
#include "model/Rgb.h"

namespace tintwell {

// The message of the first saving rule that refuses `format` for a palette of `size`
// entries (extra-data flag, MS Draw's 101, 256 for all but Gimp/RIFF/Clipboard), if any.
std::optional<std::string> saveRefusal(uint32_t format, int32_t size);

// The bytes of `palette` in format 1..11 (the flag bits ignored).
std::vector<uint8_t> encodePalette(const Palette& palette, uint32_t format, Rgb blank);

// Checks and writes a palette to `path`; returns the message on refusal or failure.
std::optional<std::string> writePaletteFile(const Palette& palette, const std::string& path,
                                            uint32_t format, Rgb blank);

// savePaletteFile: writes the document and, on success only, marks it saved (change count
// 0, format code without the flag, file name). Returns the message to show on failure.
std::optional<std::string> savePaletteFile(PaletteDocument& document, const std::string& path,
                                           uint32_t format, Rgb blank);

}  // namespace tintwell
