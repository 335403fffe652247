/*
 * Pairs a reader with a writer for each text palette format: readers take a file and a context and
 * return a ReaderResult, while writers take only a Palette and return the bytes, leaving their
 * storage to the caller.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "formats/ReaderResult.h"
#include "io/PositionedReader.h"

namespace tintwell {

// JASC, GIMP, CSV and MAP text palettes.
ReaderResult readJasc(const PositionedReader& file, const ReadContext& context);
ReaderResult readGimp(const PositionedReader& file, const ReadContext& context);
ReaderResult readCsv(const PositionedReader& file, const ReadContext& context);
ReaderResult readMap(const PositionedReader& file, const ReadContext& context);

std::vector<uint8_t> writeJasc(const Palette& palette);
std::vector<uint8_t> writeGimp(const Palette& palette);
std::vector<uint8_t> writeCsv(const Palette& palette);
std::vector<uint8_t> writeMap(const Palette& palette);

}  // namespace tintwell
