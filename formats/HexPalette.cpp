#include <cstdio>

#include "formats/PaletteFormat.h"
#include "formats/SwatchFormats.h"
#include "formats/TextLines.h"

namespace tintwell {

// Palette sites (Lospec and others) publish a palette as one RRGGBB a line, with no header.
// A leading "#" is taken too, since hand-made lists often carry one.
ReaderResult readHexPalette(const PositionedReader& file, const ReadContext&) {
    HexLineRules rules;
    rules.allowHash = true;
    rules.kindName = "hex palette";
    rules.expected = "an RRGGBB";
    return readHexLines(file, rules, PaletteFormat::Hex);
}

std::vector<uint8_t> writeHexPalette(const Palette& palette) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(palette.size()) * 7);
    char line[8];
    for (int32_t i = 0; i < palette.size(); ++i) {
        const Rgb c = palette.color(i);
        std::snprintf(line, sizeof line, "%02x%02x%02x\n", c.red, c.green, c.blue);
        out.insert(out.end(), line, line + 7);
    }
    return out;
}

}  // namespace tintwell
