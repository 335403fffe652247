#include <algorithm>

#include "io/AtomicWriter.h"
#include "io/ByteOrder.h"
#include "io/FileLayer.h"
#include "io/LargeBuffer.h"
#include "remap/ImageFiles.h"

namespace tintwell {

namespace {

void putColor(std::vector<uint8_t>& out, size_t at, Rgb c) {
    out[at] = c.blue;
    out[at + 1] = c.green;
    out[at + 2] = c.red;
    out[at + 3] = 0;
}

bool eightBitFile(const Palette& palette) {
    return palette.size() > 16;
}

// A row of the file: the result's own stride for 8 bits, two pixels a byte padded to 4 for 4.
size_t fileRowLength(const Palette& palette, const RemapResult& result) {
    return eightBitFile(palette) ? static_cast<size_t>(result.stride)
                                 : ((static_cast<size_t>(result.width) + 7) / 2) & ~size_t(3);
}

// The headers and the colour table, which the rows follow.
size_t fileHeadSize(const Palette& palette) {
    return 54 + 4 * (eightBitFile(palette) ? 256 : 16);
}

// Writes them into `out`, which holds at least their bytes, for a file of `fileSize` bytes.
void putFileHead(std::vector<uint8_t>& out, const Palette& palette, const RemapResult& result,
                 Rgb blank, size_t fileSize) {
    const int32_t n = palette.size();
    const bool eightBit = eightBitFile(palette);
    const size_t tableSize = eightBit ? 256 : 16;
    out[0] = 'B';
    out[1] = 'M';
    putU32le(out, 2, static_cast<uint32_t>(fileSize));
    putU32le(out, 10, static_cast<uint32_t>(fileHeadSize(palette)));
    putU32le(out, 14, 40);
    putU32le(out, 18, static_cast<uint32_t>(result.width));
    putU32le(out, 22, static_cast<uint32_t>(result.height));
    putU16le(out, 26, 1);
    putU16le(out, 28, eightBit ? 8 : 4);
    for (size_t i = 0; i < tableSize; ++i) {
        const bool own = i < static_cast<size_t>(n);
        putColor(out, 54 + 4 * i, own ? palette.color(static_cast<int32_t>(i)) : blank);
    }
}

// A 4-bit file's row from a result row: two pixels a byte, into a row that is zero. With 16
// entries or fewer every index fits in four bits; the mask keeps a stale result from spilling
// into the neighbouring pixel.
void packFourBits(const uint8_t* in, uint8_t* row, size_t width) {
    for (size_t x = 0; x < width; ++x) {
        const uint8_t v = in[x] & 0x0F;
        row[x / 2] |= (x % 2 == 0) ? static_cast<uint8_t>(v << 4) : v;
    }
}

}  // namespace

std::vector<uint8_t> buildResultBitmap(const Palette& palette, const RemapResult& result,
                                       Rgb blank) {
    const bool eightBit = eightBitFile(palette);
    const size_t dataOffset = fileHeadSize(palette);
    const size_t width = static_cast<size_t>(result.width);
    const size_t height = static_cast<size_t>(result.height);
    const size_t rowLength = fileRowLength(palette, result);
    std::vector<uint8_t> out;
    assignLarge<uint8_t>(out, dataOffset + rowLength * height, 0);
    putFileHead(out, palette, result, blank, out.size());
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* in = result.pixels.data() + (height - 1 - y) * result.stride;
        uint8_t* row = out.data() + dataOffset + y * rowLength;
        if (eightBit) {
            std::copy(in, in + rowLength, row);
            continue;
        }
        packFourBits(in, row, width);
    }
    return out;
}

namespace {

// An 8-bit file's rows are the result's rows, bottom first, padding and all: the headers and
// colour table (`head`) go first, then the rows straight from the result, without a copy of
// the whole file in memory.
std::vector<ByteSpan> eightBitPieces(const std::vector<uint8_t>& head, const RemapResult& result) {
    const size_t stride = static_cast<size_t>(result.stride);
    const size_t height = static_cast<size_t>(result.height);
    std::vector<ByteSpan> pieces;
    pieces.reserve(height + 1);
    pieces.emplace_back(head);
    for (size_t y = height; y-- > 0;)
        pieces.emplace_back(result.pixels.data() + y * stride, stride);
    return pieces;
}

std::vector<uint8_t> eightBitHead(const Palette& palette, const RemapResult& result, Rgb blank) {
    std::vector<uint8_t> head(fileHeadSize(palette), 0);
    putFileHead(head, palette, result, blank,
                head.size() + static_cast<size_t>(result.stride) * result.height);
    return head;
}

}  // namespace

Result<void> saveResultBitmap(const std::string& path, const Palette& palette,
                              const RemapResult& result, Rgb blank) {
    if (!eightBitFile(palette) || result.empty()) {
        const std::vector<uint8_t> bytes = buildResultBitmap(palette, result, blank);
        return writeFileAtomically(path, bytes);
    }
    const std::vector<uint8_t> head = eightBitHead(palette, result, blank);
    return writeFileAtomically(path, eightBitPieces(head, result));
}

ResultBitmapSaver::ResultBitmapSaver(const std::string& path, const Palette& palette, int32_t width,
                                     int32_t height)
    : path_(path),
      eightBit_(eightBitFile(palette)),
      width_(width),
      height_(height),
      head_(fileHeadSize(palette)),
      stride_((static_cast<size_t>(width) + 3) & ~size_t(3)) {
    // Below some megabytes the flush at the end is short anyway, and early writing would
    // only add its thread.
    constexpr size_t EarlyBytes = size_t(8) << 20;
    const size_t bytes = head_ + stride_ * static_cast<size_t>(std::max(height, 0));
    if (eightBit_ && width >= 1 && height >= 1 && bytes >= EarlyBytes) writer_.emplace(path, bytes);
}

