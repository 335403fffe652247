#include <gtest/gtest.h>

#include "io/ByteOrder.h"
#include "remap/ImageFiles.h"
#include "remap/RemapTestSupport.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::dibBlock;

constexpr auto le32 = appendU32le;
constexpr auto le16 = appendU16le;
constexpr auto be32 = appendU32be;
constexpr auto be16 = appendU16be;
void text(Bytes& b, const char* s) {
    while (*s) b.push_back(uint8_t(*s++));
}

Bytes bmpFile(int bits, int32_t width, int32_t height, const Bytes& table,
              const std::vector<Bytes>& rows) {
    Bytes dib = dibBlock(bits, width, height, table, rows);
    Bytes b;
    text(b, "BM");
    le32(b, uint32_t(14 + dib.size()));
    le32(b, 0);
    le32(b, uint32_t(54 + table.size()));
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

// A colour table whose entry i is (red i, green 2i, blue 3i) stored blue, green, red, 0.
Bytes table(int entries) {
    Bytes b;
    for (int i = 0; i < entries; ++i)
        b.insert(b.end(), {uint8_t(3 * i), uint8_t(2 * i), uint8_t(i), 0});
    return b;
}

ImageRead read(const Bytes& bytes) {
    return readImage(PositionedReader::fromBytes(bytes));
}

Bytes bgr(const Image& image) {
    return image.pixels;
}

TEST(BitmapReaderTest, FourBitRowsOfWidthNine) {
    // Bottom row first: indices 0..8, then 8..0 above it; the ninth pixel is the high half of
    // the fifth byte, whose low half is ignored.
    const Bytes bottom = {0x01, 0x23, 0x45, 0x67, 0x8F};
    const Bytes top = {0x87, 0x65, 0x43, 0x21, 0x0F};
    {
        ImageRead r = read(bmpFile(4, 9, 2, table(16), {bottom, top}));
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_TRUE(r->indexed());
        EXPECT_EQ(r->palette->size(), 16);
        EXPECT_EQ(r->palette->color(5), (Rgb{5, 10, 15}));
        EXPECT_EQ(r->pixels, (Bytes{8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    }
    // The same rows on the clipboard: pixels right after the 16-entry table.
    ImageRead pasted =
        readDibBlock(PositionedReader::fromBytes(dibBlock(4, 9, 2, table(16), {bottom, top})));
    ASSERT_TRUE(pasted.ok()) << pasted.error();
    EXPECT_EQ(pasted->pixels[8], 0);
    EXPECT_EQ(pasted->pixels[17], 8);
}

TEST(BitmapReaderTest, DirectDepths) {
    struct Case {
        int bits;
        Bytes row;       // one pixel of a 1x1 image
        Bytes expected;  // blue, green, red
    };
    const Case cases[] = {
        {24, {1, 2, 3}, {1, 2, 3}},
        {32, {1, 2, 3, 99}, {1, 2, 3}},  // the fourth byte is ignored
        // blue 31, green 16, red 1: 0x1F | 16 << 5 | 1 << 10 = 0x061F.
        {16, {0x1F, 0x06}, {255, 128, 9}},
    };
    for (const Case& c : cases) {
        ImageRead r = read(bmpFile(c.bits, 1, 1, {}, {c.row}));
        ASSERT_TRUE(r.ok()) << c.bits << ": " << r.error();
        EXPECT_FALSE(r->indexed());
        EXPECT_EQ(bgr(*r), c.expected) << c.bits;
    }
    // 24 bits, two rows: the file's first row is the bottom one.
    ImageRead r = read(bmpFile(24, 2, 2, {}, {{1, 1, 1, 2, 2, 2}, {3, 3, 3, 4, 4, 4}}));
    EXPECT_EQ(r->pixels, (Bytes{3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}));
}

TEST(BitmapReaderTest, EightBitUsesThePixelOffsetField) {
    Bytes file = bmpFile(8, 3, 1, table(256), {{7, 200, 255}});
    ImageRead r = read(file);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->palette->size(), 256);
    EXPECT_EQ(r->pixels, (Bytes{7, 200, 255}));
    // Move the pixels 4 bytes further and say so at offset 10.
    file.insert(file.begin() + 54 + 1024, {9, 9, 9, 9});
    file[10] += 4;
    EXPECT_EQ(read(file)->pixels, (Bytes{7, 200, 255}));
}

TEST(BitmapReaderTest, RefusedHeaders) {
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    const Case cases[] = {
        {"top-down", bmpFile(24, 2, -2, {}, {}), image_messages::TooSmall},
        {"zero width", bmpFile(24, 0, 2, {}, {}), image_messages::TooSmall},
        {"too wide", bmpFile(8, 262145, 1, {}, {}), image_messages::TooLarge},
        {"too many pixels", bmpFile(8, 65536, 4097, {}, {}), image_messages::TooLarge},
        {"1 bit", bmpFile(1, 8, 8, {}, {}), image_messages::BitmapDepth},
    };
    for (const Case& c : cases) {
        ImageRead r = read(c.file);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), c.message) << c.what;
    }
    const Bytes sixteen = dibBlock(16, 1, 1, {}, {{0, 0}});
    EXPECT_EQ(readDibBlock(PositionedReader::fromBytes(sixteen)).error(),
              image_messages::ClipboardDepth);
    EXPECT_EQ(readDibBlock(PositionedReader::fromBytes(dibBlock(24, 1, -1, {}, {}))).error(),
              image_messages::TooSmall);
}

TEST(BitmapReaderTest, TruncatedFileLoadsWhatIsThere) {
    Bytes file = bmpFile(24, 2, 2, {}, {{1, 1, 1, 2, 2, 2}, {3, 3, 3, 4, 4, 4}});
    file.resize(54 + 8);  // the bottom row and two bytes of the top one
    ImageRead r = read(file);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->pixels, (Bytes{0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2}));
}

