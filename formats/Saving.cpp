#include "formats/Saving.h"

// Placeholder bodies until saving is written.
namespace tintwell {
std::optional<std::string> saveRefusal(uint32_t, int32_t) { return std::nullopt; }
std::vector<uint8_t> encodePalette(const Palette&, uint32_t, Rgb) { return {}; }
std::optional<std::string> writePaletteFile(const Palette&, const std::string&, uint32_t, Rgb) {
    return std::string("not implemented");
}
std::optional<std::string> savePaletteFile(PaletteDocument&, const std::string&, uint32_t, Rgb) {
    return std::string("not implemented");
}
}  // namespace tintwell
