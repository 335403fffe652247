#include <gtest/gtest.h>

#include <thread>

#include "remap/ImageFiles.h"
#include "remap/Remap.h"
#include "remap/RemapTestSupport.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t u32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// A result of the given indices, rows top first, padded as process pads them.
RemapResult resultOf(int32_t width, int32_t height, const Bytes& indices) {
    RemapResult r;
    r.width = width;
    r.height = height;
    r.stride = (width + 3) & ~3;
    r.pixels.assign(size_t(r.stride) * height, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            r.pixels[size_t(y) * r.stride + x] = indices[size_t(y) * width + x];
    return r;
}

Palette paletteOf(int32_t n) {
    Palette p(n);
    for (int32_t i = 0; i < n; ++i) p.setColor(i, {uint8_t(i), uint8_t(100 + i), uint8_t(200 - i)});
    return p;
}

TEST(ResultBitmapTest, DepthFollowsThePaletteSize) {
    struct Case {
        int32_t entries;
        int bits;
        uint32_t dataOffset;
        uint32_t rowLength;  // for width 9
    };
    for (const Case& c : {Case{16, 4, 118, 8}, Case{10, 4, 118, 8}, Case{17, 8, 1078, 12},
                          Case{300, 8, 1078, 12}}) {
        const RemapResult result = resultOf(9, 2, Bytes(18, 1));
        const Bytes file = buildResultBitmap(paletteOf(c.entries), result, {7, 8, 9});
        EXPECT_EQ(file.size(), c.dataOffset + c.rowLength * 2) << c.entries;
        EXPECT_EQ(u32(file, 2), file.size());
        EXPECT_EQ(u32(file, 10), c.dataOffset);
        EXPECT_EQ(u32(file, 14), 40u);
        EXPECT_EQ(u32(file, 18), 9u);
        EXPECT_EQ(u32(file, 22), 2u);
        EXPECT_EQ(file[28], c.bits);
        EXPECT_EQ(u32(file, 30), 0u);
        // Entries the palette lacks are the blank colour.
        const size_t tableSize = c.bits == 4 ? 16 : 256;
        for (size_t i = 0; i < tableSize; ++i) {
            const Bytes expected = i < size_t(c.entries)
                                       ? Bytes{uint8_t(200 - i), uint8_t(100 + i), uint8_t(i), 0}
                                       : Bytes{9, 8, 7, 0};
            EXPECT_EQ(Bytes(file.begin() + 54 + 4 * i, file.begin() + 58 + 4 * i), expected)
                << c.entries << " entry " << i;
        }
    }
}

TEST(ResultBitmapTest, FourBitPixelsBottomRowFirst) {
    const RemapResult result = resultOf(3, 2, {1, 2, 3, 4, 5, 15});
    const Bytes file = buildResultBitmap(paletteOf(16), result, {});
    ASSERT_EQ(file.size(), 118u + 4 * 2);
    // The odd last pixel sits in the high half, the low half and the padding are 0.
    EXPECT_EQ(Bytes(file.begin() + 118, file.end()), (Bytes{0x45, 0xF0, 0, 0, 0x12, 0x30, 0, 0}));
}

TEST(ResultBitmapTest, RoundTripThroughTheReader) {
    for (int32_t entries : {16, 17, 256}) {
        Bytes indices;
        for (int i = 0; i < 7 * 5; ++i) indices.push_back(uint8_t(i * 7 % entries));
        const RemapResult result = resultOf(7, 5, indices);
        const Palette palette = paletteOf(entries);
        testing::TempDir dir;
        const std::string path = dir.file("out.bmp");
        ASSERT_EQ(saveResultBitmap(path, palette, result, {1, 2, 3}), std::nullopt);
        // 8-bit files are written row by row from the result; the bytes are the same.
        EXPECT_EQ(testing::readFile(path), buildResultBitmap(palette, result, {1, 2, 3}));
        const Bytes file = testing::readFile(path);
        EXPECT_EQ(uint16_t(file[26] | file[27] << 8), 1) << "planes";
        EXPECT_EQ(u32(file, 6), 0u) << "reserved";
        // Compression, image size, both resolutions and both colour counts are left 0.
        EXPECT_EQ(Bytes(file.begin() + 30, file.begin() + 54), Bytes(24, 0));
        ImageRead back = readImageFile(path);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.image.pixels, indices);
        EXPECT_EQ(back.image.palette->color(entries - 1), palette.color(entries - 1));
    }
}