void ResultBitmapSaver::rows(const RemapResult& result, int32_t first, int32_t count) {
    if (!writer_ || !writer_->early() || result.width != width_ || result.height != height_ ||
        first < 0 || count < 1 || count > height_ - first)
        return;
    // Writes of at least this many rows, a megabyte or so.
    const int32_t batch = static_cast<int32_t>(std::max<size_t>(1, (size_t(1) << 20) / stride_));
    int32_t from, to;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (finished_.empty()) finished_.assign(static_cast<size_t>(height_), false);
        for (int32_t y = first; y < first + count; ++y) finished_[static_cast<size_t>(y)] = true;
        while (prefix_ < height_ && finished_[static_cast<size_t>(prefix_)]) ++prefix_;
        if (prefix_ - handed_ < batch && prefix_ < height_) return;
        from = handed_;
        to = handed_ = prefix_;
    }
    // Outside the lock: the stretches handed out never overlap.
    write(result, from, to);
}

void ResultBitmapSaver::write(const RemapResult& result, int32_t from, int32_t to) {
    // In the file the rows run bottom up, so these are one stretch from the last of them.
    ByteSpan pieces[64];
    for (int32_t lowest = to - 1; lowest >= from;) {
        const int32_t n = std::min<int32_t>(lowest - from + 1, 64);
        for (int32_t k = 0; k < n; ++k)
            pieces[k] =
                ByteSpan(result.pixels.data() + static_cast<size_t>(lowest - k) * stride_, stride_);
        writer_->writeAt(head_ + static_cast<size_t>(height_ - 1 - lowest) * stride_,
                         std::span<const ByteSpan>(pieces, static_cast<size_t>(n)));
        lowest -= n;
    }
}

Result<void> ResultBitmapSaver::finish(const Palette& palette, const RemapResult& result,
                                       Rgb blank) {
    if (!writer_ || eightBitFile(palette) != eightBit_ || result.empty() ||
        result.width != width_ || result.height != height_) {
        writer_.reset();
        return saveResultBitmap(path_, palette, result, blank);
    }
    const std::vector<uint8_t> head = eightBitHead(palette, result, blank);
    const ByteSpan headPiece[1] = {head};
    writer_->writeAt(0, headPiece);
    return writer_->finish(eightBitPieces(head, result));
}

StreamedBitmap::StreamedBitmap(const std::string& path, const Palette& palette, int32_t width,
                               int32_t height)
    : eightBit_(eightBitFile(palette)),
      width_(width),
      height_(height),
      head_(fileHeadSize(palette)),
      fileRow_(eightBit_ ? (static_cast<size_t>(width) + 3) & ~size_t(3)
                         : ((static_cast<size_t>(width) + 7) / 2) & ~size_t(3)) {
    if (width >= 1 && height >= 1)
        writer_.emplace(path, head_ + fileRow_ * static_cast<size_t>(height));
}

bool StreamedBitmap::early() const {
    return writer_ && writer_->early();
}

Result<void> StreamedBitmap::write(int32_t first, int32_t count, const uint8_t* rows,
                                   size_t stride) {
    if (!early() || first < 0 || count < 1 || count > height_ - first) return writeFailed();
    // In the file the rows run bottom up: these are one stretch from the last of them.
    const size_t offset = head_ + static_cast<size_t>(height_ - first - count) * fileRow_;
    if (eightBit_) {
        // The result's rows are the file's, padding and all.
        pieces_.clear();
        for (int32_t k = count; k-- > 0;)
            pieces_.emplace_back(rows + static_cast<size_t>(k) * stride, fileRow_);
        writer_->writeAt(offset, pieces_);
        return {};
    }
    packed_.assign(fileRow_ * static_cast<size_t>(count), 0);
    for (int32_t k = 0; k < count; ++k)
        packFourBits(rows + static_cast<size_t>(k) * stride,
                     packed_.data() + static_cast<size_t>(count - 1 - k) * fileRow_,
                     static_cast<size_t>(width_));
    const ByteSpan piece[1] = {packed_};
    writer_->writeAt(offset, piece);
    return {};
}

Result<void> StreamedBitmap::finish(const Palette& palette, Rgb blank) {
    if (!early()) return writeFailed();
    RemapResult size;
    size.width = width_;
    size.height = height_;
    std::vector<uint8_t> head(head_, 0);
    putFileHead(head, palette, size, blank, head_ + fileRow_ * static_cast<size_t>(height_));
    const ByteSpan piece[1] = {head};
    writer_->writeAt(0, piece);
    return writer_->finishEarly();
}

std::vector<uint8_t> buildDibBlock(const Palette& palette, const RemapResult& result) {
    const size_t stride = static_cast<size_t>(result.stride);
    const size_t height = static_cast<size_t>(result.height);
    const int32_t count = palette.size() < 256 ? palette.size() : 256;
    std::vector<uint8_t> out(stride * height + 1064, 0);
    putU32le(out, 0, 40);
    putU32le(out, 4, static_cast<uint32_t>(result.width));
    putU32le(out, 8, static_cast<uint32_t>(result.height));
    putU16le(out, 12, 1);
    putU16le(out, 14, 8);
    putU32le(out, 20, static_cast<uint32_t>(stride * height));
    putU32le(out, 32, 256);
    putU32le(out, 36, static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i)
        putColor(out, 40 + 4 * static_cast<size_t>(i), palette.color(i));
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* in = result.pixels.data() + (height - 1 - y) * stride;
        std::copy(in, in + result.width, out.data() + 1064 + y * stride);
    }
    return out;
}

}  // namespace tintwell