TEST(BitmapReaderTest, WideRowsReadInSeveralBlocks) {
    // Rows of 60000 bytes: the reader takes a few at a time, so eleven rows span blocks.
    const int32_t width = 20000, height = 11;
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) rows.push_back(Bytes(3 * width, uint8_t(y)));
    rows[3][3 * width - 1] = 200;  // the last byte of the fourth file row
    ImageRead r = read(bmpFile(24, width, height, {}, rows));
    ASSERT_TRUE(r.ok()) << r.error();
    for (int y = 0; y < height; ++y) {
        // The file's first row is the bottom one.
        EXPECT_EQ(r->pixels[size_t(height - 1 - y) * 3 * width], uint8_t(y)) << y;
    }
    EXPECT_EQ(r->pixels[size_t(height - 1 - 3) * 3 * width + 3 * width - 1], 200);
}

// A Windows Clipboard file: format entries of 89 bytes, then the data blocks.
Bytes clipboardFile(const std::vector<std::pair<uint16_t, Bytes>>& entries) {
    Bytes b = {0x50, 0xC3};
    le16(b, uint16_t(entries.size()));
    uint32_t offset = uint32_t(4 + 89 * entries.size());
    for (const auto& [format, data] : entries) {
        le16(b, format);
        le32(b, uint32_t(data.size()));
        le32(b, offset);
        b.resize(b.size() + 79, 0);
        offset += uint32_t(data.size());
    }
    for (const auto& [format, data] : entries) b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(ClipboardFileReaderTest, TheLastBitmapEntryWins) {
    const Bytes first = dibBlock(24, 1, 1, {}, {{1, 2, 3}});
    const Bytes second = dibBlock(8, 2, 1, table(256), {{5, 6}});
    ImageRead r =
        read(clipboardFile({{8, first}, {1, {'t', 'e', 'x', 't'}}, {8, second}, {2, {0}}}));
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r->indexed());
    EXPECT_EQ(r->pixels, (Bytes{5, 6}));
    EXPECT_EQ(r->palette->color(6), (Rgb{6, 12, 18}));
}

