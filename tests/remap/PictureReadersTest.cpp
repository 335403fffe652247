#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/PictureFiles.h"
#include "remap/ImageFiles.h"
#include "remap/RemapTestSupport.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using namespace testing;

std::string dataFile(const std::string& name) {
    // Appended step by step: g++ 12 sees a false out-of-bounds copy in the chained sum.
    std::string path = tintwell::testing::dataDir();
    path += '/';
    path += name;
    return path;
}

// Blue, green, red of pixel i, whether the image is indexed or direct.
Rgb colorAt(const Image& image, size_t i) {
    if (image.indexed()) {
        const uint8_t index = image.pixels[i];
        return index < image.palette->size() ? image.palette->color(index) : Rgb{};
    }
    return Rgb{image.pixels[3 * i + 2], image.pixels[3 * i + 1], image.pixels[3 * i]};
}

RemapResult remapped(const Image& image, RemapMode mode) {
    auto document = documentOf(randomColors(16, 19));
    RemapResult result;
    RemapSettings settings;
    settings.mode = mode;
    EXPECT_EQ(process(*document, image, result, settings), ProcessOutcome::Finished);
    return result;
}

// Pictures written by ImageMagick and Pillow (tests/data/make_pictures.sh), each beside a
// 24-bit bitmap of the pixels it holds, as ImageMagick decodes it.
TEST(PictureReaders, ReadTheSamePixelsAsTheirBitmaps) {
    const struct {
        const char* picture;
        const char* bitmap;
        bool indexed;
    } cases[] = {
        {"scene-pil.png", "scene.bmp", false},
        {"scene-im-16bit.png", "scene.bmp", false},
        {"scene-im-interlaced.png", "scene.bmp", false},
        {"scene-im-greyalpha.png", "scene-grey.bmp", false},
        {"scene-pil-greyalpha.png", "scene-grey.bmp", false},
        {"scene-pil-16bitgrey.png", "scene-grey.bmp", false},
        {"scene-im-mono.png", "scene-im-mono.bmp", false},
        {"scene-im-palette-trns.png", "scene-im-palette-trns.bmp", true},
        {"scene-im-4bit.png", "scene-im-4bit.bmp", true},
        {"scene-im-progressive.jpg", "scene-im-progressive.bmp", false},
        {"scene-pil-progressive.jpg", "scene-pil-progressive.bmp", false},
        {"scene-im-grey.jpg", "scene-im-grey.bmp", false},
        {"scene-pil-cmyk.jpg", "scene-pil-cmyk.bmp", false},
        {"scene-im.gif", "scene-im-gif.bmp", true},
        {"scene-pil-local.gif", "scene-pil-local.bmp", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const ImageRead picture = readImageFile(dataFile(c.picture));
        const ImageRead bitmap = readImageFile(dataFile(c.bitmap));
        ASSERT_TRUE(picture.ok()) << picture.error();
        ASSERT_TRUE(bitmap.ok()) << bitmap.error();
        EXPECT_EQ(picture->indexed(), c.indexed);
        ASSERT_EQ(picture->width, bitmap->width);
        ASSERT_EQ(picture->height, bitmap->height);
        const size_t pixels = size_t(picture->width) * size_t(picture->height);
        size_t differ = 0;
        for (size_t i = 0; i < pixels; ++i) differ += colorAt(*picture, i) != colorAt(*bitmap, i);
        EXPECT_EQ(differ, 0u);
        for (RemapMode mode : {NearestMatch, Dither})
            EXPECT_EQ(remapped(*picture, mode).pixels, remapped(*bitmap, mode).pixels);
    }
}

std::vector<uint8_t> fileBytes(const std::string& name) {
    auto file = PositionedReader::open(dataFile(name));
    return file ? file->read(0, static_cast<size_t>(file->size())) : std::vector<uint8_t>{};
}

TEST(PictureReaders, CutOrDamagedFilesGiveTheirMessage) {
    const struct {
        const char* name;
        const char* message;
    } files[] = {
        {"scene-pil.png", picture_messages::DamagedPng},
        {"scene-im-interlaced.png", picture_messages::DamagedPng},
        {"scene-pil-progressive.jpg", picture_messages::DamagedJpeg},
        {"scene-im-grey.jpg", picture_messages::DamagedJpeg},
        {"scene-pil-local.gif", picture_messages::DamagedGif},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::vector<uint8_t> whole = fileBytes(f.name);
        ASSERT_GT(whole.size(), 100u);
        // Cut at several places, from inside the header to just before the end.
        for (size_t keep : {size_t(8), size_t(40), whole.size() / 2}) {
            SCOPED_TRACE(keep);
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(keep));
            const ImageRead read = readImage(PositionedReader::fromBytes(cut));
            EXPECT_EQ(read.error(), f.message);
        }
        // Bytes of the image data overwritten.
        std::vector<uint8_t> damaged = whole;
        for (size_t i = damaged.size() / 3; i < damaged.size() / 3 + 24; ++i) damaged[i] ^= 0x5A;
        const ImageRead read = readImage(PositionedReader::fromBytes(damaged));
        if (!read.ok()) {
            EXPECT_EQ(read.error(), f.message);
        }
    }
}

