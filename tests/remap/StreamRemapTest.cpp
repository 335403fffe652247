#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "remap/ImageFiles.h"
#include "remap/RemapTestSupport.h"
#include "remap/StreamRemap.h"
#include "support/PngFiles.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using namespace testing;

// A BMP file of `height` rows of random bytes at `bits` a pixel (a random colour table too),
// stored bottom up as every bitmap the readers take.
std::vector<uint8_t> randomBitmap(int bits, int32_t width, int32_t height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> table(bits == 4 ? 64 : bits == 8 ? 1024 : 0);
    for (uint8_t& b : table) b = uint8_t(random());
    const size_t rowBytes = (size_t(width) * size_t(bits) + 7) / 8;
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height),
                                           std::vector<uint8_t>(rowBytes));
    for (auto& row : rows)
        for (uint8_t& b : row) b = uint8_t(random());
    std::vector<uint8_t> file = {'B', 'M'};
    appendU32le(file, 0);
    appendU32le(file, 0);
    appendU32le(file, uint32_t(14 + 40 + table.size()));
    const std::vector<uint8_t> block = dibBlock(bits, width, height, table, rows);
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

// The rows a sink was given, checked to come in turn from the top.
struct CollectedRows {
    std::vector<uint8_t> pixels;
    int32_t next = 0;
    bool inOrder = true;

    RowSink sink() {
        return [this](int32_t first, int32_t count, const uint8_t* rows, size_t stride) {
            inOrder = inOrder && first == next;
            next = first + count;
            pixels.insert(pixels.end(), rows, rows + size_t(count) * stride);
            return Result<void>{};
        };
    }
};

RowSource sourceOf(const BitmapRows& image) {
    RowSource source;
    source.width = image.width;
    source.height = image.height;
    source.palette = image.palette.get();
    source.read = [&image](int32_t first, int32_t count, uint8_t* out) -> Result<void> {
        if (!image.rows.read(first, count, out)) return Failure{"no memory"};
        return {};
    };
    return source;
}

// The re-map of a stream of rows on 1, 2, 3 and 8 threads against process on the whole
// image: the same bytes, handed on in order from the top.
void expectStreamAsWhole(const PaletteDocument& document, const ImageRead& whole,
                         const std::function<RowSource()>& source, const RemapSettings& settings) {
    RemapResult expected;
    ASSERT_EQ(process(document, *whole, expected, settings), ProcessOutcome::Finished);
    for (const int32_t threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        RemapSettings on = settings;
        on.threads = threads;
        CollectedRows got;
        const auto outcome = remapStream(document, source(), got.sink(), on);
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(*outcome, ProcessOutcome::Finished);
        EXPECT_TRUE(got.inOrder);
        EXPECT_EQ(got.next, whole->height);
        EXPECT_TRUE(got.pixels == expected.pixels);
    }
}

// Every depth a bitmap may have, read from the end of the file up a few rows at a time and
// re-mapped on any number of threads, gives the bytes the whole image gives on one: every
// mode a stream takes, the dither with a protected colour and a grid too, and a dither tall
// enough for 64-bit errors.
TEST(StreamRemapTest, RowsOfEveryDepthComeOutAsTheWholeImageDoes) {
    const auto document = documentOf(randomColors(200, 11));
    const auto mode = [](RemapMode m) { return remapSettings(m, false, 0, 0, 0); };
    struct Case {
        int bits;
        int32_t width, height;
        RemapSettings settings;
    };
    const Case cases[] = {
        {24, 1501, 1000, mode(NearestMatch)},
        {32, 700, 900, mode(NearestMatch)},
        {16, 333, 2000, mode(NearestMatch)},
        {8, 1500, 1500, mode(NearestMatch)},
        {8, 1500, 1500, mode(MaintainMapping)},
        {4, 999, 3000, mode(MaintainMapping)},
        {4, 5, 3, mode(NearestMatch)},
        {24, 1, 1, mode(NearestMatch)},
        {24, 1501, 1000, mode(Dither)},
        {32, 700, 901, remapSettings(Dither, true, 3, 0, 0)},
        {8, 1500, 700, remapSettings(Dither, true, 0, 0, 0)},
        {4, 999, 500, remapSettings(Dither, false, 0, 7, 5)},
        {16, 5, 3, mode(Dither)},
        {24, 1, 1, mode(Dither)},
        {24, 3, 40000, mode(Dither)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + ", mode " + std::to_string(c.settings.mode));
        const auto bytes = randomBitmap(c.bits, c.width, c.height, unsigned(c.bits * c.height));
        const PositionedReader file = PositionedReader::fromBytes(bytes);
        const auto whole = readBitmapImage(file);
        ASSERT_TRUE(whole.ok()) << whole.error();
        const auto image = openBitmapRows(file);
        ASSERT_TRUE(image.ok()) << image.error();
        expectStreamAsWhole(
            *document, whole, [&] { return sourceOf(*image); }, c.settings);
    }
}

// A PNG's rows, read in turn from the top, re-map as the whole decoded image does.
TEST(StreamRemapTest, PngRowsComeOutAsTheWholeImageDoes) {
    const auto document = documentOf(randomColors(50, 4));
    const int32_t width = 1500, height = 1500;  // more rows than a stream holds
    std::mt19937 random(8);
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    for (uint8_t& b : pixels) b = uint8_t(random());
    const auto bytes = libpngFile(width, height, PNG_FORMAT_RGB, pixels);
    const PositionedReader file = PositionedReader::fromBytes(bytes);
    const auto whole = readImage(file);
    ASSERT_TRUE(whole.ok()) << whole.error();
    for (const RemapMode mode : {NearestMatch, Dither}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        std::unique_ptr<ImageRowFile> rows;
        const auto source = [&] {
            auto opened = openImageRows(file);
            EXPECT_TRUE(opened.ok() && *opened);
            rows = std::move(*opened);
            RowSource s;
            s.width = rows->width;
            s.height = rows->height;
            s.read = [&rows](int32_t first, int32_t count, uint8_t* out) {
                return rows->read(first, count, out);
            };
            return s;
        };
        expectStreamAsWhole(*document, whole, source, remapSettings(mode, false, 0, 0, 0));
    }
}

