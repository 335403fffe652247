/*
 * Tests reading colour tables out of image files, and pixels out of true-colour bitmaps, which
 * have no table. Builders lay out each format just far enough for its reader, with lengths, depths
 * and counts that can contradict the data. The table tests run lists of cases through one reader
 * signature and check entries or the exact error, while the bitmap tests look at the pixels that
 * `readBmp` returns beside its table. The last test opens files from disk, so it needs the folder
 * that `dataFile` names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "formats/ImageTables.h"
#include "formats/PaletteFixtures.h"
#include "formats/PaletteFormat.h"

namespace tintwell {
namespace {

using testing::Bytes;
using testing::Triple;
using testing::triplesOf;

using Reader = std::function<ReaderResult(const PositionedReader&, const ReadContext&)>;

// Writing the high half first makes the whole value big-endian. The returned reference lets
// further writes be chained.
Bytes& u32be(Bytes& b, size_t at, uint32_t v) {
    return b.u16be(at, v >> 16).u16be(at + 2, v & 0xFFFF);
}

// ---- fixture builders ----------------------------------------------------------------------

// A bitmap with a 40-byte information header and a colour table whose entry k is
// (blue k, green 2k, red 3k, 0x77) for the entries that fit in `tableEntries`.
Bytes bmpWithTable(uint8_t bits, int tableEntries) {
    // The table begins at 54, and the pixel offset at 10 points just behind it. Channels wrap
    // modulo 256: entry 85 is the last whose red, 3 * 85 = 255, still fits. The 0x77 must not turn
    // up in a colour.
    Bytes b(54 + 4 * tableEntries + 4);
    b.text(0, "BM").u32le(10, 54 + 4 * tableEntries).u32le(14, 40).u32le(18, 2).u32le(22, 2);
    b.u16le(26, 1).u8(28, bits).u32le(46, 2);  // the colours-used field claims only 2
    for (int k = 0; k < tableEntries; ++k)
        b.u8(54 + 4 * k, uint8_t(k))
            .u8(55 + 4 * k, uint8_t(2 * k))
            .u8(56 + 4 * k, uint8_t(3 * k))
            .u8(57 + 4 * k, 0x77);
    return b;
}

// A true-colour bitmap: header fields, then `pixels` (already padded) at `offset`.
Bytes trueColorBmp(uint8_t bits, int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                   uint32_t offset = 54) {
    // `pixels` may hold less than the width and height call for, which is how missing data is
    // tested. The cast of a negative height keeps its two's complement bits.
    Bytes b(offset + pixels.size());
    b.text(0, "BM").u32le(10, offset).u32le(14, 40).u32le(18, uint32_t(width));
    b.u32le(22, uint32_t(height)).u16le(26, 1).u8(28, bits);
    for (size_t i = 0; i < pixels.size(); ++i) b.u8(offset + i, pixels[i]);
    return b;
}

// With the top bit of the flags set, the low three bits n give 2^(n + 1) entries: 0xF7 means 256
// and 0xF0 means 2. In 0x77 the top bit is clear, so there is no global table.
Bytes gif(uint8_t flags, size_t entries) {
    Bytes b(13 + 3 * entries);
    b.text(0, "GIF89a").u8(10, flags);
    for (size_t k = 0; k < entries; ++k) b.rgb(13 + 3 * k, {int(k), 1, 2});
    return b;
}

// A PNG with the given colour type and a "PLTE" chunk of `length` at `at` holding `entries`.
Bytes png(uint8_t colorType, size_t at, uint32_t length, size_t entries, size_t size = 0) {
    // `at` is the offset of the tag itself, with the length in the four bytes before it and the
    // colours four bytes after. `length` isn't derived from `entries`: a length of 8 over three
    // stored colours must give 8 / 3 = 2 whole ones.
    Bytes b(std::max(size, at + 4 + 3 * entries + 4));
    b.u8(0, 0x89).text(1, "PNG\r\n\x1a\n").u32le(8, 0).text(12, "IHDR").u8(25, colorType);
    u32be(b, at - 4, length).text(at, "PLTE");
    for (size_t k = 0; k < entries; ++k) b.rgb(at + 4 + 3 * k, {int(k % 256), int(k / 256), 9});
    return b;
}

Bytes ilbm(uint32_t length, size_t entries) {
    Bytes b(48 + 3 * entries);
    b.text(0, "FORM").text(8, "ILBM").text(12, "BMHD").text(40, "CMAP");
    u32be(b, 44, length);
    for (size_t k = 0; k < entries; ++k) b.rgb(48 + 3 * k, {int(k), 5, 6});
    return b;
}

Bytes pcx(uint8_t version, size_t size, bool marker) {
    // The header palette has 16 entries, the last at 16 + 45 = 61. The 256-entry palette fills the
    // last 768 bytes with a marker byte of 12 before it: in 900 bytes the marker is at 131 and
    // entry 0 at 132.
    Bytes b(size);
    b.u8(0, 0x0A).u8(1, version).u8(2, 1);
    b.rgb(16, {1, 2, 3}).rgb(16 + 45, {4, 5, 6});
    // In a shorter file the subtractions would wrap round, as `size` is unsigned.
    if (size >= 769) {
        if (marker) b.u8(size - 769, 12);
        b.rgb(size - 768, {7, 8, 9}).rgb(size - 3, {10, 11, 12});
    }
    return b;
}

// A one-directory TIFF: bits per sample, photometric interpretation and a colour map of
// `mapEntries` 16-bit values per channel whose high bytes are (j, j/2 + 1, 255 - j).
Bytes tiff(bool bigEndian, uint16_t bits, uint16_t photometric, size_t mapEntries,
           bool withMap = true) {
    // The directory's 2-byte count at 8 and up to three 12-byte entries end at 46, clear of the
    // map at 64.
    const size_t directory = 8, map = 64;
    Bytes b(map + 6 * mapEntries + 2);
    const auto u16 = [&](size_t at, uint32_t v) { bigEndian ? b.u16be(at, v) : b.u16le(at, v); };
    const auto u32 = [&](size_t at, uint32_t v) { bigEndian ? u32be(b, at, v) : b.u32le(at, v); };
    // The explicit length keeps the zero byte, at which a plain literal would be cut off.
    b.text(0, bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4));
    u32(4, directory);
    const uint16_t count = withMap ? 3 : 2;
    u16(directory, count);
    // An entry is a tag, a type, a count and a four-byte value field. A 16-bit value takes the
    // first two bytes of that field in either byte order, so the same offsets serve both.
    u16(directory + 2, 258), u16(directory + 4, 3), u32(directory + 6, 1),
        u16(directory + 10, bits);
    u16(directory + 14, 262), u16(directory + 16, 3), u32(directory + 18, 1),
        u16(directory + 22, photometric);
    if (withMap)
        u16(directory + 26, 320), u16(directory + 28, 3),
            u32(directory + 30, uint32_t(3 * mapEntries)), u32(directory + 34, map);
    // The map stores all reds, then all greens, then all blues. The low byte 0x5A would show up if
    // a reader took the wrong half of a value. Entry 300 of 512 wraps to (44, 151, 211), as 255 -
    // 300 = -45 becomes 211.
    for (size_t j = 0; j < mapEntries; ++j) {
        const uint8_t high[3] = {uint8_t(j), uint8_t(j / 2 + 1), uint8_t(255 - j)};
        for (int c = 0; c < 3; ++c)
            u16(map + 2 * (c * mapEntries + j), uint32_t(high[c]) << 8 | 0x5A);
    }
    return b;
}

Bytes xcf(uint8_t baseType, uint8_t firstProperty, uint16_t count, size_t entries) {
    // Byte 25 must be 2 and byte 29 must be 1 for the reader to reach the colours at 38; other
    // values test its two refusals. `count` is independent of `entries`.
    Bytes b(38 + 3 * entries);
    b.text(0, "gimp xcf v011").u8(25, baseType).u8(29, firstProperty).u16be(36, count);
    for (size_t k = 0; k < entries; ++k) b.rgb(38 + 3 * k, {int(k), 3, 4});
    return b;
}

// ---- colour tables -----------------------------------------------------------------------

struct TableCase {
    const char* name;
    Reader reader;
    Bytes file;
    int32_t entries;
    std::vector<std::pair<int32_t, Triple>> expected;  // entries to check by index
};

ReaderResult bmpTable(const PositionedReader& f, const ReadContext& c) {
    return readBmp(f, c).table;
}

TEST(ImageTables, ReadTheColourTableWhereTheFormatPutsIt) {
    // Where the depth sets the size it is 2^bits, so 9 bits give 512 entries. Targa stores blue
    // first, so 30, 20, 10 is read as (10, 20, 30). A PNG chunk of 3075 bytes has 1025 colours, of
    // which the first 1024 are kept.
    const TableCase cases[] = {
        {"8-bit bitmap ignores its colours-used field",
         bmpTable,
         bmpWithTable(8, 256),
         256,
         {{0, {0, 0, 0}}, {1, {3, 2, 1}}, {85, {255, 170, 85}}}},
        {"4-bit bitmap", bmpTable, bmpWithTable(4, 16), 16, {{15, {45, 30, 15}}}},
        {"1-bit bitmap", bmpTable, bmpWithTable(1, 2), 2, {{1, {3, 2, 1}}}},
        {"0-bit bitmap", bmpTable, bmpWithTable(0, 1), 1, {{0, {0, 0, 0}}}},
        {"GIF flags F7", readGif, gif(0xF7, 256), 256, {{255, {255, 1, 2}}}},
        {"GIF flags F0", readGif, gif(0xF0, 2), 2, {{1, {1, 1, 2}}}},
        {"PNG", readPng, png(3, 37, 6, 2), 2, {{1, {1, 0, 9}}}},
        {"PNG chunk of 3075 bytes", readPng, png(3, 37, 3075, 1025), 1024, {{1023, {255, 3, 9}}}},
        {"PNG length not a multiple of 3", readPng, png(3, 37, 8, 3), 2, {{1, {1, 0, 9}}}},
        {"LBM", readIlbm, ilbm(6, 2), 2, {{1, {1, 5, 6}}}},
        {"PCX version 2 header palette",
         readPcx,
         pcx(2, 900, false),
         16,
         {{0, {1, 2, 3}}, {15, {4, 5, 6}}}},
        {"PCX version 5 trailing palette",
         readPcx,
         pcx(5, 900, true),
         256,
         {{0, {7, 8, 9}}, {255, {10, 11, 12}}}},
        {"Targa",
         readTga,
         Bytes(18 + 768).u8(1, 1).u8(18, 30).u8(19, 20).u8(20, 10),
         256,
         {{0, {10, 20, 30}}}},
        {"TIFF little-endian",
         readTiff,
         tiff(false, 8, 3, 256),
         256,
         {{0, {0, 1, 255}}, {200, {200, 101, 55}}, {255, {255, 128, 0}}}},
        {"TIFF big-endian", readTiff, tiff(true, 8, 3, 256), 256, {{200, {200, 101, 55}}}},
        {"TIFF 4 bits", readTiff, tiff(false, 4, 3, 16), 16, {{15, {15, 8, 240}}}},
        {"TIFF 2 bits big-endian", readTiff, tiff(true, 2, 3, 4), 4, {{3, {3, 2, 252}}}},
        // 9 bits: the three tables are 1536 bytes each, so the whole map must be read.
        {"TIFF 9 bits",
         readTiff,
         tiff(false, 9, 3, 512),
         512,
         {{300, {300 % 256, 151, (255 - 300) & 0xFF}}, {511, {255, 0, 0}}}},
        {"XCF", readXcf, xcf(2, 1, 2, 2), 2, {{1, {1, 3, 4}}}},
        {"LPF",
         readLpf,
         Bytes(256 + 1024)
             .text(0, "LPF ")
             .u8(256 + 4, 7)
             .u8(257 + 4, 8)
             .u8(258 + 4, 9)
             .u8(259 + 4, 99),
         256,
         {{1, {7, 8, 9}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = c.reader(c.file.reader(), ReadContext{"image", {}});
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(result.format, PaletteFormat::None);
        ASSERT_EQ(result.palette->size(), c.entries);
        const auto triples = triplesOf(*result.palette);
        for (const auto& [index, color] : c.expected) EXPECT_EQ(triples[index], color) << index;
    }
}

struct FailureCase {
    const char* name;
    Reader reader;
    Bytes file;
    const char* message;
};

TEST(ImageTables, RefuseFilesWithoutAUsableTable) {
    const char* tiffMessage = "This TIFF file is corrupt or does not contain a palette.";
    Bytes tiffNoEntries = tiff(false, 8, 3, 256);
    // Only the count at 8 is cleared. The three entries stay in place, so a reader that ignored
    // the count would still succeed.
    tiffNoEntries.u16le(8, 0);
    // Several cases sit on a limit. A PLTE tag at 40 in a file of 44 bytes has no room for
    // colours. A chunk length of 0x80000000 is negative as a signed number and counts as too
    // small. In TIFF, 11 bits would mean 2048 entries, and 255 is too large for a shift count.
    // Adding to the directory offset 0xFFFFFFF0 in 32 bits could wrap round to the start of the
    // file.
    const FailureCase cases[] = {
        {"bitmap depth 12", bmpTable, bmpWithTable(12, 0),
         "This Windows Bitmap file has an unsupported format."},
        {"GIF without global table", readGif, gif(0x77, 0),
         "This GIF file does not contain a global palette."},
        {"PNG colour type 2", readPng, png(2, 37, 6, 2), "This PNG file does not use a palette."},
        {"PNG without PLTE", readPng, Bytes(60).u8(25, 3),
         "This PNG file does not have a palette chunk."},
        {"PLTE before offset 27 does not count", readPng, Bytes(60).text(12, "PLTE").u8(25, 3),
         "This PNG file does not have a palette chunk."},
        {"PLTE as the last four bytes", readPng, Bytes(44).u8(25, 3).text(40, "PLTE"),
         "This PNG file does not have a palette chunk."},
        {"PLTE length 2", readPng, png(3, 37, 2, 1), "This PNG file's palette chunk is too small."},
        {"PLTE length negative", readPng, png(3, 37, 0x80000000u, 1),
         "This PNG file's palette chunk is too small."},
        {"LBM CMAP of 2 bytes", readIlbm, ilbm(2, 1), "The palette in this LBM file is too large."},
        {"LBM CMAP of 1025 entries", readIlbm, ilbm(3075, 0),
         "The palette in this LBM file is too large."},
        {"LBM without CMAP", readIlbm, Bytes(40).text(0, "FORM").text(8, "ILBM"),
         "This LBM file does not contain a palette."},
        {"PCX version 5 without marker", readPcx, pcx(5, 900, false),
         "This PCX file was not recognised as one with a palette."},
        {"PCX version 5 shorter than its table", readPcx, pcx(5, 700, false),
         "This PCX file was not recognised as one with a palette."},
        {"PCX version 3", readPcx, pcx(3, 900, true),
         "This PCX file was not recognised as one with a palette."},
        {"Targa without colour map", readTga, Bytes(800), "This is not an 8-bit TGA file."},
        {"TIFF black is zero", readTiff, tiff(false, 8, 1, 256), tiffMessage},
        {"TIFF without colour map", readTiff, tiff(false, 8, 3, 256, false), tiffMessage},
        {"TIFF with an empty directory", readTiff, tiffNoEntries, tiffMessage},
        {"TIFF 11 bits", readTiff, tiff(true, 11, 3, 4), tiffMessage},
        {"TIFF 255 bits", readTiff, tiff(false, 255, 3, 4), tiffMessage},
        {"TIFF directory past the end", readTiff, Bytes(8).text(0, "II*").u32le(4, 0xFFFFFFF0u),
         tiffMessage},
        {"XCF not indexed", readXcf, xcf(0, 1, 2, 2), "This XCF file does not contain a palette."},
        {"XCF colour map not first", readXcf, xcf(2, 17, 2, 2),
         "Could not find a palette in this XCF file."},
        {"XCF without colours", readXcf, xcf(2, 1, 0, 0),
         "The palette in this XCF file is invalid."},
        {"XCF with 1025 colours", readXcf, xcf(2, 1, 1025, 0),
         "The palette in this XCF file is invalid."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = c.reader(c.file.reader(), ReadContext{"image", {}});
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error, c.message);
    }
}

TEST(ImageTables, TiffPhotometricBeforeBitsStillCounts) {
    // The sign flip of photometric 3 is kept when the bit depth comes later.
    Bytes b = tiff(false, 4, 3, 16);
    // Swap the first two directory entries: photometric first, then bits per sample.
    std::vector<uint8_t> bytes = b.bytes();
    std::swap_ranges(bytes.begin() + 10, bytes.begin() + 22, bytes.begin() + 22);
    auto result = readTiff(PositionedReader::fromBytes(bytes), ReadContext{});
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.palette->size(), 16);
}

TEST(ImageTables, AnIlbmSearchFindsCmapAcrossReadBlocks) {
    // The search reads 64 KB blocks from offset 4 on: tags wholly before a block edge, across
    // it, and just after it.
    constexpr uint64_t Edge = 4 + 65536;
    // `Edge` is 65540, so the first tag ends exactly with its block, the next three are split 3 +
    // 1, 2 + 2 and 1 + 3, and the fifth opens the second block. The last one is split across the
    // following edge.
    for (const uint64_t at : {Edge - 4, Edge - 3, Edge - 2, Edge - 1, Edge, Edge + 65536 - 2}) {
        SCOPED_TRACE(at);
        Bytes b(140000);
        b.text(0, "FORM").text(at, "CMAP");
        // No other chunk is present, so the tag has to be found by its letters and not by walking
        // from chunk to chunk.
        u32be(b, at + 4, 3).rgb(at + 8, {1, 2, 3});
        auto result = readIlbm(b.reader(), ReadContext{});
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(triplesOf(*result.palette), (std::vector<Triple>{{1, 2, 3}}));
    }
}

// ---- true-colour bitmaps -------------------------------------------------------------------

std::vector<uint32_t> pixelsOf(const Bytes& file) {
    // GoogleTest's ASSERT macros return without a value, so a helper that returns pixels has to
    // use EXPECT and carries on after a failure.
    BitmapRead read = readBmp(file.reader(), ReadContext{});
    EXPECT_TRUE(read.table.error.empty()) << read.table.error;
    EXPECT_TRUE(read.trueColor);
    return read.pixels;
}

TEST(TrueColorBitmap, DecodesEachDepthInFileOrderSkippingRowPadding) {
    // 24 bits, width 3: rows of 9 bytes padded to 12.
    const std::vector<uint8_t> rows24 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE,
                                         10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE};
    // A pixel's first byte, blue, lands in the low bits: 1, 2, 3 becomes 0x030201. The 0xEE bytes
    // are padding and must not appear.
    EXPECT_EQ(pixelsOf(trueColorBmp(24, 3, 2, rows24)),
              (std::vector<uint32_t>{0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D, 0x121110}));

    // 32 bits: the fourth byte lands in bits 24-31, and rows are never padded.
    const std::vector<uint8_t> rows32 = {1, 2, 3, 0x80, 4, 5, 6, 0xFF};
    EXPECT_EQ(pixelsOf(trueColorBmp(32, 1, 2, rows32)),
              (std::vector<uint32_t>{0x80030201, 0xFF060504}));

    // 16 bits, width 3: rows of 6 bytes padded to 8. Components 31, 16, 1 and 0; bit 15 is
    // ignored.
    const uint16_t white = 0x7FFF, mixed = (16 << 10) | (1 << 5) | 0, topBit = 0x8000 | 31;
    // Values are stored low byte first. The expected colours fit c * 8 + (c mod 8) for a 5-bit
    // component c: 31 gives 255, 16 gives 128 and 1 gives 9, so `mixed` becomes 0x800900.
    const std::vector<uint8_t> rows16 = {
        uint8_t(white),  uint8_t(white >> 8),  uint8_t(mixed), uint8_t(mixed >> 8),
        uint8_t(topBit), uint8_t(topBit >> 8), 0xEE,           0xEE};
    EXPECT_EQ(pixelsOf(trueColorBmp(16, 3, 1, rows16)),
              (std::vector<uint32_t>{0xFFFFFF, 0x800900, 0x0000FF}));
}

TEST(TrueColorBitmap, PixelDataOffsetUsesAllFourBytes) {
    // 310 is 0x136, so a reader that took one byte would get 0x36 = 54, the usual offset. 0x10036
    // does the same to a reader that took two bytes.
    EXPECT_EQ(pixelsOf(trueColorBmp(24, 1, 1, {1, 2, 3, 0}, 310)),
              (std::vector<uint32_t>{0x030201}));
    EXPECT_EQ(pixelsOf(trueColorBmp(24, 1, 1, {1, 2, 3, 0}, 0x10036)),
              (std::vector<uint32_t>{0x030201}));
}

TEST(TrueColorBitmap, TopDownRowsAndMissingBytes) {
    // A negative height is a top-down bitmap: the same colours.
    EXPECT_EQ(pixelsOf(trueColorBmp(24, 1, -2, {1, 2, 3, 0, 4, 5, 6, 0})),
              (std::vector<uint32_t>{0x030201, 0x060504}));
    // Pixels the file does not hold read as black.
    EXPECT_EQ(pixelsOf(trueColorBmp(24, 2, 2, {1, 2, 3})),
              (std::vector<uint32_t>{0x030201, 0, 0, 0}));
    // Pixel data that start past the end of the file.
    Bytes past = trueColorBmp(24, 2, 1, {});
    past.u32le(10, 0xFFFFFFFFu);
    EXPECT_EQ(pixelsOf(past), (std::vector<uint32_t>{0, 0}));
}

TEST(TrueColorBitmap, SizeLimits) {
    // A side may be at most 262144, and the area is limited as well: 262144 by 1025 passes the
    // side limit and is still refused. A width must be positive, while a height counts by its
    // magnitude. For INT32_MIN that doesn't fit in 32 signed bits, and plain negation would
    // overflow.
    const struct {
        int32_t width, height;
        const char* message;
    } cases[] = {
        {0, 5, "The image is too small."},         {-3, 5, "The image is too small."},
        {5, 0, "The image is too small."},         {262145, 1, "The image is too large."},
        {1, -262145, "The image is too large."},   {262144, 1025, "The image is too large."},
        {1, INT32_MIN, "The image is too large."}, {INT32_MIN, 1, "The image is too small."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        BitmapRead read = readBmp(trueColorBmp(24, c.width, c.height, {}).reader(), ReadContext{});
        EXPECT_FALSE(read.trueColor);
        EXPECT_TRUE(read.pixels.empty());
        EXPECT_EQ(read.table.error, c.message);
    }
}

// ---- files written by other programs -------------------------------------------------------

std::string dataFile(const std::string& name) {
    // The fallback is relative to the working directory, so without the variable the test has to
    // run from the folder that contains `tests/data`.
    const char* dir = std::getenv("TINTWELL_TEST_DATA");
    return std::string(dir ? dir : "tests/data") + "/" + name;
}

TEST(ImageTables, ReadFilesWrittenByImageMagickAndNetpbm) {
    // All made from one picture of four colours; each table must hold the four.
    const std::vector<Triple> four = {{16, 32, 48}, {192, 255, 0}, {64, 128, 255}, {255, 255, 255}};
    const struct {
        const char* file;
        Reader reader;
        int32_t entries;
    } cases[] = {
        {"four.gif", readGif, 4},     {"four.png", readPng, 4},   {"four8.bmp", bmpTable, 16},
        {"four.pcx", readPcx, 256},   {"four.tga", readTga, 256}, {"four.tif", readTiff, 4},
        {"four-be.tif", readTiff, 4}, {"four.lbm", readIlbm, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto file = PositionedReader::open(dataFile(c.file));
        ASSERT_TRUE(file.has_value());
        auto result = c.reader(*file, ReadContext{c.file, {}});
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.palette->size(), c.entries);
        const auto triples = triplesOf(*result.palette);
        // The program that wrote the file chose the order of the table, so the colours are
        // searched for and not compared by index.
        for (const Triple& color : four)
            EXPECT_NE(std::find(triples.begin(), triples.end(), color), triples.end())
                << color[0] << " " << color[1] << " " << color[2];
    }

    // Red is in bits 16 to 23, so (16, 32, 48) is 0x102030. In the 16-bit file 32 and 48 are
    // stored as 3 and 5, which read as 3 * 8 + 3 = 27 and 5 * 8 + 5 = 45.
    const struct {
        const char* file;
        std::vector<uint32_t> firstRow;  // the file's first row: the picture's bottom row
    } bitmaps[] = {
        {"four24.bmp", {0x102030, 0x102030, 0x102030, 0x102030}},
        {"four32.bmp", {0x80102030, 0x80102030, 0x80102030, 0x80102030}},
        // ImageMagick rounds each channel down to 5 bits: 16 becomes 1, which reads as 9.
        {"four16.bmp", {0x091B2D, 0x091B2D, 0x091B2D, 0x091B2D}},
    };
    for (const auto& b : bitmaps) {
        SCOPED_TRACE(b.file);
        auto file = PositionedReader::open(dataFile(b.file));
        ASSERT_TRUE(file.has_value());
        BitmapRead read = readBmp(*file, ReadContext{});
        ASSERT_TRUE(read.trueColor) << read.table.error;
        ASSERT_EQ(read.pixels.size(), 16u);
        EXPECT_EQ(std::vector<uint32_t>(read.pixels.begin(), read.pixels.begin() + 4), b.firstRow);
    }
}

}  // namespace
}  // namespace tintwell