// A PNG chunk with its length and check sum.
void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    const auto be = [&](uint32_t v) {
        out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    };
    be(static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = start; i < out.size(); ++i) {
        crc ^= out[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    be(crc ^ 0xFFFFFFFF);
}

TEST(PictureReaders, SizeLimitsComeBeforeAnyPixel) {
    // A PNG header and the start of its image data, which never comes.
    const auto pngHeader = [](uint32_t w, uint32_t h) {
        std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<uint8_t> ihdr;
        for (uint32_t v : {w, h})
            ihdr.insert(ihdr.end(),
                        {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
        appendChunk(b, "IHDR", ihdr);
        appendChunk(b, "IDAT", {});
        return b;
    };
    EXPECT_EQ(readImage(PositionedReader::fromBytes(pngHeader(300000, 1))).error(),
              "The image is too large.");
    EXPECT_EQ(readImage(PositionedReader::fromBytes(pngHeader(20000, 20000))).error(),
              "The image is too large.");
    // A zero size is refused by libpng itself, as a damaged file.
    EXPECT_EQ(readImage(PositionedReader::fromBytes(pngHeader(0, 5))).error(),
              picture_messages::DamagedPng);
    // A GIF whose first frame is 0 pixels wide.
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1,   0,    1,    0, 0x80, 0,
                                      0,   0,   0,   0,   255, 255, 255, 0x2C, 0,    0, 0,    0,
                                      0,   0,   1,   0,   0,   2,   2,   0x4C, 0x01, 0, 0x3B};
    EXPECT_EQ(readImage(PositionedReader::fromBytes(gif)).error(), "The image is too small.");
}

// A 1 by 1 RGB PNG of colour (10, 20, 30), with `extra` chunks between its header and its
// pixels.
std::vector<uint8_t> onePixelPng(
    const std::vector<std::pair<const char*, std::vector<uint8_t>>>& extra) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendChunk(b, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
    for (const auto& [type, data] : extra) appendChunk(b, type, data);
    const uint8_t row[] = {0, 10, 20, 30};  // filter 0, then the pixel
    uLongf size = compressBound(sizeof row);
    std::vector<uint8_t> packed(size);
    EXPECT_EQ(compress(packed.data(), &size, row, sizeof row), Z_OK);
    packed.resize(size);
    appendChunk(b, "IDAT", packed);
    appendChunk(b, "IEND", {});
    return b;
}

TEST(PictureReaders, ChunksOutsideTheImageAreNeverHeldWhole) {
    // Chunks libpng knows but the image does not need, large and small, change nothing.
    std::vector<uint8_t> large = {'k', 0};
    large.resize(300000, 'v');
    std::vector<uint8_t> small = {'k', 0, 'v'};
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "eXIf", "abCd"}) {
        SCOPED_TRACE(type);
        for (const std::vector<uint8_t>* data : {&small, &large}) {
            const auto image =
                readImage(PositionedReader::fromBytes(onePixelPng({std::pair(type, *data)})));
            ASSERT_TRUE(image.ok()) << image.error();
            EXPECT_EQ(colorAt(*image, 0), (Rgb{10, 20, 30}));
        }
    }
#if defined(_WIN32)
    GTEST_SKIP() << "the memory a child process used is measured with POSIX calls";
#else
    // One text chunk that claims 2 GB in a file of 141 bytes: refused as damaged, without the
    // memory it claims ever being taken. Measured in a child, whose peak is its own.
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendChunk(file, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
    file.insert(file.end(), {0x7F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't'});
    file.resize(141, 'v');
    EXPECT_EQ(readImage(PositionedReader::fromBytes(file)).error(), picture_messages::DamagedPng);
    const pid_t pid = ::fork();
    if (pid == 0) {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        (void)readImage(PositionedReader::fromBytes(file));
        ::getrusage(RUSAGE_SELF, &after);
        _exit(after.ru_maxrss - before.ru_maxrss > 64 * 1024 ? 1 : 0);  // kilobytes
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "more than 64 MB was taken";
#endif
}

}  // namespace
}  // namespace tintwell
