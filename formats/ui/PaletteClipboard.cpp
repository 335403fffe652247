/*
 * Puts a palette on the clipboard and reads one back, with the entries' names in a separate block.
 * The writer adds names only when they match the colours one to one. The reader of names wants the
 * palette block present too and the caller's colour count, so names can't be paired with another
 * palette.
 */
#include "formats/ui/PaletteClipboard.h"

#include <algorithm>

#include "formats/ClipboardPalette.h"
#include "platform/Clipboard.h"

namespace tintwell {

namespace {

// Each name ended by a 0 byte, in the order of the colours.
constexpr const char* NamesMimeType = "application/x-tintwell-names";

}  // namespace

void putPaletteOnClipboard(std::span<const Rgb> colors, std::span<const std::string> names) {
    std::vector<ClipboardBlock> blocks = {{PaletteMimeType, encodeClipboardPalette(colors)}};
    const bool named =
        std::any_of(names.begin(), names.end(), [](const std::string& n) { return !n.empty(); });
    if (named && names.size() == colors.size()) {
        std::vector<uint8_t> bytes;
        for (const std::string& n : names) {
            // Zeros inside a name are dropped, since each would end it early and shift the later
            // names. {"a", "", "b"} becomes a 0 0 b 0.
            for (char ch : n)
                if (ch != '\0') bytes.push_back(static_cast<uint8_t>(ch));
            bytes.push_back(0);
        }
        blocks.push_back({NamesMimeType, std::move(bytes)});
    }
    putOnClipboard(blocks, QString::fromStdString(colorText(colors)));
}

std::vector<std::string> namesFromClipboard(size_t count) {
    if (!clipboardBlock(PaletteMimeType)) return {};
    const auto block = clipboardBlock(NamesMimeType);
    if (!block) return {};
    std::vector<std::string> names(1);
    for (uint8_t b : *block) {
        if (b == 0)
            names.emplace_back();
        else
            names.back().push_back(static_cast<char>(b));
    }
    names.pop_back();  // after the last name's 0
    if (names.size() != count) return {};
    return names;
}

std::optional<std::vector<Rgb>> paletteFromClipboard() {
    if (auto block = clipboardBlock(PaletteMimeType)) {
        auto colors = decodeClipboardPalette(*block);
        // A block that decodes to no colours counts as absent, so the next source gets its turn.
        if (!colors.empty()) return colors;
    }
    if (auto color = clipboardColor()) return std::vector<Rgb>{*color};
    if (auto text = clipboardText()) {
        auto colors = parseColorText(text->toStdString());
        if (!colors.empty()) return colors;
    }
    return std::nullopt;
}

}  // namespace tintwell
