// Transparent pixels re-mapped to an indexed PNG stay transparent; opaque pixels get the
// entries they get without transparency.

#include <gtest/gtest.h>
#include "formats/PictureFiles.h"
#include "support/CliRunner.h"
#include "support/PngFiles.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes rgbaPng(uint32_t width, uint32_t height, const Bytes& rgba) {
    return libpngFile(width, height, PNG_FORMAT_RGBA, rgba);
}

// A GIF89a of two pixels, indices 0 and 1, with a graphic control block naming index 1
// transparent: the layout of the format's description, LZW codes of three bits by hand.
Bytes transparentGif() {
    return {'G',  'I',  'F',  '8',  '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,  // screen, 2-colour table
            255,  0,    0,    0,    0,   255,                          // red, blue
            0x21, 0xF9, 4,    0x01, 0,   0,   1, 0,                    // transparent index 1
            0x2C, 0,    0,    0,    0,   2,   0, 1, 0, 0,              // the frame, 2 by 1
            2,    2,    0x44, 0x0A, 0,                                 // clear, 0, 1, end
            0x3B};
}

// The chunk `type` of a PNG file, or nothing.
std::optional<Bytes> chunk(const Bytes& png, const char* type) {
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t n =
            uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at + 4)))
            return Bytes(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                         png.begin() + static_cast<std::ptrdiff_t>(at + 8 + n));
        at += 12 + n;
    }
    return std::nullopt;
}

class RemapTransparencyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir.file("bw.pal"),
                  std::string("JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n255 255 255\r\n255 0 0\r\n"));
        // Top row: opaque white, clear red, half-clear (127) black; bottom row: opaque red,
        // just opaque (128) white, clear black.
        writeFile(dir.file("clear.png"),
                  rgbaPng(3, 2, {255, 255, 255, 255, 255, 0,   0,   0,   0, 0, 0, 127,  //
                                 250, 0,   0,   255, 255, 255, 255, 128, 0, 0, 0, 0}));
    }
    CliResult remap(const char* image, const char* method, std::vector<std::string> more,
                    const char* out = "out.png") {
        std::vector<std::string> args = {
            "remap",    dir.file(image), "--palette", dir.file("bw.pal"),
            "--method", method,          "-o",        dir.file(out)};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args);
    }
    Result<DecodedPicture> output(const char* out = "out.png") {
        return decodePng(PositionedReader::fromBytes(readFile(dir.file(out))), Alpha::Keep);
    }
    TempDir dir;
};

TEST_F(RemapTransparencyTest, AutoAppendsAnEntryForPixelsBelowHalfOpacity) {
    for (const char* method : {"nearest", "dither"}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(remap("clear.png", method, {}, "plain.png").status, 0);
        auto plain = output("plain.png");
        ASSERT_TRUE(plain.ok()) << plain.error();
        EXPECT_FALSE(chunk(readFile(dir.file("plain.png")), "tRNS"));  // as before: opaque

        const CliResult r = remap("clear.png", method, {"--transparent", "auto"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto png = output();
        ASSERT_TRUE(png.ok()) << png.error();
        EXPECT_EQ(png->palette.size(), 4u);
        EXPECT_EQ(chunk(readFile(dir.file("out.png")), "tRNS"), (Bytes{255, 255, 255, 0}));
        EXPECT_EQ(png->alpha, (Bytes{255, 0, 0, 255, 255, 0}));
        // Opaque pixels got what they get without transparency.
        for (size_t i : {0u, 3u, 4u}) EXPECT_EQ(png->pixels[i], plain->pixels[i]) << i;
        for (size_t i : {1u, 2u, 5u}) EXPECT_EQ(png->pixels[i], 3) << i;
    }
}

TEST_F(RemapTransparencyTest, ANamedEntryIsGivenToNoOpaquePixel) {
    // Entry 1 (white) turns transparent: the opaque white pixels take the nearest other entry.
    const CliResult r = remap("clear.png", "nearest", {"--transparent", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto png = output();
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(png->palette.size(), 3u);
    EXPECT_EQ(chunk(readFile(dir.file("out.png")), "tRNS"), (Bytes{255, 0}));
    EXPECT_EQ(png->pixels, (Bytes{2, 1, 1, 2, 2, 1}));  // white is nearer red than black

    // The protected colour moves with the entries after the transparent one.
    const CliResult protect =
        remap("clear.png", "dither", {"--transparent", "0", "--protect-color", "2"});
    ASSERT_EQ(protect.status, 0) << protect.err;
    auto dithered = output();
    ASSERT_TRUE(dithered.ok());
    EXPECT_EQ(dithered->pixels[3], 2);  // the exact red keeps its entry
}

TEST_F(RemapTransparencyTest, GifAndIndexedPngTransparencyIsKept) {
    writeFile(dir.file("clear.gif"), transparentGif());
    const CliResult r = remap("clear.gif", "nearest", {"--transparent", "auto"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto png = output();
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(png->pixels, (Bytes{2, 3}));
    EXPECT_EQ(png->alpha, (Bytes{255, 0}));

    // Read again, the result is an indexed PNG whose table gives the same opacity.
    writeFile(dir.file("again.png"), readFile(dir.file("out.png")));
    ASSERT_EQ(remap("again.png", "maintain", {"--transparent", "auto"}, "third.png").status, 0);
    auto third = output("third.png");
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third->alpha, (Bytes{255, 0}));
    EXPECT_EQ(third->pixels, (Bytes{2, 3}));
}

TEST_F(RemapTransparencyTest, Refusals) {
    std::string big = "JASC-PAL\r\n0100\r\n256\r\n";
    for (int i = 0; i < 256; ++i) big += "1 2 3\r\n";
    writeFile(dir.file("big.pal"), big);
    writeFile(dir.file("one.pal"), std::string("JASC-PAL\r\n0100\r\n1\r\n0 0 0\r\n"));
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--transparent", "auto", "-o", dir.file("out.bmp")},
         "A Windows bitmap cannot hold transparency: write a .png file to keep it.\n"},
        {{"--transparent", "3"},
         "The transparent entry must be an entry of the palette, 0 to 2.\n"},
        {{"--transparent", "x"}, "--transparent takes an entry of the palette or auto.\n"},
        {{"--transparent", "auto", "--palette", dir.file("big.pal")},
         "The palette leaves no room in a PNG for a transparent entry: name one of its entries "
         "instead.\n"},
        {{"--transparent", "0", "--palette", dir.file("one.pal")},
         "The palette needs an entry for the opaque pixels besides the transparent one.\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {
            "remap", dir.file("clear.png"), "--palette", dir.file("bw.pal"), "--method", "nearest",
            "-o",    dir.file("out.png")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, std::string("tintwell-cli: ") + c.message);
    }
    const CliResult protect =
        runCli({"remap", dir.file("clear.png"), "--palette", dir.file("bw.pal"), "--method",
                "dither", "--transparent", "1", "--protect-color", "1", "-o", dir.file("out.png")});
    EXPECT_EQ(protect.status, 2);
    EXPECT_EQ(protect.err, "tintwell-cli: The protected colour cannot be the transparent entry.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
}

}  // namespace
}  // namespace tintwell::testing
