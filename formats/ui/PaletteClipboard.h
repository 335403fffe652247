#pragma once

// Palettes on the clipboard: our logical-palette block, plus "#rrggbb" lines for other
// programs.

#include <optional>
#include <span>
#include <vector>

#include "model/Rgb.h"

namespace tintwell {

void putPaletteOnClipboard(std::span<const Rgb> colors);
// The colours of a palette on the clipboard, at most 1024: our own block first, then a colour
// dropped by another program, then a text made only of "#rrggbb" lines. Nothing when none is
// there.
std::optional<std::vector<Rgb>> paletteFromClipboard();

}  // namespace tintwell
