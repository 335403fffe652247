#pragma once

// Palettes on the clipboard: our logical-palette block, plus "#rrggbb" lines for other
// programs.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/Rgb.h"

namespace tintwell {

// With the entries' names, when any has one: they travel in a block of their own beside ours,
// so that a paste inside the editor carries them.
void putPaletteOnClipboard(std::span<const Rgb> colors, std::span<const std::string> names = {});
// The colours of a palette on the clipboard, at most 1024: our own block first, then a colour
// dropped by another program, then a text made only of "#rrggbb" lines. Nothing when none is
// there.
std::optional<std::vector<Rgb>> paletteFromClipboard();
// The names that came with our own block of `count` colours; empty when there are none.
std::vector<std::string> namesFromClipboard(size_t count);

}  // namespace tintwell
