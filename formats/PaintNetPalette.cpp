#include <cstdio>
#include <string>

#include "formats/PaletteFormat.h"
#include "formats/SwatchFormats.h"
#include "formats/TextLines.h"

namespace tintwell {

// Paint.NET keeps palettes as text: ";" comment lines, then one AARRGGBB a line. Lines of
// six digits are taken as opaque colours, as Paint.NET itself takes them.
ReaderResult readPaintNetPalette(const PositionedReader& file, const ReadContext&) {
    HexLineRules rules;
    rules.comment = ';';
    rules.allowAlpha = true;
    rules.kindName = "Paint.NET palette";
    rules.expected = "an AARRGGBB";
    // Transparency the editor cannot keep would be lost by saving in place.
    rules.droppedAlphaFlags = PaletteFormat::ExtraDataFlag;
    return readHexLines(file, rules, PaletteFormat::PaintNet);
}

std::vector<uint8_t> writePaintNetPalette(const Palette& palette) {
    std::string text =
        "; paint.net Palette File\r\n"
        "; Lines that start with a semicolon are comments.\r\n"
        "; Colors are written as AARRGGBB in hexadecimal.\r\n"
        "; Palette Name: Tintwell\r\n"
        "; Colors: " +
        std::to_string(palette.size()) + "\r\n";
    char line[11];
    for (int32_t i = 0; i < palette.size(); ++i) {
        const Rgb c = palette.color(i);
        std::snprintf(line, sizeof line, "FF%02X%02X%02X", c.red, c.green, c.blue);
        text += line;
        text += "\r\n";
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace tintwell