// A bitmap stored top down (a negative height) is refused as the whole-image reader refuses it.
TEST(StreamRemapTest, TopDownBitmapIsRefusedAsTooSmall) {
    auto bytes = randomBitmap(24, 4, 3, 1);
    putU32le(bytes, 14 + 8, uint32_t(-3));
    const PositionedReader file = PositionedReader::fromBytes(bytes);
    EXPECT_EQ(openBitmapRows(file).error(), "The image is too small.");
    EXPECT_EQ(readBitmapImage(file).error(), "The image is too small.");
}

// A stream holds no image, so its size is bounded by the bitmap written (a 32-bit file size),
// not by the pixels a whole image may have.
TEST(StreamRemapTest, SizesFollowFromWhatTheStreamCanWrite) {
    struct Case {
        int32_t width, height;
        const char* whole;     // readBitmapImage's refusal, if any
        const char* streamed;  // openBitmapRows's
    };
    const Case cases[] = {
        {16384, 16384, nullptr, nullptr},
        {20000, 20000, "The image is too large.", nullptr},
        {65536, 65535, "The image is too large.", nullptr},
        {65536, 65536, "The image is too large.", "The image is too large."},
        {262145, 1, "The image is too large.", "The image is too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The header alone: the rows past the end of the file read as zero.
        auto bytes = randomBitmap(24, 1, 1, 1);
        putU32le(bytes, 14 + 4, uint32_t(c.width));
        putU32le(bytes, 14 + 8, uint32_t(c.height));
        const PositionedReader file = PositionedReader::fromBytes(bytes);
        const auto streamed = openBitmapRows(file);
        EXPECT_EQ(streamed.ok() ? "" : streamed.error(), c.streamed ? c.streamed : "");
        if (c.whole) {
            EXPECT_EQ(readBitmapImage(file).error(), c.whole);
        }
    }
}

// A source that fails half-way, or a progress step that stops, ends the stream: the bitmap or
// PNG being written early is dropped (with the PNG's bands still being compressed), and the
// target keeps its old bytes.
TEST(StreamRemapTest, AFailedReadOrAStopLeavesTheTargetAsItWas) {
#if defined(_WIN32)
    GTEST_SKIP() << "bytes are written early on POSIX systems only; elsewhere nothing streams";
#endif
    const auto document = documentOf(randomColors(64, 5));
    const auto bytes = randomBitmap(24, 1200, 4000, 3);
    const PositionedReader file = PositionedReader::fromBytes(bytes);
    const auto image = openBitmapRows(file);
    ASSERT_TRUE(image.ok());
    for (const RemapMode mode : {NearestMatch, Dither}) {
        for (const bool stop : {false, true}) {
            for (const auto& [threads, name] : {std::pair{1, "out.bmp"}, std::pair{3, "out.bmp"},
                                                std::pair{1, "out.png"}, std::pair{3, "out.png"}}) {
                SCOPED_TRACE(std::string(stop ? "stopped" : "read failure") + ", " +
                             std::to_string(threads) + " threads, mode " + std::to_string(mode) +
                             ", " + name);
                TempDir dir;
                const std::string target = dir.file(name);
                writeFile(target, std::string("old"));
                RowSource source = sourceOf(*image);
                const auto read = source.read;
                source.read = [&](int32_t first, int32_t count, uint8_t* out) -> Result<void> {
                    if (!stop && first >= 3000) return Failure{"This file could not be read."};
                    return read(first, count, out);
                };
                RemapHooks hooks;
                if (stop) hooks.progress = [](int32_t row) { return row < 3000; };
                RemapSettings settings = remapSettings(mode, false, 0, 0, 0);
                settings.threads = threads;
                int32_t handed = 0;
                {
                    std::optional<StreamedBitmap> bitmap;
                    std::optional<StreamedPng> png;
                    const auto& palette = document->palette();
                    if (namesPngFile(target)) {
                        png.emplace(target, palette, image->width, image->height);
                    } else {
                        bitmap.emplace(target, palette, image->width, image->height);
                    }
                    ASSERT_TRUE(png ? png->early() : bitmap->early());
                    const auto outcome = remapStream(
                        *document, source,
                        [&](int32_t first, int32_t count, const uint8_t* rows, size_t stride) {
                            handed = first + count;
                            return png ? png->write(first, count, rows, stride)
                                       : bitmap->write(first, count, rows, stride);
                        },
                        settings, hooks);
                    if (stop) {
                        ASSERT_TRUE(outcome.ok());
                        EXPECT_EQ(*outcome, ProcessOutcome::Stopped);
                    } else {
                        EXPECT_EQ(outcome.error(), "This file could not be read.");
                    }
                    EXPECT_GT(handed, 0);  // rows were written early before the end
                    EXPECT_LT(handed, image->height);
                }
                EXPECT_EQ(readFile(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
                EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                        std::filesystem::directory_iterator()),
                          1);
            }
        }
    }
}

}  // namespace
}  // namespace tintwell
