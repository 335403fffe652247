/*
 * Turns image files and clipboard blocks into an Image: top row first, one index or blue, green,
 * red a pixel, with a palette when indexed. readImage picks a reader from the first four bytes;
 * openImageRows does the like for callers that take rows in turn. The bitmap readers share one
 * header check and DibRows, which flips and converts rows, while LBM and PCX pull their pixels
 * through run decoders that keep their state from row to row. PNG, JPEG and GIF are handed to the
 * picture decoder. Sizes are checked before pixel memory is taken, and refusals come back as a
 * Failure with a message.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "formats/ImageReading.h"
#include "formats/PictureFiles.h"
#include "io/ByteOrder.h"
#include "io/LargeBuffer.h"
#include "remap/ImageFiles.h"

namespace tintwell {

namespace m = image_messages;

namespace {

// Reserves the pixel buffer; false when the memory cannot be had.
bool reserve(std::vector<uint8_t>& buffer, uint64_t bytes) {
    // A size beyond what a vector can hold throws length_error rather than bad_alloc; both are
    // caught, so a huge image ends in a message and not in an exception.
    try {
        assignLarge<uint8_t>(buffer, static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

}  // namespace

// Works out the row layout only; nothing is read from the file here. The object keeps a pointer to
// the file, which must therefore outlive it and its copies.
DibRows::DibRows(const PositionedReader& file, int32_t bits, int32_t width, int32_t height,
                 uint64_t pixelOffset)
    : file_(&file), bits_(bits), width_(width), height_(height), pixelOffset_(pixelOffset) {
    const uint64_t w = static_cast<uint64_t>(width);
    switch (bits) {
        case 4:
            // Two pixels share a byte and an odd last pixel takes one of its own: 5 pixels need 3
            // bytes.
            fileRowBytes_ = (w + 1) / 2;
            break;
        case 8:
            fileRowBytes_ = w;
            break;
        case 16:
            fileRowBytes_ = 2 * w;
            break;
        case 24:
            fileRowBytes_ = 3 * w;
            break;
        default:
            fileRowBytes_ = 4 * w;
            break;
    }
    // Rounds up to a multiple of 4, as bitmap rows are padded: 5 pixels of 24 bits are 15 bytes
    // and take 16 in the file.
    fileStride_ = (fileRowBytes_ + 3) & ~uint64_t(3);
}

// Maps the rows asked for, counted from the top, to file rows counted from the bottom. With height
// 10, first 2 and count 3, from is 5 and to is 8; file row 7 is image row 2 and goes to the start
// of `out`. The caller must keep first + count within the height, or the unsigned subtraction
// wraps.
bool DibRows::read(int32_t first, int32_t count, uint8_t* out) const {
    const uint64_t h = static_cast<uint64_t>(height_);
    const uint64_t w = static_cast<uint64_t>(width_);
    const uint64_t rowBytes = this->rowBytes();
    // The rows lie bottom up, so these are file rows from..to - 1, read in the file's order.
    const uint64_t from = h - static_cast<uint64_t>(first) - static_cast<uint64_t>(count);
    const uint64_t to = h - static_cast<uint64_t>(first);
    auto outRow = [&](uint64_t fileRow) { return out + (to - 1 - fileRow) * rowBytes; };
    if (bits_ == 8 || bits_ == 24) {
        // Rows that need no converting are read straight into their places, a batch of rows
        // per call; their padding goes to a scratch word.
        uint8_t padding[4];
        constexpr uint64_t RowsPerBatch = 1024;
        std::vector<std::span<uint8_t>> pieces;
        try {
            // Two pieces a row, its pixels and its padding. Reserving for the largest batch here
            // means the emplace_back calls below never allocate, so this is the one place where
            // memory can run out.
            pieces.reserve(2 * std::min(RowsPerBatch, to - from));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (uint64_t batch = from; batch < to; batch += RowsPerBatch) {
            pieces.clear();
            for (uint64_t fileRow = batch; fileRow < std::min(to, batch + RowsPerBatch);
                 ++fileRow) {
                pieces.emplace_back(outRow(fileRow), rowBytes);
                // Between 0 and 3 bytes. The piece is needed even though its content is dropped,
                // since it moves the read on to the start of the next row.
                pieces.emplace_back(padding, fileStride_ - rowBytes);
            }
            // The pieces follow the file's order while their targets run backwards through `out`,
            // so one forward read also turns the rows over.
            file_->readScattered(pixelOffset_ + batch * fileStride_, pieces);
        }
        return true;
    }
    // Rows are read a few hundred kilobytes at a time: one read per row costs more than the
    // conversion for wide images.
    const uint64_t rowsPerRead = std::max<uint64_t>(1, (uint64_t(1) << 18) / fileStride_);
    std::vector<uint8_t> chunk;
    // A request of fewer rows than one read holds gets a buffer of just its own size.
    if (!reserve(chunk, std::min(rowsPerRead, to - from) * fileStride_)) return false;
    for (uint64_t fileRow = from; fileRow < to; ++fileRow) {
        // Rows are counted from `from`, so the first pass always fills the chunk. With a stride of
        // 4000 bytes a read takes 65 rows, and the next one comes at the 66th.
        const uint64_t inChunk = (fileRow - from) % rowsPerRead;
        if (inChunk == 0) {
            // The last read stops at `to`, so it neither reads rows that were not asked for nor
            // overruns the smaller buffer of a short request.
            const uint64_t rows = std::min(rowsPerRead, to - fileRow);
            file_->read(pixelOffset_ + fileRow * fileStride_, chunk.data(),
                        static_cast<size_t>(rows * fileStride_));
        }
        const uint8_t* row = chunk.data() + inChunk * fileStride_;
        uint8_t* dst = outRow(fileRow);
        switch (bits_) {
            case 4:
                // The high half of a byte is the left pixel: 0x3A gives index 3, then 10.
                for (uint64_t x = 0; x < w; ++x)
                    dst[x] = (x % 2 == 0) ? (row[x / 2] >> 4) : (row[x / 2] & 0x0F);
                break;
            case 16:
                for (uint64_t x = 0; x < w; ++x) {
                    // Five bits a channel with blue lowest; the top bit is ignored. 0x7C00 is full
                    // red, with green and blue 0.
                    const uint32_t v = getU16le(row + 2 * x);
                    dst[3 * x] = widen5(v & 31);
                    dst[3 * x + 1] = widen5((v >> 5) & 31);
                    dst[3 * x + 2] = widen5((v >> 10) & 31);
                }
                break;
            default:
                // The fourth byte of each pixel is dropped, so a 32-bit bitmap yields no alpha.
                for (uint64_t x = 0; x < w; ++x) {
                    dst[3 * x] = row[4 * x];
                    dst[3 * x + 1] = row[4 * x + 1];
                    dst[3 * x + 2] = row[4 * x + 2];
                }
                break;
        }
    }
    return true;
}

namespace {

// A picture's colour table as the image's palette.
std::unique_ptr<Palette> paletteOf(const std::vector<Rgb>& colors) {
    // Entries keep their positions, because the pixels refer to them by index.
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i)
        palette->setColor(static_cast<int32_t>(i), colors[i]);
    return palette;
}

// For the readers whose formats give no alpha here: the last member, where readPictureImage puts
// it, stays empty.
ImageRead success(std::vector<uint8_t> pixels, std::unique_ptr<Palette> palette, int32_t width,
                  int32_t height) {
    return Image{std::move(pixels), std::move(palette), width, height, {}};
}

// Pixels of an uncompressed bitmap: rows bottom up, each padded to 4 bytes.
ImageRead readDibPixels(const PositionedReader& file, int32_t bits, int32_t width, int32_t height,
                        uint64_t tableOffset, uint64_t pixelOffset) {
    // Reads the whole image as a single stretch of rows. The table comes last, so an image too
    // large for memory is refused before its colours are read.
    const DibRows rows(file, bits, width, height, pixelOffset);
    std::vector<uint8_t> pixels;
    if (!reserve(pixels, rows.rowBytes() * static_cast<uint64_t>(height)))
        return Failure{m::NoMemory};
    if (!rows.read(0, height, pixels.data())) return Failure{m::NoMemory};
    std::unique_ptr<Palette> palette;
    if (rows.indexed())
        palette = readEntryTable(file, tableOffset, bits == 4 ? 16 : 256, BgrxEntries);
    return success(std::move(pixels), std::move(palette), width, height);
}

// A 16-bit bitmap is accepted from a file, though readDibBlock refuses one from the clipboard.
bool acceptedFileDepth(int32_t bits) {
    return bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The header of a bitmap in a file, at `header`: its depth, size, colour table and pixels.
struct FileDib {
    // The two offsets, `table` and `pixels`, count from the start of the file, not from the
    // header.
    int32_t bits, width, height;
    uint64_t table, pixels;
};

// The pixels at `pixelOffset`, or, when it is absent, directly after the colour table.
// `streamed`: the size rule of a streamed image.
Result<FileDib> readFileDibHeader(const PositionedReader& file, uint64_t header,
                                  std::optional<uint64_t> pixelOffset, bool streamed = false) {
    // The depth is tested before the size, so a header wrong in both gets the depth message. Later
    // code relies on this: DibRows treats any depth it does not name as 32 bits.
    const int32_t bits = file.u8(header + 14);
    if (!acceptedFileDepth(bits)) return Failure{m::BitmapDepth};
    const int32_t width = static_cast<int32_t>(file.u32le(header + 4));
    const int32_t height = static_cast<int32_t>(file.u32le(header + 8));
    const char* refusal =
        streamed ? checkStreamedImageSize(width, height) : checkImageSize(width, height);
    if (refusal) return Failure{refusal};
    // The colour table is taken to start 40 bytes after the header does. Without a given offset
    // the pixels follow its 16 or 256 entries of 4 bytes, hence 64 and 1024; deeper bitmaps have
    // no table to skip.
    const uint64_t table = header + 40;
    uint64_t pixels = table;
    if (pixelOffset)
        pixels = *pixelOffset;
    else if (bits == 4)
        pixels = table + 64;
    else if (bits == 8)
        pixels = table + 1024;
    return FileDib{bits, width, height, table, pixels};
}

ImageRead readFileDib(const PositionedReader& file, uint64_t header,
                      std::optional<uint64_t> pixelOffset) {
    const auto dib = readFileDibHeader(file, header, pixelOffset);
    if (!dib) return dib.failure();
    return readDibPixels(file, dib->bits, dib->width, dib->height, dib->table, dib->pixels);
}

// Sequential bytes of a file from an offset, one at a time; zero once the file has ended.
class ByteStream {
  public:
    ByteStream(const PositionedReader& file, uint64_t offset) : in_(file, offset) {}

    // Loads the next block when the current one is used up, so it is true only when no byte is
    // left. Since get() gives 0 past the end, a decoder has to ask here first to tell the end from
    // a real zero.
    bool atEnd() { return at_ == size_ && !refill(); }
    uint8_t get() {
        if (at_ == size_ && !refill()) return 0;
        return data_[at_++];
    }

  private:
    bool refill() {
        data_ = in_.next(size_);
        at_ = 0;
        return data_ != nullptr;
    }

    StreamReader in_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
};

// ByteRun1 as one continuous stream: a run may go on into the next row, and one that
// passes the end of the image is cut there.
class ByteRun1 {
  public:
    ByteRun1(const PositionedReader& file, uint64_t offset) : in_(file, offset) {}

    // Fills out[0..n); what the file no longer holds stays as it is.
    void produce(uint8_t* out, size_t n) {
        // The run in progress lives in the members, so a call may stop in the middle of it and the
        // next call goes on from there. A literal run cut short by the end of the file gives
        // zeros; at the end between runs, the rest of `out` is left alone.
        size_t done = 0;
        while (done < n) {
            if (literal_ > 0) {
                out[done++] = in_.get();
                --literal_;
            } else if (repeat_ > 0) {
                out[done++] = value_;
                --repeat_;
            } else {
                if (in_.atEnd()) return;
                // 0 to 127 announces control + 1 literal bytes, -1 to -127 announces 1 - control
                // copies of the next byte, and -128 does nothing. So 2 means three literals and
                // 0xFE, which is -2, means three copies.
                const int8_t control = static_cast<int8_t>(in_.get());
                if (control >= 0) {
                    literal_ = control + 1;
                } else if (control != -128) {
                    value_ = in_.get();
                    repeat_ = 1 - control;
                }
            }
        }
    }

  private:
    ByteStream in_;
    int32_t literal_ = 0;
    int32_t repeat_ = 0;
    uint8_t value_ = 0;
};

// PCX run-length coding, likewise one continuous stream.
class PcxRuns {
  public:
    PcxRuns(const PositionedReader& file, uint64_t offset) : in_(file, offset) {}

    void produce(uint8_t* out, size_t n) {
        size_t done = 0;
        while (done < n) {
            if (repeat_ > 0) {
                out[done++] = value_;
                --repeat_;
                continue;
            }
            if (in_.atEnd()) return;
            const uint8_t b = in_.get();
            // With both top bits set, the low six bits are a count for the byte that follows: 0xC5
            // 0x07 gives five 7s. A value of 0xC0 or more can thus only be stored as a run, such
            // as 0xC1 0xD0. A count of 0 uses up its value byte and writes nothing.
            if ((b & 0xC0) == 0xC0) {
                repeat_ = b & 0x3F;
                value_ = in_.get();
            } else {
                out[done++] = b;
            }
        }
    }

  private:
    ByteStream in_;
    int32_t repeat_ = 0;
    uint8_t value_ = 0;
};

}  // namespace

// The bitmap header follows a 14-byte file header, whose field at byte 10 says where the pixels
// begin. The "BM" mark is not tested here but by readImage.
ImageRead readBitmapImage(const PositionedReader& file) {
    return readFileDib(file, 14, file.u32le(10));
}

Result<BitmapRows> openBitmapRows(const PositionedReader& file) {
    // Takes the same path as readBitmapImage but asks for the streamed size rule, and reads no
    // pixels; they come later through `rows`.
    const auto dib = readFileDibHeader(file, 14, file.u32le(10), true);
    if (!dib) return dib.failure();
    DibRows rows(file, dib->bits, dib->width, dib->height, dib->pixels);
    std::unique_ptr<Palette> palette;
    if (rows.indexed())
        palette = readEntryTable(file, dib->table, dib->bits == 4 ? 16 : 256, BgrxEntries);
    return BitmapRows{rows, std::move(palette), dib->width, dib->height};
}

namespace {

class BitmapRowFile : public ImageRowFile {
  public:
    explicit BitmapRowFile(BitmapRows image) : rows_(image.rows) {
        width = image.width;
        height = image.height;
        palette = std::move(image.palette);
    }
    // Lack of memory is the only failure DibRows reports, so that is the message. Rows are read by
    // position, so this class would also serve them out of turn.
    Result<void> read(int32_t first, int32_t count, uint8_t* out) override {
        if (!rows_.read(first, count, out)) return Failure{m::NoMemory};
        return {};
    }

  private:
    DibRows rows_;
};

class PngRowFile : public ImageRowFile {
  public:
    explicit PngRowFile(std::unique_ptr<PngRows> rows) : rows_(std::move(rows)) {
        width = rows_->width();
        height = rows_->height();
        // An empty colour table means the pixels are not indices; `palette` then stays null, which
        // is how callers tell the two apart.
        if (!rows_->palette().empty()) palette = paletteOf(rows_->palette());
    }
    // The first row is ignored: the decoder gives whichever rows come next, so calls must run from
    // the top without gaps or repeats.
    Result<void> read(int32_t, int32_t count, uint8_t* out) override {
        return rows_->read(count, out);
    }

  private:
    std::unique_ptr<PngRows> rows_;
};

}  // namespace

// Has three outcomes: a reader of rows, a Failure for a PNG or BMP that is refused, and a null
// pointer for a file to be read whole, which includes a PNG that PngRows::open gives no rows for.
Result<std::unique_ptr<ImageRowFile>> openImageRows(const PositionedReader& file) {
    const std::vector<uint8_t> head = file.read(0, 4);
    const PictureKind kind = pictureKind(head.data());
    if (kind == PictureKind::Png) {
        auto rows = PngRows::open(file);
        if (!rows) return rows.failure();
        if (!*rows) return std::unique_ptr<ImageRowFile>();
        return std::unique_ptr<ImageRowFile>(std::make_unique<PngRowFile>(std::move(*rows)));
    }
    if (kind != PictureKind::None || head[0] != 'B' || head[1] != 'M')
        return std::unique_ptr<ImageRowFile>();
    auto image = openBitmapRows(file);
    if (!image) return image.failure();
    return std::unique_ptr<ImageRowFile>(std::make_unique<BitmapRowFile>(std::move(*image)));
}

ImageRead readClipboardImage(const PositionedReader& file) {
    namespace c = clipboard_file;
    const uint32_t entries = file.u16le(2);
    if (entries == 0) return Failure{m::NoClipboardImage};
    // The whole directory in one read; entries past the end of the file read as zero.
    const std::vector<uint8_t> directory = file.read(c::RecordsAt, c::RecordSize * entries);
    std::optional<int64_t> data;
    // The loop does not stop at a match, so when several entries are bitmaps the last one is used.
    for (size_t at = 0; at < directory.size(); at += c::RecordSize) {
        if (getU16le(&directory[at]) != c::BitmapId) continue;
        // Read as signed, so an offset with its top bit set becomes negative and is refused below
        // instead of pointing gigabytes on.
        data = static_cast<int32_t>(getU32le(&directory[at + c::DataOffsetAt]));
    }
    if (!data || *data < 0) return Failure{m::NoClipboardImage};
    return readFileDib(file, static_cast<uint64_t>(*data), std::nullopt);
}

// The block begins with the 40-byte header itself, with no file header before it. The pixels
// follow the table: 40 + 16 * 4 is 104 and 40 + 256 * 4 is 1064.
ImageRead readDibBlock(const PositionedReader& block) {
    const int32_t width = static_cast<int32_t>(block.u32le(4));
    const int32_t height = static_cast<int32_t>(block.u32le(8));
    if (const char* refusal = checkImageSize(width, height)) return Failure{refusal};
    const int32_t bits = block.u8(14);
    if (bits != 4 && bits != 8 && bits != 24 && bits != 32) return Failure{m::ClipboardDepth};
    const uint64_t pixels = bits == 4 ? 104 : bits == 8 ? 1064 : 40;
    return readDibPixels(block, bits, width, height, 40, pixels);
}

ImageRead readLbmImage(const PositionedReader& file) {
    // A chunk is a 4-byte tag, a 4-byte big-endian length and then its data, so fields lie 8 bytes
    // or more past the tag. Each search starts beyond the tag found before, so BMHD, CMAP and BODY
    // must come in that order.
    const auto bmhd = findTag(file, 4, "BMHD");
    if (!bmhd) return Failure{m::LbmKind};
    const uint32_t width = file.u16be(*bmhd + 8);
    const uint32_t height = file.u16be(*bmhd + 10);
    if (const char* refusal = checkImageSize(width, height, false)) return Failure{refusal};
    if (file.u8(*bmhd + 16) != 8) return Failure{m::LbmPlanes};
    // The compression byte of the header: 0 stored, 1 ByteRun1; other schemes are refused.
    const uint8_t compression = file.u8(*bmhd + 18);
    if (compression > 1) return Failure{m::LbmKind};

    std::vector<uint8_t> pixels;
    if (!reserve(pixels, uint64_t(width) * height)) return Failure{m::NoMemory};

    const auto cmap = findTag(file, *bmhd + 1, "CMAP");
    if (!cmap) return Failure{m::LbmKind};
    const uint32_t length = file.u32be(*cmap + 4);
    // 770 is the largest length that still divides down to 256 colours, which lets a full map of
    // 768 bytes carry up to two extra ones.
    if (length > 770) return Failure{m::LbmPalette};
    const int32_t colors = static_cast<int32_t>(length / 3);
    // A map of no colours still leaves the image one black entry to index.
    auto palette = colors > 0 ? readEntryTable(file, *cmap + 8, colors, RgbEntries)
                              : std::make_unique<Palette>(1);

    // Starts past the bulk of the colour bytes so that they are not searched for the tag: with 256
    // colours, 769 bytes after the CMAP tag.
    const auto body = findTag(file, *cmap + 3 * uint64_t(colors) + 1, "BODY");
    if (!body) return Failure{m::LbmKind};
    const uint64_t data = *body + 8;

    const bool interleaved = file.read(8, 4) == std::vector<uint8_t>{'I', 'L', 'B', 'M'};
    // Plane rows of an ILBM are padded to an even number of bytes, so a row of eight planes
    // is longer than the width when the width is not a multiple of 16.
    const uint64_t planeRow = (uint64_t(width) + 15) / 16 * 2;
    // A 20-pixel row takes 4 bytes in each plane and so 32 in all; a file that is not ILBM has one
    // byte a pixel.
    const uint64_t rowBytes = interleaved ? 8 * planeRow : width;
    std::vector<uint8_t> row;
    if (!reserve(row, rowBytes))
        return Failure{interleaved ? m::NoMemoryDeinterleave : m::NoMemory};

    ByteRun1 runs(file, data);
    for (uint64_t y = 0; y < height; ++y) {
        // The decoder leaves bytes untouched once the file has ended; without this, a cut-off file
        // would repeat its last row down the image.
        std::fill(row.begin(), row.end(), 0);
        // Compressed rows have no known offsets and must be decoded in turn by the one `runs`
        // object; stored rows are found by their number.
        if (compression == 1)
            runs.produce(row.data(), row.size());
        else
            file.read(data + y * rowBytes, row.data(), row.size());
        uint8_t* out = pixels.data() + y * width;
        if (!interleaved) {
            std::memcpy(out, row.data(), width);
            continue;
        }
        // Plane p supplies bit p of the index, and the leftmost pixel is a byte's highest bit.
        // Pixel 10 is in byte 1 of each plane row, at shift 5.
        for (uint32_t x = 0; x < width; ++x) {
            const int shift = 7 - static_cast<int>(x % 8);
            uint8_t value = 0;
            for (int p = 0; p < 8; ++p)
                value |= static_cast<uint8_t>(((row[p * planeRow + x / 8] >> shift) & 1) << p);
            out[x] = value;
        }
    }
    return success(std::move(pixels), std::move(palette), static_cast<int32_t>(width),
                   static_cast<int32_t>(height));
}

ImageRead readPcxImage(const PositionedReader& file) {
    if (file.u8(1) != 5) return Failure{m::PcxVersion};
    // The header holds the last column and row, so 319 means 320 pixels. The sum is made in 32
    // bits, where 65535 + 1 does not wrap to 0.
    const uint32_t width = uint32_t(file.u16le(8)) + 1;
    const uint32_t height = uint32_t(file.u16le(10)) + 1;
    if (const char* refusal = checkImageSize(width, height, false)) return Failure{refusal};
    // Three colour planes make a 24-bit image; any other count is read as 8-bit indices.
    const bool direct = file.u8(65) == 3;

    std::vector<uint8_t> pixels;
    if (!reserve(pixels, uint64_t(width) * height * (direct ? 3 : 1))) return Failure{m::NoMemory};
    std::vector<uint8_t> planes;
    if (direct && !reserve(planes, 3 * uint64_t(width))) return Failure{m::NoMemoryDeinterleave};

    PcxRuns runs(file, 128);
    if (!direct) {
        // The runs fill the image in one go, with no regard to row ends; pixels the file lacks
        // keep the index 0 they were reserved with.
        runs.produce(pixels.data(), pixels.size());
    } else {
        for (uint64_t y = 0; y < height; ++y) {
            std::fill(planes.begin(), planes.end(), 0);
            runs.produce(planes.data(), planes.size());
            uint8_t* out = pixels.data() + y * 3 * width;
            for (uint32_t x = 0; x < width; ++x) {
                // A decoded row holds all its reds, then the greens, then the blues, while Image
                // wants blue first. At width 100, pixel 0 comes from bytes 200, 100 and 0.
                out[3 * x] = planes[2 * width + x];
                out[3 * x + 1] = planes[width + x];
                out[3 * x + 2] = planes[x];
            }
        }
    }
    std::unique_ptr<Palette> palette;
    if (!direct) {
        // A file too short to hold the table leaves it black.
        palette = file.size() >= 768 ? readEntryTable(file, file.size() - 768, 256, RgbEntries)
                                     : std::make_unique<Palette>(256);
    }
    return success(std::move(pixels), std::move(palette), static_cast<int32_t>(width),
                   static_cast<int32_t>(height));
}

// The only reader here that passes alpha on to the Image; the palette stays null unless the
// picture is indexed.
ImageRead readPictureImage(const PositionedReader& file) {
    auto picture = decodePicture(file, Alpha::Keep);
    if (!picture) return picture.failure();
    std::unique_ptr<Palette> palette;
    if (picture->indexed()) palette = paletteOf(picture->palette);
    return Image{std::move(picture->pixels), std::move(palette), picture->width, picture->height,
                 std::move(picture->alpha)};
}

ImageRead readImage(const PositionedReader& file) {
    const std::vector<uint8_t> head = file.read(0, 4);
    if (pictureKind(head.data()) != PictureKind::None) return readPictureImage(file);
    if (head[0] == 'B' && head[1] == 'M') return readBitmapImage(file);
    if (head[0] == 0x50 && head[1] == 0xC3) return readClipboardImage(file);
    if (head == std::vector<uint8_t>{'F', 'O', 'R', 'M'}) return readLbmImage(file);
    // Version 2 is let through although readPcxImage takes only 5, so such a file gets the PCX
    // message rather than the general one.
    if (head[0] == 10 && (head[1] == 2 || head[1] == 5) && head[2] == 1) return readPcxImage(file);
    return Failure{m::Unrecognised};
}

// The file is open only for the length of this call; the Image that comes back holds its own
// pixels and palette.
ImageRead readImageFile(const std::string& path) {
    auto file = PositionedReader::open(path);
    if (!file) return Failure{m::CannotOpen};
    return readImage(*file);
}

}  // namespace tintwell
