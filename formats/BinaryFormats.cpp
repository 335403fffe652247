#include "formats/BinaryFormats.h"

// Placeholder bodies until the format family is written.
namespace tintwell {
ReaderResult readAct(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
ReaderResult readCmp(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
ReaderResult readColorTable(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
ReaderResult readDrHalo(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
ReaderResult readMsDraw(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
ReaderResult readRiff(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
ReaderResult readClipboardFile(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
ReaderResult readAaPro(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
ReaderResult readRawPalette(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
std::vector<uint8_t> writeAct(const Palette&, Rgb) { return {}; }
std::vector<uint8_t> writeCmp(const Palette&, Rgb) { return {}; }
std::vector<uint8_t> writeColorTable(const Palette&, Rgb) { return {}; }
std::vector<uint8_t> writeDrHalo(const Palette&, Rgb) { return {}; }
std::vector<uint8_t> writeMsDraw(const Palette&, Rgb) { return {}; }
std::vector<uint8_t> writeRiff(const Palette&, Rgb) { return {}; }
std::vector<uint8_t> writeClipboardFile(const Palette&, Rgb) { return {}; }
}  // namespace tintwell
