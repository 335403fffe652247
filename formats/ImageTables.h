#pragma once

#include <cstdint>
#include <vector>

#include "formats/ReaderResult.h"
#include "io/PositionedReader.h"

namespace tintwell {

// Colour tables of image files. Each reader goes straight to the table where the format (or
// its common layout) puts it and ignores the image itself. Every palette read here has format
// code 0: an image is never saved back in place.
ReaderResult readXcf(const PositionedReader& file, const ReadContext& context);
ReaderResult readGif(const PositionedReader& file, const ReadContext& context);
ReaderResult readPng(const PositionedReader& file, const ReadContext& context);
ReaderResult readIlbm(const PositionedReader& file, const ReadContext& context);
ReaderResult readPcx(const PositionedReader& file, const ReadContext& context);
ReaderResult readTga(const PositionedReader& file, const ReadContext& context);
ReaderResult readTiff(const PositionedReader& file, const ReadContext& context);
ReaderResult readLpf(const PositionedReader& file, const ReadContext& context);

// A Windows bitmap gives either its colour table (depth 0 to 8), or, for 16, 24 and 32 bits,
// one colour value per pixel: red in bits 16-23, green 8-15, blue 0-7 and, for 32-bit
// pixels, the pixel's fourth byte in bits 24-31. `table.error` is set on failure.
struct BitmapRead {
    ReaderResult table;
    bool trueColor = false;
    std::vector<uint32_t> pixels;
};
BitmapRead readBmp(const PositionedReader& file, const ReadContext& context);

}  // namespace tintwell