TEST(ClipboardFileReaderTest, FilesWithoutAUsableBitmap) {
    Bytes negative = clipboardFile({{8, dibBlock(24, 1, 1, {}, {{1, 2, 3}})}});
    negative[4 + 6 + 3] = 0x80;  // data offset negative as a signed number
    const Bytes cases[] = {clipboardFile({}), clipboardFile({{1, {1, 2, 3}}}), negative};
    for (const Bytes& file : cases) EXPECT_EQ(read(file).error(), image_messages::NoClipboardImage);
    EXPECT_EQ(read(clipboardFile({{8, dibBlock(2, 1, 1, {}, {})}})).error(),
              image_messages::BitmapDepth);
}

// An IFF file: FORM, the form type, then BMHD, CMAP and BODY chunks.
Bytes lbmFile(const char* type, uint16_t width, uint16_t height, uint8_t planes,
              uint8_t compression, const Bytes& cmap, const Bytes& body) {
    Bytes b;
    text(b, "FORM");
    be32(b, 0);
    text(b, type);
    text(b, "BMHD");
    be32(b, 20);
    be16(b, width);
    be16(b, height);
    be32(b, 0);
    b.push_back(planes);
    b.push_back(0);
    b.push_back(compression);
    b.resize(b.size() + 9, 0);
    text(b, "CMAP");
    be32(b, uint32_t(cmap.size()));
    b.insert(b.end(), cmap.begin(), cmap.end());
    if (cmap.size() % 2) b.push_back(0);
    text(b, "BODY");
    be32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// One ILBM row of eight planes for the given pixel values, each plane row `planeRow` bytes.
Bytes planarRow(const Bytes& pixels, size_t planeRow) {
    Bytes row(8 * planeRow, 0);
    for (size_t x = 0; x < pixels.size(); ++x)
        for (int p = 0; p < 8; ++p)
            if (pixels[x] >> p & 1) row[p * planeRow + x / 8] |= uint8_t(0x80 >> (x % 8));
    return row;
}

TEST(LbmReaderTest, ChunkyBodyStoredAndCompressed) {
    const Bytes cmap = {10, 20, 30, 40, 50, 60};
    ImageRead stored = read(lbmFile("PBM ", 3, 2, 8, 0, cmap, {1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(stored->pixels, (Bytes{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(stored->palette->size(), 2);
    EXPECT_EQ(stored->palette->color(1), (Rgb{40, 50, 60}));

    // A literal of 2, a repeat of 3 running into the second row, a no-op, and a repeat cut
    // at the end of the image.
    ImageRead packed = read(lbmFile("PBM ", 3, 2, 8, 1, cmap, {1, 7, 8, 0xFE, 9, 0x80, 0xF0, 4}));
    ASSERT_TRUE(packed.ok()) << packed.error();
    EXPECT_EQ(packed->pixels, (Bytes{7, 8, 9, 9, 9, 4}));
}

TEST(LbmReaderTest, InterleavedRowsDeinterleave) {
    for (uint16_t width : {16, 9, 17}) {
        Bytes pixels, body;
        const size_t planeRow = (width + 15) / 16 * 2;
        for (int y = 0; y < 2; ++y) {
            Bytes row;
            for (int x = 0; x < width; ++x) row.push_back(uint8_t(x * 37 + y * 101));
            pixels.insert(pixels.end(), row.begin(), row.end());
            Bytes planar = planarRow(row, planeRow);
            body.insert(body.end(), planar.begin(), planar.end());
        }
        ImageRead r = read(lbmFile("ILBM", width, 2, 8, 0, Bytes(768, 1), body));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->pixels, pixels) << "width " << width;
        EXPECT_EQ(r->palette->size(), 256);
    }
}

TEST(LbmReaderTest, ShortColourMapAndRefusals) {
    ImageRead tiny = read(lbmFile("PBM ", 1, 1, 8, 0, {}, {200}));
    ASSERT_TRUE(tiny.ok()) << tiny.error();
    EXPECT_EQ(tiny->palette->size(), 1);
    EXPECT_EQ(tiny->pixels, (Bytes{200}));

    Bytes noBody = lbmFile("PBM ", 1, 1, 8, 0, {1, 2, 3}, {});
    noBody.resize(noBody.size() - 8);
    struct Case {
        Bytes file;
        const char* message;
    };
    const Case cases[] = {
        {lbmFile("PBM ", 0, 4, 8, 0, {}, {}), image_messages::TooSmall},
        {lbmFile("PBM ", 65535, 4097, 8, 0, {}, {}), image_messages::TooLarge},
        {lbmFile("ILBM", 4, 4, 5, 0, {}, {}), image_messages::LbmPlanes},
        {lbmFile("PBM ", 4, 4, 8, 2, {}, {}), image_messages::LbmKind},
        {lbmFile("PBM ", 4, 4, 8, 0, Bytes(771, 0), {}), image_messages::LbmPalette},
        {noBody, image_messages::LbmKind},
        {Bytes{'F', 'O', 'R', 'M'}, image_messages::LbmKind},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.file).error(), c.message);
}

Bytes pcxFile(uint8_t version, uint16_t xmax, uint16_t ymax, uint8_t planes, const Bytes& data,
              const Bytes& palette) {
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = version;
    b[2] = 1;
    b[3] = 8;
    b[8] = uint8_t(xmax);
    b[9] = uint8_t(xmax >> 8);
    b[10] = uint8_t(ymax);
    b[11] = uint8_t(ymax >> 8);
    b[65] = planes;
    b.insert(b.end(), data.begin(), data.end());
    if (!palette.empty()) {
        b.push_back(12);
        b.insert(b.end(), palette.begin(), palette.end());
    }
    return b;
}

TEST(PcxReaderTest, IndexedWithTrailingPalette) {
    Bytes palette(768, 0);
    palette[3 * 5] = 50;
    palette[3 * 5 + 2] = 70;
    // A run of 3 (0xC3), a literal, then a run of 10 cut at the end of the 2x3 image.
    ImageRead r = read(pcxFile(5, 1, 2, 1, {0xC3, 5, 9, 0xCA, 1}, palette));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->width, 2);
    EXPECT_EQ(r->height, 3);
    EXPECT_EQ(r->pixels, (Bytes{5, 5, 5, 9, 1, 1}));
    EXPECT_EQ(r->palette->color(5), (Rgb{50, 0, 70}));
}

TEST(PcxReaderTest, ThreePlanesOfAnOddWidth) {
    // Width 3: per row red, green, blue runs of exactly three bytes, no padding.
    ImageRead r = read(pcxFile(5, 2, 1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xC3, 10, 0xC6, 11}, {}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(r->indexed());
    EXPECT_EQ(r->pixels, (Bytes{7, 4, 1, 8, 5, 2, 9, 6, 3, 11, 11, 10, 11, 11, 10, 11, 11, 10}));
}

TEST(PcxReaderTest, OtherVersionsAreRefused) {
    EXPECT_EQ(read(pcxFile(2, 1, 1, 1, {}, {})).error(), image_messages::PcxVersion);
    EXPECT_EQ(read(pcxFile(5, 65535, 65535, 1, {}, {})).error(), image_messages::TooLarge);
}

TEST(ImageFileTest, DetectionAndOpening) {
    // GIF, PNG and JPEG go to their libraries (PictureReadersTest); other first bytes do not.
    EXPECT_EQ(read({'G', 'I', 'F', '8'}).error(), "This GIF file is damaged or incomplete.");
    EXPECT_EQ(read({'G', 'I', 'F', '7'}).error(), image_messages::Unrecognised);
    EXPECT_EQ(read({}).error(), image_messages::Unrecognised);
    EXPECT_EQ(read({10, 3, 1, 8}).error(), image_messages::Unrecognised);
    EXPECT_EQ(readImageFile("/nonexistent/picture.bmp").error(), image_messages::CannotOpen);

    testing::TempDir dir;
    // The name does not matter, only the content.
    testing::writeFile(dir.file("picture.pcx"), bmpFile(24, 1, 1, {}, {{1, 2, 3}}));
    ImageRead r = readImageFile(dir.file("picture.pcx"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->pixels, (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace tintwell
