#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "io/PositionedReader.h"
#include "model/Palette.h"
#include "model/Result.h"
#include "model/Rgb.h"

namespace tintwell {

// A palette read from a file, with its format code and what the detection found
// (e.g. "JASC palette", "GIF image").
struct LoadedPalette {
    std::unique_ptr<Palette> palette;
    uint32_t format = 0;
    std::string kind;
};

// A true-colour bitmap: one value per pixel (red bits 16-23, green 8-15, blue 0-7, a 32-bit
// pixel's fourth byte in 24-31), for building a palette from its colours.
struct TrueColorPixels {
    std::vector<uint32_t> pixels;
    std::string kind;
    // For the kinds beyond the older bitmaps (PNG, JPEG) with at most 1024 different colours:
    // those colours in reading order, each where it first appears, so that a swatch strip
    // opens as it was published. Empty otherwise, and "Use all colors" takes the sorted order.
    std::vector<uint32_t> firstAppearance;
};

// The list "Use all colors" takes its colours from: the colours in reading order when the
// image has them, else the pixels sorted by countImageColors.
inline const std::vector<uint32_t>& colorsForUseAll(const TrueColorPixels& image) {
    return image.firstAppearance.empty() ? image.pixels : image.firstAppearance;
}

// What a file gives: its palette or, for a true-colour image, its pixels; or the message of
// the failure.
using LoadOutcome = Result<std::variant<LoadedPalette, TrueColorPixels>>;

// Opens `path`, detects its kind and reads it. Shared by the editor's Open and the CLI.
LoadOutcome readPaletteFile(const std::string& path, Rgb blank);

// The same on bytes already at hand; `path` only feeds the name rules.
LoadOutcome readPaletteFrom(const PositionedReader& file, const std::string& path, Rgb blank);

// The same read as the kind of format code `format` (1 to 15 or Kpl, of PaletteFormat), with
// no detection: for bytes whose kind only a name would tell, such as those of a pipe.
LoadOutcome readPaletteAs(const PositionedReader& file, uint32_t format, const std::string& path,
                          Rgb blank);

// The name test of the detection: the last three characters, a-z upper-cased, equal `suffix`.
bool fileNameEndsWith(const std::string& path, const char* suffix);

}  // namespace tintwell
