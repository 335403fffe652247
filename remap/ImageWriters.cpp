#include <algorithm>

#include "io/AtomicWriter.h"
#include "io/ByteOrder.h"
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
        // With 16 entries or fewer every index fits in four bits; the mask keeps a stale
        // result from spilling into the neighbouring pixel.
        for (size_t x = 0; x < width; ++x) {
            const uint8_t v = in[x] & 0x0F;
            row[x / 2] |= (x % 2 == 0) ? static_cast<uint8_t>(v << 4) : v;
        }
    }
    return out;
}

Result<void> saveResultBitmap(const std::string& path, const Palette& palette,
                              const RemapResult& result, Rgb blank) {
    if (!eightBitFile(palette) || result.empty()) {
        const std::vector<uint8_t> bytes = buildResultBitmap(palette, result, blank);
        return writeFileAtomically(path, bytes);
    }
    // An 8-bit file's rows are the result's rows, bottom first, padding and all: the headers
    // and colour table go first, then the rows straight from the result, without a copy of
    // the whole file in memory.
    const size_t stride = static_cast<size_t>(result.stride);
    const size_t height = static_cast<size_t>(result.height);
    std::vector<uint8_t> head(fileHeadSize(palette), 0);
    putFileHead(head, palette, result, blank, head.size() + stride * height);
    std::vector<ByteSpan> pieces;
    pieces.reserve(height + 1);
    pieces.emplace_back(head);
    for (size_t y = height; y-- > 0;)
        pieces.emplace_back(result.pixels.data() + y * stride, stride);
    return writeFileAtomically(path, pieces);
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
