#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "formats/KindFixtures.h"
#include "formats/PaletteFixtures.h"
#include "formats/PaletteLoader.h"
#include "formats/TrueColor.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using namespace testing;  // the fixture builders

// The loaded palette when `outcome` is one of the kind and format `c` names, else null (with
// the failure message or "pixels" reported).
const LoadedPalette* expectLoadedAs(const LoadOutcome& outcome, const KindCase& c) {
    if (!(outcome.ok() && std::holds_alternative<LoadedPalette>(*outcome))) {
        ADD_FAILURE() << (!outcome.ok() ? outcome.error() : std::string("pixels"));
        return nullptr;
    }
    const auto& loaded = std::get<LoadedPalette>(*outcome);
    EXPECT_EQ(loaded.kind, c.kind);
    EXPECT_EQ(loaded.format, c.format);
    return &loaded;
}

TEST(PaletteLoader, DetectsEveryKindAndReadsIt) {
    for (const auto& c : testing::everyKind()) {
        SCOPED_TRACE(std::string(c.kind) + " as " + c.path);
        LoadOutcome outcome = readPaletteFrom(c.file.reader(), c.path, Rgb{});
        const LoadedPalette* found = expectLoadedAs(outcome, c);
        ASSERT_TRUE(found != nullptr);
        const LoadedPalette& loaded = *found;
        ASSERT_EQ(loaded.palette->size(), c.entries);
        // Every fixture holds (1, 2, 3) in one of its first two entries.
        const auto t = triplesOf(*loaded.palette);
        EXPECT_TRUE(t[0] == (Triple{1, 2, 3}) || t[1] == (Triple{1, 2, 3}));
    }
}

TEST(PaletteLoader, DetectionOrder) {
    const KindCase cases[] = {
        // A signature is never overruled by the name.
        {"colours.csv", fromText("GIMP Palette\n1 2 3\n"), "GIMP palette", 22, 1},
        {"colours.map", fromText("JASC-PAL\n0100\n1\n1 2 3\n"), "JASC palette", 7, 1},
        {"x.act", riffFile(), "RIFF palette", 10, 2},
        // The first four bytes happen to equal the size: AA Pro, whatever the name.
        {"x.act", aaProFile(776), "AA Pro palette", 0, 256},
        // MAP by name in any case, with or without a dot.
        {"X.MAP", fromText("1 2 3\r\n"), "MAP palette", 8, 1},
        {"x.Map", fromText("1 2 3\r\n"), "MAP palette", 8, 1},
        {"xmap", fromText("1 2 3\r\n"), "MAP palette", 8, 1},
        {"a.xpal", rawFile(3), "raw RGB palette", 0, 1},
        // An empty MAP file still gives one black entry.
        {"empty.map", Bytes(0), "MAP palette", 8, 1},
        // Missing bytes read as zero: three bytes named a.pal are one raw entry...
        {"a.pal", rawFile(3), "raw RGB palette", 0, 1},
        // ...and "C" with a zero third byte looks like MS Draw, its fourth byte being missing.
        {"a.pal", fromText(std::string("C\x05\0", 3)), "MS Draw palette", 9, 1},
        // The size test needs more than 8 bytes: an 8-byte file holding 8 is not AA Pro.
        {"x.pal", Bytes(8).u8(0, 8).rgb(4, {1, 2, 3}), "raw RGB palette", 0, 2},
        // A Targa needs identification length 0; otherwise the later name tests still run.
        {"x.act.tga", tgaFile(0), "Targa image", 0, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " as " + c.path);
        LoadOutcome outcome = readPaletteFrom(c.file.reader(), c.path, Rgb{});
        const LoadedPalette* loaded = expectLoadedAs(outcome, c);
        ASSERT_TRUE(loaded != nullptr);
        EXPECT_EQ(loaded->palette->size(), c.entries);
    }
}

struct MessageCase {
    const char* path;
    Bytes file;
    const char* message;
};

