#pragma once

#include <cstdint>
#include <vector>

#include "formats/ReaderResult.h"
#include "io/PositionedReader.h"

namespace tintwell {

// Krita palettes (.kpl): RGB swatches with their names, the palette's name and its columns.
ReaderResult readKritaPalette(const PositionedReader& file, const ReadContext& context);
std::vector<uint8_t> writeKritaPalette(const Palette& palette);

}  // namespace tintwell
