#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/AtomicWriter.h"
#include "io/PositionedReader.h"
#include "model/Palette.h"
#include "model/Result.h"
#include "model/Rgb.h"
#include "remap/Image.h"

namespace tintwell {

namespace image_messages {
inline constexpr const char* CannotOpen = OpenFailedMessage;
inline constexpr const char* Unrecognised = read_messages::Unrecognised;
inline constexpr const char* NoClipboardImage =
    "This Windows Clipboard file has no recognisable images.";
inline constexpr const char* BitmapDepth =
    "Windows Bitmap and Clipboard files must contain a 4-bit, 8-bit, 24-bit, or 32-bit bitmap.";
inline constexpr const char* ClipboardDepth =
    "Clipboard must contain a 4-bit, 8-bit, 24-bit, or 32-bit bitmap.";
inline constexpr const char* LbmKind = "Tintwell cannot load this type of LBM file.";
inline constexpr const char* LbmPlanes = "LBM files must contain an 8-bit bitmap.";
inline constexpr const char* LbmPalette = read_messages::LbmPaletteTooLarge;
inline constexpr const char* PcxVersion = "PCX files must contain an 8-bit or 24-bit bitmap.";
inline constexpr const char* CannotCreate = CreateFailedMessage;
inline constexpr const char* CannotWrite = WriteFailedMessage;
}  // namespace image_messages

// An image read in full, or the one message that explains why not. The caller replaces its
// image only on success, so a failed read leaves the previous image as it was.
using ImageRead = Result<Image>;

// The "&Load..." readers. The kind is chosen by the first bytes, not by the name.
ImageRead readImageFile(const std::string& path);
ImageRead readImage(const PositionedReader& file);

// One reader per kind, over a file or bytes at hand.
ImageRead readBitmapImage(const PositionedReader& file);     // "BM": BMP and DIB files
ImageRead readClipboardImage(const PositionedReader& file);  // Windows Clipboard files
ImageRead readLbmImage(const PositionedReader& file);        // IFF ILBM and PBM
ImageRead readPcxImage(const PositionedReader& file);        // PCX version 5
ImageRead readPictureImage(const PositionedReader& file);    // PNG, JPEG, GIF (first frame)

// A device-independent bitmap block as pasted from the clipboard (4, 8, 24 or 32 bits).
ImageRead readDibBlock(const PositionedReader& block);

// The "&Save as..." bitmap: 8 bits with a 256-entry table when the palette has more than 16
// entries, else 4 bits with 16; table entries the palette lacks are the blank colour.
std::vector<uint8_t> buildResultBitmap(const Palette& palette, const RemapResult& result,
                                       Rgb blank);
// Writes that bitmap to `path` so that an existing file survives any failure; the message on
// failure.
Result<void> saveResultBitmap(const std::string& path, const Palette& palette,
                              const RemapResult& result, Rgb blank);

// The same bitmap written while the result is being made: the rows of an 8-bit file are the
// result's own, so finished rows go to their places in the file (see ProgressiveWriter)
// once the rows from the top down to them are finished and make some hundreds of kilobytes
// (small writes between the pages the system is writing out cost more than they save), and
// `finish` adds the headers and puts the file in place. The target is untouched before
// `finish`; a 4-bit file, a small one, or a result of another size than announced, is
// written whole then.
class ResultBitmapSaver {
  public:
    ResultBitmapSaver(const std::string& path, const Palette& palette, int32_t width,
                      int32_t height);
    // Rows first .. first + count - 1 of `result` are final; from any thread.
    void rows(const RemapResult& result, int32_t first, int32_t count);
    Result<void> finish(const Palette& palette, const RemapResult& result, Rgb blank);

  private:
    // Rows from..to - 1, which lie in one stretch of the file.
    void write(const RemapResult& result, int32_t from, int32_t to);

    std::string path_;
    bool eightBit_;
    int32_t width_, height_;
    size_t head_, stride_;
    std::optional<ProgressiveWriter> writer_;
    std::mutex lock_;
    std::vector<bool> finished_;  // under lock_
    int32_t prefix_ = 0;          // under lock_: rows finished from the top
    int32_t handed_ = 0;          // under lock_: rows from the top given to the writer
};

// The result as an indexed PNG: a colour table of the palette's first 256 entries (or fewer),
// and 1, 2, 4 or 8 bits a pixel, the fewest that hold every index the palette allows. Rows are
// compressed in bands on up to `threads` threads (0: as many as the cores); the message on
// failure. With a `transparent` entry, a transparency table makes that entry's pixels clear.
Result<void> saveResultPng(const std::string& path, const Palette& palette,
                           const RemapResult& result, int32_t threads = 0,
                           std::optional<int32_t> transparent = std::nullopt);

// Whether a result file named `path` is a PNG: ".png" at its end, in any case.
bool namesPngFile(const std::string& path);

// The block the page's Copy hands to the clipboard: 8 bits, 256 table entries of which the
// first colorCount are the palette's, rows bottom up at offset 1064.
std::vector<uint8_t> buildDibBlock(const Palette& palette, const RemapResult& result);

}  // namespace tintwell