TEST(PaletteLoader, EveryFailureHasItsMessage) {
    Bytes riffEmpty = riffFile();
    riffEmpty.u32le(16, 8);
    Bytes noClipRecords = clipboardFile();
    noClipRecords.u16le(2, 0);
    const MessageCase cases[] = {
        {"a.dat", fromText("hello"), "Tintwell could not recognise this file type."},
        {"x.tga", tgaFile(3), "Tintwell could not recognise this file type."},
        {"a.pal", fromText("JASC-PAL\r\nxxxx\r\n"), "This is not a valid JASC palette file."},
        {"a.pal", riffEmpty, "This RIFF palette file is too large."},
        {"a.cmp", cmpFile().u8(12, 11), "This CMP palette is too large."},
        {"a.clp", noClipRecords, "This Windows Clipboard file has no recognisable palette."},
        {"a.pal", aaProFile(13), "This is not a valid AA Pro palette file."},
        {"a.pal", aaProFile(8 + 3 * 1025), "This AA Pro palette file is too large."},
        {"a.act", actFile(767), "This Adobe Color Table file is too small."},
        {"a.pal", rawFile(2), "This palette file is too small."},
        {"a.col", rawFile(2), "This AA palette file is too small."},
        {"a.pal", Bytes(0), "This palette file is too small."},
        {"a.pal", rawFile(3073), "This palette file is too large."},
        {"a.col", rawFile(3073), "This AA palette file is too large."},
        {"a.xcf", xcfFile().u8(25, 0), "This XCF file does not contain a palette."},
        {"a.xcf", xcfFile().u8(29, 17), "Could not find a palette in this XCF file."},
        {"a.xcf", xcfFile().u16be(36, 0), "The palette in this XCF file is invalid."},
        {"a.bmp", bmpFile(15), "This Windows Bitmap file has an unsupported format."},
        {"a.gif", gifFile().u8(10, 0x70), "This GIF file does not contain a global palette."},
        // A PNG without a palette gives its pixels, when they can be read.
        {"a.png", pngFile().u8(25, 2), "This PNG file is damaged or incomplete."},
        {"a.png", pngFile().text(37, "PLTX"), "This PNG file does not have a palette chunk."},
        {"a.png", u32be(pngFile(), 33, 2), "This PNG file's palette chunk is too small."},
        {"a.lbm", u32be(ilbmFile(), 44, 3 * 1025), "The palette in this LBM file is too large."},
        {"a.lbm", ilbmFile().text(40, "CMAQ"), "This LBM file does not contain a palette."},
        {"a.pcx", Bytes(1000).u8(0, 0x0A).u8(1, 5).u8(2, 1),
         "This PCX file was not recognised as one with a palette."},
        {"a.tif", tiffFile().u16le(30, 1),
         "This TIFF file is corrupt or does not contain a palette."},
        {"a.tga", tgaFile(0).u8(1, 0), "This is not an 8-bit TGA file."},
        {"a.bmp", bmpFile(24).u32le(18, 0).u32le(22, 5), "The image is too small."},
        {"a.bmp", bmpFile(32).u32le(18, 70000).u32le(22, 70000), "The image is too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " from " + c.path);
        LoadOutcome outcome = readPaletteFrom(c.file.reader(), c.path, Rgb{});
        ASSERT_TRUE(!outcome.ok());
        EXPECT_EQ(outcome.error(), c.message);
    }
}

TEST(PaletteLoader, TrueColorBitmapGivesItsPixels) {
    // Two 32-bit pixels alike but for the fourth byte, one other colour.
    Bytes b = bmpFile(32).u32le(10, 54).u32le(18, 3).u32le(22, 1);
    b.u8(54, 1).u8(55, 2).u8(56, 3).u8(57, 0x00);
    b.u8(58, 1).u8(59, 2).u8(60, 3).u8(61, 0xFF);
    b.u8(62, 9).u8(63, 9).u8(64, 9).u8(65, 0x10);
    LoadOutcome outcome = readPaletteFrom(b.reader(), "x.pal", Rgb{});
    ASSERT_TRUE((outcome.ok() && std::holds_alternative<TrueColorPixels>(*outcome)));
    auto& image = std::get<TrueColorPixels>(*outcome);
    EXPECT_EQ(image.kind, "true-color Windows bitmap");
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x00030201, 0xFF030201, 0x10090909}));
    EXPECT_EQ(countImageColors(image.pixels), 2);
}

TEST(PaletteLoader, TrueColorPngAndJpegGiveTheirPixels) {
    const std::string data = tintwell::testing::dataDir();
    // Sorted: a bitmap gives its rows bottom up, and only the colours matter here.
    const auto pixelsOf = [](const std::string& path) {
        LoadOutcome outcome = readPaletteFile(path, Rgb{});
        if (auto* image = (outcome.ok() ? std::get_if<TrueColorPixels>(&*outcome) : nullptr)) {
            std::sort(image->pixels.begin(), image->pixels.end());
            return *image;
        }
        ADD_FAILURE() << path;
        return TrueColorPixels{};
    };
    const TrueColorPixels bitmap = pixelsOf(data + "/scene.bmp");
    const TrueColorPixels png = pixelsOf(data + "/scene-im-16bit.png");
    EXPECT_EQ(png.kind, "true-color PNG image");
    EXPECT_EQ(png.pixels, bitmap.pixels);
    const TrueColorPixels jpeg = pixelsOf(data + "/scene-pil-progressive.jpg");
    EXPECT_EQ(jpeg.kind, "JPEG image");
    EXPECT_EQ(jpeg.pixels, pixelsOf(data + "/scene-pil-progressive.bmp").pixels);
    // An indexed PNG still gives its colour table, in the order stored, transparency or not.
    LoadOutcome table = readPaletteFile(data + "/scene-im-palette-trns.png", Rgb{});
    ASSERT_TRUE((table.ok() && std::holds_alternative<LoadedPalette>(*table)));
    EXPECT_EQ(std::get<LoadedPalette>(*table).kind, "PNG image");
}

TEST(PaletteLoader, ReadsFromThePath) {
    testing::TempDir dir;
    const std::string jasc = dir.file("colours.pal");
    testing::writeFile(jasc, std::string("JASC-PAL\r\n0100\r\n1\r\n10 20 30\r\n"));
    LoadOutcome outcome = readPaletteFile(jasc, Rgb{});
    ASSERT_TRUE((outcome.ok() && std::holds_alternative<LoadedPalette>(*outcome)));
    EXPECT_EQ(triplesOf(*std::get<LoadedPalette>(*outcome).palette),
              (std::vector<Triple>{{10, 20, 30}}));

    for (const std::string& path : {dir.file("missing.pal"), dir.path().string()}) {
        SCOPED_TRACE(path);
        LoadOutcome failed = readPaletteFile(path, Rgb{});
        ASSERT_TRUE(!failed.ok());
        EXPECT_EQ(failed.error(), "Could not open the file.");
    }
}

TEST(FileNameEndsWith, LastThreeCharactersInAnyCase) {
    const struct {
        const char* path;
        bool match;
    } cases[] = {
        {"x.pal", true},   {"X.PAL", true},          {"x.Pal", true}, {"xpal", true},
        {"pal", true},     {"/dir.pal/x.pa", false}, {"al", false},   {"", false},
        {"x.pal ", false}, {"x.pa1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(fileNameEndsWith(c.path, "PAL"), c.match) << c.path;
}

}  // namespace
}  // namespace tintwell
