#pragma once

#include <cstdint>
#include <vector>

#include "formats/ReaderResult.h"
#include "io/PositionedReader.h"

namespace tintwell {

// Palettes as palette sites and design tools hand them out today: Lospec hex lists, Paint.NET
// text palettes, Adobe Photoshop swatches (.aco) and Adobe Swatch Exchange (.ase).
ReaderResult readHexPalette(const PositionedReader& file, const ReadContext& context);
ReaderResult readPaintNetPalette(const PositionedReader& file, const ReadContext& context);
ReaderResult readAcoPalette(const PositionedReader& file, const ReadContext& context);
ReaderResult readAsePalette(const PositionedReader& file, const ReadContext& context);

std::vector<uint8_t> writeHexPalette(const Palette& palette);
std::vector<uint8_t> writePaintNetPalette(const Palette& palette);
std::vector<uint8_t> writeAcoPalette(const Palette& palette);
std::vector<uint8_t> writeAsePalette(const Palette& palette);

}  // namespace tintwell
