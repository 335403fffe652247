#pragma once

#include <cstdint>
#include <vector>

#include "formats/ReaderResult.h"
#include "io/PositionedReader.h"

namespace tintwell {

// Binary palette formats: the seven written ones and the two read-only ones (AA Pro, raw).
ReaderResult readAct(const PositionedReader& file, const ReadContext& context);
ReaderResult readCmp(const PositionedReader& file, const ReadContext& context);
ReaderResult readColorTable(const PositionedReader& file, const ReadContext& context);
ReaderResult readDrHalo(const PositionedReader& file, const ReadContext& context);
ReaderResult readMsDraw(const PositionedReader& file, const ReadContext& context);
ReaderResult readRiff(const PositionedReader& file, const ReadContext& context);
ReaderResult readClipboardFile(const PositionedReader& file, const ReadContext& context);
ReaderResult readAaPro(const PositionedReader& file, const ReadContext& context);
// Raw RGB triples; `context.path` ending in "COL" selects the "AA palette" messages.
ReaderResult readRawPalette(const PositionedReader& file, const ReadContext& context);

// Writers take the blank colour for the filler entries some layouts need.
std::vector<uint8_t> writeAct(const Palette& palette, Rgb blank);
std::vector<uint8_t> writeCmp(const Palette& palette, Rgb blank);
std::vector<uint8_t> writeColorTable(const Palette& palette, Rgb blank);
std::vector<uint8_t> writeDrHalo(const Palette& palette, Rgb blank);
std::vector<uint8_t> writeMsDraw(const Palette& palette, Rgb blank);
std::vector<uint8_t> writeRiff(const Palette& palette, Rgb blank);
std::vector<uint8_t> writeClipboardFile(const Palette& palette, Rgb blank);

}  // namespace tintwell
