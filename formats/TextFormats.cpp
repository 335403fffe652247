#include "formats/TextFormats.h"

// Placeholder bodies until the format family is written.
namespace tintwell {
ReaderResult readJasc(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
ReaderResult readGimp(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
ReaderResult readCsv(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
ReaderResult readMap(const PositionedReader&, const ReadContext&) { return ReaderResult::failure("not implemented"); }
std::vector<uint8_t> writeJasc(const Palette&) { return {}; }
std::vector<uint8_t> writeGimp(const Palette&) { return {}; }
std::vector<uint8_t> writeCsv(const Palette&) { return {}; }
std::vector<uint8_t> writeMap(const Palette&) { return {}; }
}  // namespace tintwell
