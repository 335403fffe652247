#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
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

// A bitmap's pixels (a BMP, DIB or clipboard file's: uncompressed, rows bottom up), read a
// stretch of rows at a time by positioned reads, top row first, as Image holds them. The
// whole-image readers read them all at once; the re-map's stream a few rows at a time in the
// image's order, from the end of the file up.
class DibRows {
  public:
    DibRows(const PositionedReader& file, int32_t bits, int32_t width, int32_t height,
            uint64_t pixelOffset);
    bool indexed() const { return bits_ == 4 || bits_ == 8; }
    // The bytes of a row as Image holds it: one index, or blue, green, red, a pixel.
    size_t rowBytes() const { return static_cast<size_t>(width_) * (indexed() ? 1 : 3); }
    // Rows first .. first + count - 1 from the top into `out`, rowBytes() apart; what the file
    // does not hold reads as zero. False when the memory to read them with cannot be had.
    bool read(int32_t first, int32_t count, uint8_t* out) const;

  private:
    const PositionedReader* file_;
    int32_t bits_, width_, height_;
    uint64_t pixelOffset_;
    uint64_t fileRowBytes_ = 0, fileStride_ = 0;
};

// A BMP file ("BM") as rows to be read in turn: its size and colour table, after the checks
// readBitmapImage makes, with its messages, but with the size rule of a streamed image
// (checkStreamedImageSize). The file must outlive it.
struct BitmapRows {
    DibRows rows;
    std::unique_ptr<Palette> palette;  // for an indexed image only
    int32_t width = 0, height = 0;
};
Result<BitmapRows> openBitmapRows(const PositionedReader& file);

// An image file as rows read in turn from the top, for the re-map's stream: a BMP (from the
// end of the file up) or a PNG that is not interlaced. The file must outlive it.
class ImageRowFile {
  public:
    virtual ~ImageRowFile() = default;
    int32_t width = 0, height = 0;
    std::unique_ptr<Palette> palette;  // for an indexed image only
    // Rows first .. first + count - 1, as Image holds them, asked for in turn from the top;
    // the message when they cannot be read.
    virtual Result<void> read(int32_t first, int32_t count, uint8_t* out) = 0;
};
// The message readImage gives where it refuses the file before its pixels; nothing (a null
// pointer) for a file of a kind that is read whole.
Result<std::unique_ptr<ImageRowFile>> openImageRows(const PositionedReader& file);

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

// The same bitmap written from a stream of result rows that is never held whole: each
// stretch of rows goes to its place in the file as it comes (see ProgressiveWriter), and
// `finish` adds the headers and puts the file in place. Only for a target written early:
// where early() is false, the whole result is to be saved another way.
class StreamedBitmap {
  public:
    StreamedBitmap(const std::string& path, const Palette& palette, int32_t width, int32_t height);
    bool early() const;
    // Result rows first .. first + count - 1, `stride` bytes apart with zero padding to a
    // multiple of 4; one thread at a time.
    Result<void> write(int32_t first, int32_t count, const uint8_t* rows, size_t stride);
    // Once every row is written; the target is untouched until then.
    Result<void> finish(const Palette& palette, Rgb blank);

  private:
    bool eightBit_;
    int32_t width_, height_;
    size_t head_, fileRow_;
    std::optional<ProgressiveWriter> writer_;
    std::vector<ByteSpan> pieces_;
    std::vector<uint8_t> packed_;
};

// The result as an indexed PNG: a colour table of the palette's first 256 entries (or fewer),
// and 1, 2, 4 or 8 bits a pixel, the fewest that hold every index the palette allows. Rows are
// compressed in bands of 256 rows or more, on up to `threads` threads (0: as many as the
// cores); the bytes are the same for every thread count. The message on failure. With a
// `transparent` entry, a transparency table makes that entry's pixels clear.
Result<void> saveResultPng(const std::string& path, const Palette& palette,
                           const RemapResult& result, int32_t threads = 0,
                           std::optional<int32_t> transparent = std::nullopt);

// Whether a result file named `path` is a PNG: ".png" at its end, in any case.
bool namesPngFile(const std::string& path);

// The same PNG written from a stream of result rows that is never held whole: each band of
// rows goes, once its last row comes, to helper threads that compress it, and is written after
// the one before, early (see ProgressiveWriter); the bytes are saveResultPng's. A few bands at
// most are held at a time. Only for a target written early.
class StreamedPng {
  public:
    StreamedPng(const std::string& path, const Palette& palette, int32_t width, int32_t height);
    ~StreamedPng();
    StreamedPng(const StreamedPng&) = delete;
    StreamedPng& operator=(const StreamedPng&) = delete;
    bool early() const;
    // Result rows first .. first + count - 1, in turn from the top, `stride` bytes apart; one
    // thread at a time.
    Result<void> write(int32_t first, int32_t count, const uint8_t* rows, size_t stride);
    // Once every row is written; the target is untouched until then.
    Result<void> finish();

  private:
    struct Pending;  // a whole band on its way to the file
    // Hands the band just filled on, to a helper or (with none) compressed here.
    void handOn();
    // Writes the compressed bands at the front in turn, waiting for the front one while more
    // than `keep` are held.
    Result<void> writeOut(size_t keep);
    void help();

    int32_t width_, height_;
    int depth_ = 8;
    size_t rowBytes_ = 0;
    std::vector<uint8_t> head_;
    std::optional<ProgressiveWriter> writer_;
    std::vector<uint8_t> raw_;  // the band being filled, as the stream's raw bytes
    int32_t next_ = 0;          // the next row to come
    size_t band_ = 0;           // the band being filled
    uint64_t at_ = 0;           // where the next band's chunk goes in the file
    unsigned long adler_ = 1;   // the stream's check sum so far
    size_t keep_ = 1;           // bands held at most besides the one being filled

    std::mutex lock_;
    std::condition_variable compressible_;          // helpers: a band came, or they are to end
    std::condition_variable compressed_;            // the writer: a band is compressed
    std::deque<std::unique_ptr<Pending>> pending_;  // under lock_: bands not yet written
    size_t written_ = 0;                            // under lock_: bands written
    size_t taken_ = 0;                              // under lock_: bands taken by helpers
    bool ending_ = false;                           // under lock_
    std::vector<std::thread> helpers_;
};

// The block the page's Copy hands to the clipboard: 8 bits, 256 table entries of which the
// first colorCount are the palette's, rows bottom up at offset 1064.
std::vector<uint8_t> buildDibBlock(const Palette& palette, const RemapResult& result);

}  // namespace tintwell
