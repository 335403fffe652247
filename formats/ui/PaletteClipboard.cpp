#include "formats/ui/PaletteClipboard.h"

#include "formats/ClipboardPalette.h"
#include "platform/Clipboard.h"

namespace tintwell {

void putPaletteOnClipboard(std::span<const Rgb> colors) {
    putOnClipboard({{PaletteMimeType, encodeClipboardPalette(colors)}},
                   QString::fromStdString(colorText(colors)));
}

std::optional<std::vector<Rgb>> paletteFromClipboard() {
    if (auto block = clipboardBlock(PaletteMimeType)) {
        auto colors = decodeClipboardPalette(*block);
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
