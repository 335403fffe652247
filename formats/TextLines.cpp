/*
 * Turns a text file of one hexadecimal colour a line into a palette under the caller's rules; the
 * first bad line fails the whole read, and colours are gathered in a list first because the
 * palette is created at its final size.
 */
#include "formats/TextLines.h"

#include <vector>

namespace tintwell {

namespace {
constexpr size_t MaxEntries = 1024;
}

ReaderResult readHexLines(const PositionedReader& file, const HexLineRules& rules,
                          uint32_t format) {
    bool droppedAlpha = false;
    std::vector<Rgb> colors;
    TextLines lines(file);
    while (auto line = lines.next()) {
        if (line->empty() || (rules.comment != '\0' && (*line)[0] == rules.comment)) continue;
        std::string digits = *line;
        if (rules.allowHash && !digits.empty() && digits[0] == '#') digits.erase(0, 1);
        std::optional<uint32_t> value;
        // A cut line can still trim to a valid colour, such as six digits, 250 spaces and then
        // more text, so the mark is tested before parsing.
        if (!lines.overlong()) {
            value = hexValue(digits, 6);
            if (!value && rules.allowAlpha) {
                value = hexValue(digits, 8);
                if (value && (*value >> 24) != 0xFF) droppedAlpha = true;
            }
        }
        if (!value) {
            return Failure{"Line " + std::to_string(lines.number()) + " of this " + rules.kindName +
                           " file is not " + rules.expected + " colour."};
        }
        // Tested before the push, so 1024 colours pass and the next one fails.
        if (colors.size() == MaxEntries) {
            return Failure{std::string("This ") + rules.kindName + " file is too large."};
        }
        // Each cast keeps the low byte: 80FF8000 gives red FF, green 80, blue 00, and the alpha
        // falls away.
        colors.push_back(Rgb{uint8_t(*value >> 16), uint8_t(*value >> 8), uint8_t(*value)});
    }
    if (colors.empty()) {
        return Failure{std::string("This ") + rules.kindName + " file holds no colours."};
    }
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i)
        palette->setColor(static_cast<int32_t>(i), colors[i]);
    return FilePalette{std::move(palette), format | (droppedAlpha ? rules.droppedAlphaFlags : 0)};
}

}  // namespace tintwell
