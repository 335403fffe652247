#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/Palette.h"
#include "model/Result.h"
#include "model/Rgb.h"

namespace tintwell {

// What every palette reader gets besides the file: the path (for name rules) and the blank
// colour for entries that no byte of the file fills.
struct ReadContext {
    std::string path;
    Rgb blank{0, 0, 0};
};

// A palette read from a file, with its PaletteFormat code.
struct FilePalette {
    std::unique_ptr<Palette> palette;
    uint32_t format = 0;
};

// What a palette reader gives: the palette, or the one message that explains the failure.
using ReaderResult = Result<FilePalette>;

}  // namespace tintwell
