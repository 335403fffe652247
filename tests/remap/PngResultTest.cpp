/*
 * Builds index images with a known pattern, saves them as PNG files and checks the files in two
 * ways: decoded back to palette and indices, or compared byte for byte with another save of the
 * same image. The pattern and the seeded random palettes make each input repeatable, so two saves
 * can differ only by the thread count or by the way the rows were handed over. The streamed writer
 * is given its rows in ascending order without gaps and is finished before its file is read. The
 * last test covers saves that must fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/PictureFiles.h"
#include "remap/ImageFiles.h"
#include "remap/RemapTestSupport.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using namespace testing;

// A result whose index at (x, y) is a pattern of every value below `count`.
RemapResult patternResult(int32_t width, int32_t height, int32_t count) {
    RemapResult r;
    r.width = width;
    r.height = height;
    // Rows are padded to a multiple of four bytes, so width 9 gives stride 12 and width 61 gives
    // 64. The padding stays 0 from the assign below; code that walks the pixels has to step by
    // stride, not by width.
    r.stride = (width + 3) & ~3;
    r.pixels.assign(size_t(r.stride) * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            r.pixels[size_t(y) * r.stride + x] = uint8_t((x * 7 + y * 3) % count);
    return r;
}

// Written by us, read back by libpng: the bit depth in the header, the colour table and every
// index, for palettes that need each depth, on one thread and on several bands.
TEST(PngResult, IndexedPngReadsBackAsWritten) {
    TempDir dir;
    // The entry counts sit on both sides of each depth change: 2 entries fit 1 bit and 3 need 2, 4
    // fit 2 bits and 5 need 4, 16 fit 4 bits and 17 need 8. Many widths leave the last byte of a
    // packed row partly filled, as 9 pixels of 1 bit do in 2 bytes.
    const struct {
        int32_t entries;
        int depth;
        int32_t width, height, threads;
    } cases[] = {
        {1, 1, 9, 3, 1},       {2, 1, 17, 5, 1},     {3, 2, 7, 2, 1},    {4, 2, 5, 4, 1},
        {16, 4, 9, 6, 1},      {17, 8, 13, 7, 1},    {256, 8, 31, 9, 1}, {300, 8, 4, 4, 1},
        {200, 8, 37, 1200, 4}, {5, 4, 333, 777, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, " + std::to_string(c.height) + " rows");
        auto document = documentOf(randomColors(size_t(c.entries), 7));
        // An index is one byte and a PNG palette holds at most 256 colours, so of 300 entries the
        // first 256 are expected in the file.
        const int32_t count = std::min(c.entries, 256);
        const RemapResult result = patternResult(c.width, c.height, count);
        const std::string path = dir.file("out.png");
        ASSERT_EQ(saveResultPng(path, document->palette(), result, c.threads).error(), "");

        const std::vector<uint8_t> bytes = readFile(path);
        // The 8-byte signature and the whole IHDR chunk of 25 bytes make 33, so the fixed offsets
        // read next are within the file.
        ASSERT_GT(bytes.size(), 33u);
        // Signature, chunk length, chunk type, width and height take 8 + 4 + 4 + 4 + 4 = 24 bytes,
        // which puts the bit depth at offset 24 and the colour type after it; type 3 means indexed
        // colour.
        EXPECT_EQ(bytes[24], c.depth);
        EXPECT_EQ(bytes[25], 3);
        const auto back = decodePng(PositionedReader::fromBytes(bytes));
        ASSERT_TRUE(back.ok()) << back.error();
        ASSERT_EQ(back->palette.size(), size_t(count));
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(back->palette[i], document->palette().color(i));
        ASSERT_EQ(back->width, c.width);
        ASSERT_EQ(back->height, c.height);
        // Mismatches are counted so that a broken image gives one failure, not one for each pixel.
        // The decoded rows are packed at width bytes, while the result's rows are stride bytes
        // apart.
        size_t differ = 0;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                differ += back->pixels[size_t(y) * c.width + x] !=
                          result.pixels[size_t(y) * result.stride + x];
        EXPECT_EQ(differ, 0u);
    }
}

// The file's bytes follow from the image alone: every thread count writes the same file.
TEST(PngResult, BytesAreTheSameForEveryThreadCount) {
    TempDir dir;
    auto document = documentOf(randomColors(200, 3));
    for (const int32_t height : {255, 256, 1200, 4100}) {
        SCOPED_TRACE(std::to_string(height) + " rows");
        const RemapResult result = patternResult(61, height, 200);
        ASSERT_TRUE(saveResultPng(dir.file("one.png"), document->palette(), result, 1).ok());
        const std::vector<uint8_t> one = readFile(dir.file("one.png"));
        for (const int32_t threads : {2, 3, 8, 16}) {
            ASSERT_TRUE(
                saveResultPng(dir.file("n.png"), document->palette(), result, threads).ok());
            EXPECT_EQ(readFile(dir.file("n.png")), one) << threads << " threads";
        }
    }
}

// Written from a stream of rows, in stretches of any size, band by band as they fill: the
// same file as the whole result gives.
TEST(PngResult, StreamedRowsGiveTheSameFile) {
    TempDir dir;
    for (const int32_t entries : {2, 16, 200}) {
        auto document = documentOf(randomColors(size_t(entries), 9));
        for (const int32_t height : {1, 255, 256, 1200, 4100}) {
            SCOPED_TRACE(std::to_string(entries) + " entries, " + std::to_string(height) + " rows");
            const RemapResult result = patternResult(37, height, entries);
            ASSERT_TRUE(saveResultPng(dir.file("whole.png"), document->palette(), result).ok());
            StreamedPng png(dir.file("rows.png"), document->palette(), result.width, height);
#if defined(_WIN32)
            EXPECT_FALSE(png.early());  // nothing is written early there
            continue;
#endif
            ASSERT_TRUE(png.early());
            // The stretches run 1, 3, 9, 27, 81, then 243 % 97 = 49, and so on. As 97 is prime and
            // does not divide 3, the step never becomes 0, which would loop forever. The clamp to
            // the rows left takes effect only on the last stretch.
            for (int32_t first = 0, step = 1; first < height; first += step, step = step * 3 % 97) {
                step = std::min(step, height - first);
                ASSERT_TRUE(png.write(first, step,
                                      result.pixels.data() + size_t(first) * result.stride,
                                      size_t(result.stride))
                                .ok());
            }
            ASSERT_TRUE(png.finish().ok());
            EXPECT_EQ(readFile(dir.file("rows.png")), readFile(dir.file("whole.png")));
        }
    }
}

TEST(PngResult, FailedWriteLeavesTheOldFile) {
    TempDir dir;
    auto document = documentOf(randomColors(4, 1));
    const RemapResult result = patternResult(3, 3, 4);
    EXPECT_EQ(saveResultPng(dir.file("missing/out.png"), document->palette(), result).error(),
              "Could not create the file.");
    const std::string path = dir.file("keep.png");
    writeFile(path, std::string("keep"));
    // A default-built result has to be refused without touching the file already at that path.
    EXPECT_FALSE(saveResultPng(path, document->palette(), RemapResult{}).ok());
    EXPECT_EQ(readFile(path), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

}  // namespace
}  // namespace tintwell
