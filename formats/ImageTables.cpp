#include "formats/ImageTables.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "formats/ImageReading.h"
#include "formats/PaletteFormat.h"
#include "io/ByteOrder.h"

namespace tintwell {
namespace {

ReaderResult tableOf(const PositionedReader& file, uint64_t offset, int32_t count,
                     EntryLayout layout) {
    return FilePalette{readEntryTable(file, offset, count, layout), PaletteFormat::None};
}

// Numbers of a TIFF file in the file's own byte order.
struct TiffNumbers {
    const PositionedReader& file;
    bool bigEndian;
    uint16_t u16(uint64_t at) const { return bigEndian ? file.u16be(at) : file.u16le(at); }
    uint32_t u32(uint64_t at) const { return bigEndian ? file.u32be(at) : file.u32le(at); }
};

}  // namespace

ReaderResult readXcf(const PositionedReader& file, const ReadContext&) {
    // The common layout: a 26-byte header, then the property list with the colour map first.
    if (file.u8(25) != 2) return Failure{"This XCF file does not contain a palette."};
    if (file.u8(29) != 1) return Failure{"Could not find a palette in this XCF file."};
    const int32_t count = file.u16be(36);
    if (count < 1 || count > 1024) return Failure{"The palette in this XCF file is invalid."};
    return tableOf(file, 38, count, RgbEntries);
}

ReaderResult readGif(const PositionedReader& file, const ReadContext&) {
    const uint8_t flags = file.u8(10);
    if ((flags & 0x80) == 0) return Failure{"This GIF file does not contain a global palette."};
    return tableOf(file, 13, 1 << ((flags % 8) + 1), RgbEntries);
}

ReaderResult readPng(const PositionedReader& file, const ReadContext&) {
    if (file.u8(25) != 3) return Failure{"This PNG file does not use a palette."};
    // A plain byte search, not a chunk walk: the first "PLTE" from offset 27 on counts.
    const auto tag = findTag(file, 27, "PLTE");
    if (!tag || *tag + 4 >= file.size())
        return Failure{"This PNG file does not have a palette chunk."};
    const auto length = static_cast<int32_t>(file.u32be(*tag - 4));
    if (length <= 2) return Failure{"This PNG file's palette chunk is too small."};
    return tableOf(file, *tag + 4, std::min(length / 3, 1024), RgbEntries);
}

ReaderResult readIlbm(const PositionedReader& file, const ReadContext&) {
    const auto tag = findTag(file, 4, "CMAP");
    if (!tag) return Failure{"This LBM file does not contain a palette."};
    const auto length = static_cast<int32_t>(file.u32be(*tag + 4));
    const int32_t count = length / 3;
    if (count < 1 || count > 1024) return Failure{read_messages::LbmPaletteTooLarge};
    return tableOf(file, *tag + 8, count, RgbEntries);
}

ReaderResult readPcx(const PositionedReader& file, const ReadContext&) {
    const uint8_t version = file.u8(1);
    if (version == 2) return tableOf(file, 16, 16, RgbEntries);
    if (version == 5) {
        // The trailing 256-colour table is announced by a 12 just before it. In a file too
        // short to hold it the test lands on the version byte, which is never 12.
        const uint64_t size = file.size();
        const uint64_t marker = size >= 770 ? size - 769 : 1;
        if (file.u8(marker) == 12) return tableOf(file, size - 768, 256, RgbEntries);
    }
    return Failure{"This PCX file was not recognised as one with a palette."};
}

ReaderResult readTga(const PositionedReader& file, const ReadContext&) {
    // The map's declared origin, length and entry size are not consulted: 256 entries of
    // blue, green, red right after the 18-byte header is the layout of every 8-bit Targa.
    if (file.u8(1) != 1) return Failure{"This is not an 8-bit TGA file."};
    return tableOf(file, 18, 256, BgrEntries);
}

ReaderResult readTiff(const PositionedReader& file, const ReadContext&) {
    const auto failure = [] {
        return Failure{"This TIFF file is corrupt or does not contain a palette."};
    };
    const TiffNumbers n{file, file.u8(0) == 'M'};
    const uint64_t directory = n.u32(4);
    const uint32_t entries = n.u16(directory);
    if (entries == 0) return failure();

    // The count carries the sign of "is this a palette image": negative until photometric
    // interpretation 3 flips it. A 64-bit magnitude keeps large bit depths from overflowing;
    // anything above 1024 is refused below in any case.
    int64_t count = -1;
    std::optional<uint64_t> mapOffset;
    // The whole directory in one read (at most 65535 entries of 12 bytes).
    const auto table = PositionedReader::fromBytes(file.read(directory + 2, 12 * size_t{entries}));
    const TiffNumbers d{table, n.bigEndian};
    for (uint32_t i = 0; i < entries; ++i) {
        const uint64_t entry = 12 * uint64_t{i};
        const uint16_t tag = d.u16(entry);
        const uint64_t value = entry + 8;
        if (tag == 258) {
            const uint8_t bits = table.u8(n.bigEndian ? value + 1 : value);
            const int64_t magnitude = int64_t{1} << std::min<int>(bits, 40);
            count = count < 0 ? -magnitude : magnitude;
        } else if (tag == 262) {
            if (table.u8(value) == 3 || table.u8(value + 1) == 3) count = -count;
        } else if (tag == 320) {
            mapOffset = d.u32(value);
        }
    }
    if (!mapOffset || count < 1 || count > 1024) return failure();

    // The map is three tables of `count` 16-bit values (red, green, blue); only each value's
    // high byte is kept. Starting one byte later in a little-endian file puts every high byte
    // at an even position. All 6 x count bytes are read so that 512- and 1024-entry maps come
    // out whole.
    const int32_t c = static_cast<int32_t>(count);
    const auto bytes = file.read(*mapOffset + (n.bigEndian ? 0 : 1), 6 * static_cast<size_t>(c));
    auto palette = std::make_unique<Palette>(c);
    for (int32_t j = 0; j < c; ++j) {
        palette->setColor(j, Rgb{bytes[2 * j], bytes[2 * c + 2 * j], bytes[4 * c + 2 * j]});
    }
    return FilePalette{std::move(palette), PaletteFormat::None};
}

ReaderResult readLpf(const PositionedReader& file, const ReadContext&) {
    return tableOf(file, 256, 256, RgbxEntries);
}

Result<BitmapContents> readBmp(const PositionedReader& file, const ReadContext&) {
    BitmapContents result;
    const uint8_t bits = file.u8(28);
    if (bits <= 8) {
        // The table always follows a 40-byte information header and always has 2^bits
        // entries; the header's own size and colours-used fields are not trusted.
        result.table = readEntryTable(file, 54, 1 << bits, BgrxEntries);
        return result;
    }
    if (bits != 16 && bits != 24 && bits != 32)
        return Failure{"This Windows Bitmap file has an unsupported format."};

    const uint64_t dataOffset = file.u32le(10);
    const int64_t width = static_cast<int32_t>(file.u32le(18));
    // Colours do not depend on the order of the rows, so a top-down bitmap (negative height)
    // is read like any other.
    int64_t height = static_cast<int32_t>(file.u32le(22));
    if (height < 0) height = -height;
    if (const char* refusal = checkImageSize(width, height)) return Failure{refusal};
    const uint64_t pixelCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    try {
        result.pixels.assign(pixelCount, 0);
    } catch (const std::bad_alloc&) {
        return Failure{read_messages::NoMemory};
    }

    const uint64_t bytesPerPixel = bits / 8;
    const uint64_t rowData = bytesPerPixel * static_cast<uint64_t>(width);
    const uint64_t rowBytes = rowData + (4 - rowData % 4) % 4;
    // Many rows per read keep large images to a few hundred reads; rows that lie wholly past
    // the end of the file are all zero bytes, which is what the pixels already hold. A small
    // image gets a buffer of its own size: fresh memory costs a fault per page to touch.
    const uint64_t rowsPerRead =
        std::clamp<uint64_t>((uint64_t{1} << 20) / rowBytes, 1, std::max<int64_t>(height, 1));
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(static_cast<size_t>(rowsPerRead * rowBytes));
    } catch (const std::bad_alloc&) {
        return Failure{read_messages::NoMemory};
    }
    uint32_t* out = result.pixels.data();
    for (uint64_t row = 0; row < static_cast<uint64_t>(height); row += rowsPerRead) {
        const uint64_t offset = dataOffset + row * rowBytes;
        if (offset >= file.size()) break;
        const uint64_t rows = std::min<uint64_t>(rowsPerRead, static_cast<uint64_t>(height) - row);
        file.read(offset, buffer.data(), static_cast<size_t>(rows * rowBytes));
        for (uint64_t r = 0; r < rows; ++r) {
            const uint8_t* p = buffer.data() + r * rowBytes;
            uint32_t* o = out + (row + r) * static_cast<uint64_t>(width);
            switch (bits) {
                case 24:
                    for (int64_t x = 0; x < width; ++x, p += 3)
                        o[x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                    break;
                case 32:
                    // Blue, green, red, fourth byte: the value's bytes from the lowest up.
                    for (int64_t x = 0; x < width; ++x, p += 4) o[x] = getU32le(p);
                    break;
                default:
                    for (int64_t x = 0; x < width; ++x, p += 2) {
                        const uint32_t v = getU16le(p);
                        o[x] = (uint32_t{widen5((v >> 10) & 31)} << 16) |
                               (uint32_t{widen5((v >> 5) & 31)} << 8) | widen5(v & 31);
                    }
                    break;
            }
        }
    }
    return result;
}

}  // namespace tintwell
