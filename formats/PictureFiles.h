#pragma once

// Images as people keep them today: PNG, JPEG and GIF, decoded in full with the field's own
// libraries (libpng, libjpeg-turbo, giflib). Both the re-mapping page and the palette-from-
// image path take them, so they live here and carry no type of either.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ImageReading.h"
#include "io/PositionedReader.h"
#include "model/Result.h"
#include "model/Rgb.h"

namespace tintwell {

// An image read in full: indexed when `palette` holds colours (one index byte per pixel),
// direct otherwise (blue, green, red per pixel). Rows from the top, no padding.
struct DecodedPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    std::vector<Rgb> palette;
    // One opacity a pixel (0 transparent to 255 opaque), when asked for and the file has any
    // transparency; empty otherwise.
    std::vector<uint8_t> alpha;

    bool indexed() const { return !palette.empty(); }
};

// Whether a decoder also gives each pixel's opacity (the re-mapping page keeps it for a PNG
// result), or drops it as the palette paths always have.
enum class Alpha { Drop, Keep };

enum class PictureKind { None, Png, Jpeg, Gif };

// The kind by the first bytes of the file.
PictureKind pictureKind(const uint8_t first[4]);

// PNG of every colour type and depth, interlaced or not: palette images stay indexed; 16-bit
// samples are scaled to 8; alpha (an alpha channel or the transparency chunk) is dropped as a
// bitmap's fourth byte is, unless it is to be kept.
Result<DecodedPicture> decodePng(const PositionedReader& file, Alpha alpha = Alpha::Drop);
// JPEG, baseline or progressive, colour or greyscale; CMYK and YCCK are converted to RGB.
Result<DecodedPicture> decodeJpeg(const PositionedReader& file);
// The first frame of a GIF, indexed by its own colour table (local, else global); its
// transparent index, when kept, as the alpha of the pixels that hold it.
Result<DecodedPicture> decodeGif(const PositionedReader& file, Alpha alpha = Alpha::Drop);
// By pictureKind; "Tintwell could not recognise this file type." for other files.
Result<DecodedPicture> decodePicture(const PositionedReader& file, Alpha alpha = Alpha::Drop);

namespace picture_messages {
inline constexpr const char* DamagedPng = "This PNG file is damaged or incomplete.";
inline constexpr const char* DamagedJpeg =
    "This JPEG file is damaged, incomplete or of a kind Tintwell cannot read.";
inline constexpr const char* DamagedGif = "This GIF file is damaged or incomplete.";
inline constexpr const char* GifWithoutImage = "This GIF file holds no image.";
inline constexpr const char* GifWithoutColors = "This GIF file has no colour table.";
inline constexpr const char* NoMemory = read_messages::NoMemory;
}  // namespace picture_messages

// A PNG read a stretch of rows at a time, top row first, as decodePng reads it (alpha
// dropped), for the re-map's stream: the file is read once, front to back, and only the rows
// asked for are held.
class PngRows {
  public:
    // The message decodePng gives where the file is refused before its rows, but with the
    // size rule of a streamed image (checkStreamedImageSize); nothing (a null pointer) for an
    // interlaced image, whose rows come in passes: it is read whole instead.
    static Result<std::unique_ptr<PngRows>> open(const PositionedReader& file);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    int32_t width() const;
    int32_t height() const;
    const std::vector<Rgb>& palette() const;  // empty for a direct image
    // The next `count` rows into `out`, one index or blue, green, red a pixel, with no
    // padding; the message when the file is damaged or ends before them.
    Result<void> read(int32_t count, uint8_t* out);

  private:
    struct State;
    explicit PngRows(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Reads a file front to back in large blocks, from `from` on: for the decoders' callbacks and
// the run-length decoders of the Use Palette page.
class StreamReader {
  public:
    explicit StreamReader(const PositionedReader& file, uint64_t from = 0)
        : file_(file), pos_(from) {}
    // Copies up to n bytes to out; fewer only at the end of the file.
    size_t take(uint8_t* out, size_t n);
    // What is left of the current block, or the next block, in place; null at the end.
    const uint8_t* next(size_t& n);

  private:
    bool refill();

    const PositionedReader& file_;
    uint64_t pos_ = 0;  // where the next block starts
    std::vector<uint8_t> block_;
    size_t at_ = 0, length_ = 0;
};

// The size rules and the pixel buffer every decoder shares: the message when the size is not
// acceptable or the memory cannot be had, else null (and `picture` sized). The decoders carry
// it through their libraries' long jumps, which no object with a destructor may be left by.
const char* allocatePicture(DecodedPicture& picture, int64_t width, int64_t height,
                            size_t bytesPerPixel);

}  // namespace tintwell