TEST(ResultBitmapTest, SavingIntoAMissingFolderIsReported) {
    testing::TempDir dir;
    const auto message =
        saveResultBitmap(dir.file("missing/out.bmp"), paletteOf(4), resultOf(1, 1, {0}), {});
    EXPECT_EQ(message, std::optional<std::string>(image_messages::CannotCreate));
}

// The bitmap saved while the result is made is the bitmap saved at the end, however its rows
// are handed over: out of order, from several threads, some never (then they are written at
// the end), or for a result of another size than announced.
TEST(ResultBitmapSaverTest, GivesTheFileSavedAtTheEnd) {
    struct Case {
        const char* name;
        int32_t entries, width, height;
        int32_t announcedHeight;
        bool someRowsUntold;
    };
    // Files of some megabytes are written early; smaller ones only at the end.
    for (const Case& c : {Case{"8-bit, 8 MB", 256, 2801, 3000, 3000, false},
                          Case{"8-bit, rows untold", 256, 2801, 3000, 3000, true},
                          Case{"8-bit, another size", 256, 2801, 3000, 2999, false},
                          Case{"8-bit, small", 256, 301, 300, 300, false},
                          Case{"4-bit", 16, 301, 300, 300, false}}) {
        SCOPED_TRACE(c.name);
        Bytes indices(size_t(c.width) * c.height);
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i * 13 % c.entries);
        const RemapResult result = resultOf(c.width, c.height, indices);
        const Palette palette = paletteOf(c.entries);
        testing::TempDir dir;
        const std::string path = dir.file("out.bmp");
        testing::writeFile(path, Bytes{'o', 'l', 'd'});
        ResultBitmapSaver saver(path, palette, c.width, c.announcedHeight);
        // Three threads, each handing over its own rows in bands from the bottom up.
        std::vector<std::thread> threads;
        for (int32_t t = 0; t < 3; ++t) {
            threads.emplace_back([&, t] {
                for (int32_t y = c.height - 1 - t * 2; y >= 1; y -= 6)
                    if (!c.someRowsUntold || y % 97 != 0) saver.rows(result, y - 1, 2);
            });
        }
        for (std::thread& t : threads) t.join();
        saver.rows(result, 0, 1);
        EXPECT_EQ(testing::readFile(path), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(saver.finish(palette, result, {1, 2, 3}), std::nullopt);
        EXPECT_EQ(testing::readFile(path), buildResultBitmap(palette, result, {1, 2, 3}));
    }
}

TEST(DibBlockTest, CopiedResultHas256TableEntriesAndPixelsAt1064) {
    const RemapResult result = resultOf(5, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const Bytes block = buildDibBlock(paletteOf(16), result);
    ASSERT_EQ(block.size(), 8u * 2 + 1064);
    EXPECT_EQ(u32(block, 0), 40u);
    EXPECT_EQ(u32(block, 4), 5u);
    EXPECT_EQ(u32(block, 8), 2u);
    EXPECT_EQ(uint16_t(block[12] | block[13] << 8), 1) << "planes";
    EXPECT_EQ(uint16_t(block[14] | block[15] << 8), 8);
    EXPECT_EQ(u32(block, 16), 0u) << "compression";
    EXPECT_EQ(u32(block, 20), 16u);
    EXPECT_EQ(u32(block, 24), 0u) << "resolutions";
    EXPECT_EQ(u32(block, 28), 0u);
    EXPECT_EQ(u32(block, 32), 256u);
    EXPECT_EQ(u32(block, 36), 16u);
    EXPECT_EQ(Bytes(block.begin() + 40 + 4 * 15, block.begin() + 44 + 4 * 15),
              (Bytes{185, 115, 15, 0}));
    EXPECT_EQ(Bytes(block.begin() + 40 + 64, block.begin() + 1064), Bytes(1024 - 64, 0));
    EXPECT_EQ(Bytes(block.begin() + 1064, block.end()),
              (Bytes{6, 7, 8, 9, 10, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));

    // Pasting the block back gives the same image.
    ImageRead pasted = readDibBlock(PositionedReader::fromBytes(block));
    ASSERT_TRUE(pasted.ok()) << pasted.error;
    EXPECT_EQ(pasted.image.pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(pasted.image.palette->color(3), paletteOf(16).color(3));
}

}  // namespace
}  // namespace tintwell
