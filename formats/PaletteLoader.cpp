#include "formats/PaletteLoader.h"

// Placeholder bodies until the loader is written.
namespace tintwell {
LoadOutcome readPaletteFile(const std::string&, Rgb) { return LoadFailure{"not implemented"}; }
LoadOutcome readPaletteFrom(const PositionedReader&, const std::string&, Rgb) {
    return LoadFailure{"not implemented"};
}
bool fileNameEndsWith(const std::string&, const char*) { return false; }
}  // namespace tintwell
