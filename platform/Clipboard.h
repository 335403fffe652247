#pragma once

// The clipboard, touched only for the duration of one call. Blocks travel under MIME types;
// a text and an image may go along for other programs. Device-independent bitmaps (a
// BITMAPINFOHEADER block with its colour table and pixels) have their own pair of calls.

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/Rgb.h"

namespace tintwell {

struct ClipboardBlock {
    std::string mimeType;
    std::vector<uint8_t> bytes;
};

// Replaces what the clipboard holds: the blocks, and a text and an image when given.
void putOnClipboard(const std::vector<ClipboardBlock>& blocks, const QString& text = {},
                    const QImage& image = {});
// The block of one type, if the clipboard holds it.
std::optional<std::vector<uint8_t>> clipboardBlock(const std::string& mimeType);
// A colour another program placed (application/x-color), a text.
std::optional<Rgb> clipboardColor();
std::optional<QString> clipboardText();

// A DIB block: ours travels as it is, and inside a BMP file and as an image for others.
void putDibOnClipboard(const std::vector<uint8_t>& dib, const QImage& image);
// A DIB block from the clipboard. Our own block is taken as it is; a bitmap from any other
// program (a BMP of any header size and depth, bottom-up or top-down, or any image Qt can
// decode) is decoded and rebuilt as a plain DIB: 8-bit with its colour table for an indexed
// image, 24-bit otherwise, rows bottom-up. Nothing when the clipboard holds no image.
std::optional<std::vector<uint8_t>> dibFromClipboard();

// A plain DIB (40-byte header, bottom-up) of an image, as described above.
std::vector<uint8_t> dibFromImage(const QImage& image);
// The DIB block of a BMP file (its 14-byte file header removed); nothing when `bmp` is not one.
std::optional<std::vector<uint8_t>> dibFromBmpFile(std::span<const uint8_t> bmp);
// A BMP file around a DIB block.
std::vector<uint8_t> bmpFileFromDib(std::span<const uint8_t> dib);

}  // namespace tintwell
