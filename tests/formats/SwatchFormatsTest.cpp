/*
 * Tests reading and writing of the four swatch kinds: hex text, Paint.NET text, ACO and ASE. Most
 * inputs are built as bytes in memory and go through load, whose outcome is then examined by
 * loaded, colorsOf or failureOf. The round trips use real files instead, and the layout test
 * compares the writers' output byte by byte. Further tests fix the message for each kind of
 * damaged file, the precedence of the older kinds and the size limit for saving.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "formats/KindFixtures.h"
#include "formats/PaletteFixtures.h"
#include "formats/PaletteFormat.h"
#include "formats/PaletteLoader.h"
#include "formats/Saving.h"
#include "formats/SwatchFormats.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using namespace testing;

// Nothing is opened on disk: the path only supplies the name, whose extension helps to decide how
// the bytes are read.
LoadOutcome load(const Bytes& file, const std::string& path) {
    return readPaletteFrom(file.reader(), path, Rgb{});
}

// The placeholder lets a file that loads unexpectedly fail the comparison with a readable text,
// without asking a successful outcome for its error.
std::string failureOf(const LoadOutcome& outcome) {
    if (!outcome) return outcome.error();
    return "(no failure)";
}

// Returns a reference into the outcome, which must therefore outlive it; a temporary lasts only to
// the end of its full expression. If there is no palette, the test is marked as failed and a
// shared empty object is returned, so callers must check its palette pointer before using it.
const LoadedPalette& loaded(const LoadOutcome& outcome) {
    static const LoadedPalette none;
    if (auto* p = (outcome.ok() ? std::get_if<LoadedPalette>(&*outcome) : nullptr)) return *p;
    ADD_FAILURE() << failureOf(outcome);
    return none;
}

// Yields an empty list after a failed load, so the comparison fails too instead of the test
// crashing.
std::vector<Triple> colorsOf(const LoadOutcome& outcome) {
    const LoadedPalette& p = loaded(outcome);
    return p.palette ? triplesOf(*p.palette) : std::vector<Triple>{};
}

struct SwatchKind {
    uint32_t format;
    const char* name;
    uint32_t readBack;  // the code a file written by us reads back with
};
// ACO and ASE files carry names even when the editor writes them, so they read back with the
// extra-data flag; the two text kinds do not.
const SwatchKind Kinds[] = {
    {PaletteFormat::Hex, "p.hex", 12},
    {PaletteFormat::PaintNet, "p.txt", 13},
    {PaletteFormat::Aco, "p.aco", 14 | PaletteFormat::ExtraDataFlag},
    {PaletteFormat::Ase, "p.ase", 15 | PaletteFormat::ExtraDataFlag},
};

// Unlike the older layouts with fixed sizes, these kinds must return exactly the entries that were
// saved, with no padding.
TEST(SwatchFormats, RoundTripsUpToTheEditorsLimit) {
    TempDir dir;
    for (const SwatchKind& k : Kinds) {
        for (int32_t size : {1, 16, 256, 1024}) {
            SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(size) + " entries");
            auto palette = distinctPalette(size);
            // Gives the last entry a striking colour, so that a lost or blanked end is noticed.
            // With a single entry it also replaces the black of distinctPalette.
            palette->setColor(size - 1, Rgb{255, 254, 1});
            // The size goes in front, as in "16p.hex", to keep the extension at the end for the
            // reader.
            const std::string path = dir.file(std::to_string(size) + k.name);
            ASSERT_EQ(writePaletteFile(*palette, path, k.format, Rgb{}).error(), "");
            LoadOutcome outcome = readPaletteFile(path, Rgb{});
            const LoadedPalette& p = loaded(outcome);
            // Stops here on a failed load, as the comparison below dereferences the palette.
            ASSERT_TRUE(p.palette);
            EXPECT_EQ(p.format, k.readBack);
            EXPECT_EQ(*p.palette, *palette);
        }
    }
}

TEST(SwatchFormats, WrittenAsThePublishedLayouts) {
    auto palette = paletteOf({{255, 0, 16}, {1, 2, 3}});
    const std::vector<uint8_t> hex = writeHexPalette(*palette);
    EXPECT_EQ(std::string(hex.begin(), hex.end()), "ff0010\n010203\n");

    const std::vector<uint8_t> pdn = writePaintNetPalette(*palette);
    const std::string text(pdn.begin(), pdn.end());
    // Opaque colours start with FF, so the first line beginning that way ends the comment header;
    // adding 2 skips the line break found with it.
    EXPECT_EQ(text.substr(text.find("\r\nFF") + 2), "FFFF0010\r\nFF010203\r\n");
    // Steps from line start to line start through the header, each of which has to be a comment.
    for (size_t at = 0; at < text.find("\r\nFF"); at = text.find("\r\n", at) + 2)
        EXPECT_EQ(text[at], ';');

    // Version 1, then version 2 with "Color N" names in UTF-16 and their terminators.
    const std::vector<uint8_t> aco = writeAcoPalette(*paletteOf({{255, 0, 16}}));
    // Each byte is doubled to fill 16 bits, so 255 becomes FFFF and 16 becomes 1010. The name
    // length of 8 counts the seven characters of "Color 1" and the terminator.
    const std::vector<uint8_t> acoExpected = {
        0, 1,   0, 1,   0, 0,   0xFF, 0xFF, 0, 0,   0x10, 0x10, 0, 0,                // v1
        0, 2,   0, 1,   0, 0,   0xFF, 0xFF, 0, 0,   0x10, 0x10, 0, 0,   0, 0, 0, 8,  // v2
        0, 'C', 0, 'o', 0, 'l', 0,    'o',  0, 'r', 0,    ' ',  0, '1', 0, 0};
    EXPECT_EQ(aco, acoExpected);

    const std::vector<uint8_t> ase = writeAsePalette(*paletteOf({{255, 0, 51}}));
    // The block length of 36 is 2 for the name count, 16 for eight UTF-16 units, 4 for the model,
    // 12 for three floats and 2 for the colour type. Blue is 51 / 255 = 0.2, stored as 3E4CCCCD.
    const std::vector<uint8_t> aseExpected = {
        'A', 'S', 'E', 'F',  0,    1,   0, 0,   0, 0,   0, 1,  // header
        0,   1,   0,   0,    0,    36,  0, 8,                  // block
        0,   'C', 0,   'o',  0,    'l', 0, 'o', 0, 'r', 0, ' ',  0,    '1',  0,    0, 'R',
        'G', 'B', ' ', 0x3F, 0x80, 0,   0, 0,   0, 0,   0, 0x3E, 0x4C, 0xCC, 0xCD, 0, 2};
    EXPECT_EQ(ase, aseExpected);
}

TEST(SwatchFormats, HandWrittenFiles) {
    // Hex as palette sites publish it, with blank lines, lower case, a "#" and CR LF.
    EXPECT_EQ(colorsOf(load(fromText("ff8000\n\n  00FF7f  \r\n#0000ff\n\n"), "site.hex")),
              (std::vector<Triple>{{255, 128, 0}, {0, 255, 127}, {0, 0, 255}}));

    // Paint.NET with its comment header; six digits are opaque, an alpha is dropped and marks
    // the file as holding more than the editor keeps.
    LoadOutcome pdn = load(
        fromText("; paint.net Palette File\r\n; Colors: 3\r\nFFFF0000\r\n00ff00\r\n"), "pdn.txt");
    EXPECT_EQ(colorsOf(pdn), (std::vector<Triple>{{255, 0, 0}, {0, 255, 0}}));
    EXPECT_EQ(loaded(pdn).format, 13u);
    // The alpha here is 80 rather than FF. The colour still loads, but the flag records that
    // saving would lose something.
    EXPECT_EQ(loaded(load(fromText("80102030\n"), "half.txt")).format,
              13u | PaletteFormat::ExtraDataFlag);

    // ACO version 1 alone: 16-bit RGB, greyscale (ink: 10000 is black), HSB.
    Bytes v1(4 + 4 * 10);
    // A header of 4 bytes, then 10 bytes per colour: the colour space and four components. The
    // spaces therefore stand at 4, 14, 24 and 34.
    v1.u16be(0, 1).u16be(2, 4);
    v1.u16be(4, 0).u16be(6, 0xFFFF).u16be(8, 0x8080).u16be(10, 0);
    v1.u16be(14, 8).u16be(16, 10000);
    // A quarter of full ink leaves three quarters of the light: 0.75 * 255 is 191.25, read as 191.
    v1.u16be(24, 8).u16be(26, 2500);
    v1.u16be(34, 1).u16be(36, 21845).u16be(38, 0xFFFF).u16be(40, 0xFFFF);  // a third: green
    LoadOutcome aco = load(v1, "one.aco");
    EXPECT_EQ(colorsOf(aco),
              (std::vector<Triple>{{255, 128, 0}, {0, 0, 0}, {191, 191, 191}, {0, 255, 0}}));
    EXPECT_EQ(loaded(aco).format, 14u);

    // ACO version 1 followed by version 2 with names: the names are dropped.
    Bytes both(4 + 10 + 4 + 10 + 4 + 4);
    // The second block starts at 14, right after the only version 1 colour. Its name length is the
    // 32-bit field at 28, of which the low half is set at 30, and the terminator at 34 stays zero.
    both.u16be(0, 1).u16be(2, 1).u16be(6, 0x0101).u16be(8, 0x0202).u16be(10, 0x0303);
    both.u16be(14, 2).u16be(16, 1).u16be(20, 0x0101).u16be(22, 0x0202).u16be(24, 0x0303);
    both.u16be(30, 2).u16be(32, 'A');
    // The extension is in capitals on purpose; it has to be recognised all the same.
    LoadOutcome named = load(both, "two.ACO");
    EXPECT_EQ(colorsOf(named), (std::vector<Triple>{{1, 2, 3}}));
    EXPECT_EQ(loaded(named).format, 14u | PaletteFormat::ExtraDataFlag);

    // ASE with a group, RGB, CMYK, Gray and LAB entries, all flattened in file order.
    std::vector<uint8_t> ase = aseFile().bytes();
    // Appends an unnamed colour block to the fixture. The floats are given as bit patterns so that
    // the bytes are exact.
    const auto colorBlock = [&](const char* model, std::initializer_list<uint32_t> floats) {
        const uint32_t length = 2 + 2 + 4 + 4 * uint32_t(floats.size()) + 2;
        // The length is written as a single byte, enough for these blocks: CMYK with four floats
        // needs 26. The name count of 1 covers just the terminator.
        ase.insert(ase.end(), {0, 1, 0, 0, 0, uint8_t(length), 0, 1, 0, 0});
        ase.insert(ase.end(), model, model + 4);
        for (uint32_t f : floats)
            ase.insert(ase.end(),
                       {uint8_t(f >> 24), uint8_t(f >> 16), uint8_t(f >> 8), uint8_t(f)});
        ase.insert(ase.end(), {0, 0});
        // Raises the lowest byte of the big-endian block count in the header; without this the
        // added block would not be counted.
        ++ase[11];
    };
    colorBlock("CMYK", {0, 0x3F800000, 0x3F800000, 0x3F000000});  // 0, 1, 1, 0.5: dark red
    // Grey in ASE is light, not ink as in ACO: 0.2 * 255 gives 51.
    colorBlock("Gray", {0x3E4CCCCD});                             // 0.2
    colorBlock("LAB ", {0x3F800000, 0, 0});                       // L 100: white
    Bytes file(ase.size());
    for (size_t i = 0; i < ase.size(); ++i) file.u8(i, ase[i]);
    EXPECT_EQ(colorsOf(load(file, "x.ase")),
              (std::vector<Triple>{{1, 2, 3}, {128, 0, 0}, {51, 51, 51}, {255, 255, 255}}));
}

TEST(SwatchFormats, BadFilesGiveTheirMessages) {
    // One colour more than the editor's limit of 1024, which must be reported as too large and not
    // as incomplete.
    Bytes longAco = acoFile();
    longAco.u16be(2, 1025);
    // Announces more colours than the fixture has bytes for.
    Bytes shortAco = acoFile();
    shortAco.u16be(2, 3);
    Bytes cmykAco = acoFile();
    cmykAco.u16be(4, 2);
    Bytes labAco = acoFile();
    labAco.u16be(14, 7);
    Bytes bookAco = acoFile();
    // A colour space without a known name is shown by its number.
    bookAco.u16be(14, 42);
    Bytes bigAse = aseFile();
    // A huge block count must end in a message once the data runs out, not in a matching
    // allocation or an endless loop.
    bigAse = u32be(bigAse, 8, 0xFFFFFFFF);
    Bytes longBlock = aseFile();
    // The block at 22 has its length at 24, and 1000 reaches past the end of the file.
    longBlock = u32be(longBlock, 24, 1000);
    Bytes oddModel = aseFile();
    oddModel.text(32, "HSV\x01");
    // The last byte of the model is a control character, which the message must show as a question
    // mark.
    Bytes noColours = aseFile();
    // A block of unknown type is skipped, not rejected, which leaves the file without a colour.
    noColours.u16be(22, 0x0042);
    std::string manyHex;
    for (int i = 0; i < 1025; ++i) manyHex += "102030\n";

    // Line numbers in the messages count from 1 and include comment lines. A leading "#" is
    // accepted in hex files but refused in Paint.NET files.
    const struct {
        const char* path;
        Bytes file;
        const char* message;
    } cases[] = {
        {"x.hex", fromText("ff0000\nred\n"),
         "Line 2 of this hex palette file is not an RRGGBB colour."},
        {"x.hex", fromText("ff00001\n"),
         "Line 1 of this hex palette file is not an RRGGBB colour."},
        {"x.hex", fromText("\n\n  \n"), "This hex palette file holds no colours."},
        {"x.hex", fromText(manyHex), "This hex palette file is too large."},
        {"x.hex", fromText(std::string(5000, '0')),
         "Line 1 of this hex palette file is not an RRGGBB colour."},
        {"x.txt", fromText(";\nFF00000G\n"),
         "Line 2 of this Paint.NET palette file is not an AARRGGBB colour."},
        {"x.txt", fromText("#ff0000\n"),
         "Line 1 of this Paint.NET palette file is not an AARRGGBB colour."},
        {"x.txt", fromText("; only comments\n"), "This Paint.NET palette file holds no colours."},
        {"x.aco", Bytes(0), "This is not a valid Adobe swatch file."},
        {"x.aco", Bytes(4).u16be(0, 0).u16be(2, 1), "This is not a valid Adobe swatch file."},
        {"x.aco", Bytes(4).u16be(0, 1), "This Adobe swatch file holds no colours."},
        {"x.aco", longAco, "This Adobe swatch file is too large."},
        {"x.aco", shortAco, "This Adobe swatch file is incomplete."},
        {"x.aco", u32be(Bytes(20).u16be(0, 2).u16be(2, 1), 14, 0x7FFFFFFF),
         "This Adobe swatch file is incomplete."},
        {"x.aco", cmykAco,
         "This Adobe swatch file holds a colour in the CMYK colour space, which Tintwell cannot "
         "convert to RGB."},
        {"x.aco", labAco,
         "This Adobe swatch file holds a colour in the Lab colour space, which Tintwell cannot "
         "convert to RGB."},
        {"x.aco", bookAco,
         "This Adobe swatch file holds a colour in the unknown (42) colour space, which Tintwell "
         "cannot convert to RGB."},
        {"x.ase", Bytes(12).text(0, "ASEF").u16be(4, 2),
         "This is not a valid Adobe Swatch Exchange file."},
        {"x.ase", bigAse, "This Adobe Swatch Exchange file is incomplete."},
        {"x.ase", longBlock, "This Adobe Swatch Exchange file is incomplete."},
        {"x.ase", oddModel,
         "This Adobe Swatch Exchange file holds a colour in the \"HSV?\" colour model, which "
         "Tintwell cannot read."},
        {"x.ase", noColours, "This Adobe Swatch Exchange file holds no colours."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(failureOf(load(c.file, c.path)), c.message);
    }
}

// Each file looks like a new kind by its name or its first bytes, yet must load as the older one.
// The seven bytes of the first case, for instance, give two raw RGB colours although they begin
// with ASEF.
TEST(SwatchFormats, OlderKindsKeepTheirMeaning) {
    // The new kinds are tested after every older step: signatures and older names win.
    const KindCase cases[] = {
        {"x.pal", fromText("ASEF\1\2\3"), "raw RGB palette", 0, 2},
        {"colours.txt", fromText("JASC-PAL\n0100\n1\n1 2 3\n"), "JASC palette", 7, 1},
        {"x.aco", riffFile(), "RIFF palette", 10, 2},
        {"x.aco", aaProFile(14), "AA Pro palette", 0, 2},
        {"x.hex.map", fromText("010203\n"), "MAP palette", 8, 1},
        {"x.csv", fromText("ASEF,1,2\n"), "CSV palette", 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " as " + c.path);
        LoadOutcome outcome = load(c.file, c.path);
        const LoadedPalette& p = loaded(outcome);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.format, c.format);
        // A failed load has already been reported by loaded, and its empty result has no palette
        // to ask for a size.
        if (p.palette) {
            EXPECT_EQ(p.palette->size(), c.entries);
        }
    }
}

// Relies on the four codes being consecutive, from Hex at 12 to Ase at 15.
TEST(SwatchFormats, SavingTakesTheWholeEditorLimit) {
    for (uint32_t format = PaletteFormat::Hex; format <= PaletteFormat::Ase; ++format) {
        EXPECT_EQ(saveAllowed(format, 1024).error(), "") << format;
        // Two entries fit easily, so the refusal can only come from the flag.
        EXPECT_EQ(saveAllowed(format | PaletteFormat::ExtraDataFlag, 2).error(), ExtraDataMessage);
    }
}

}  // namespace
}  // namespace tintwell
