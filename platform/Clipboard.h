#pragma once

// The two clipboard formats: palettes (a logical-palette block, plus "#rrggbb" text for other
// programs) and device-independent bitmaps (carried as image/bmp, plus an image for others).
// The clipboard is touched only for the duration of one call.

#include <QImage>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/Rgb.h"

namespace tintwell {

void putPaletteOnClipboard(std::span<const Rgb> colors);
// The colours of a palette on the clipboard, at most 1024: our own block first, then a colour
// dropped by another program, then "#rrggbb" colours in text. Nothing when none is there.
std::optional<std::vector<Rgb>> paletteFromClipboard();

// `dib` is a BITMAPINFOHEADER block followed by its colour table and pixels.
void putDibOnClipboard(const std::vector<uint8_t>& dib, const QImage& image);
// A DIB block from the clipboard: ours, or any image Qt can decode, converted. Nothing when
// the clipboard holds no image.
std::optional<std::vector<uint8_t>> dibFromClipboard();

// The DIB block of a BMP file (its 14-byte file header removed); nothing when `bmp` is not one.
std::optional<std::vector<uint8_t>> dibFromBmpFile(std::span<const uint8_t> bmp);
// A BMP file around a DIB block.
std::vector<uint8_t> bmpFileFromDib(std::span<const uint8_t> dib);

}  // namespace tintwell
