/*
 * Tests the binary palette readers and writers against files built byte by byte in memory. Builder
 * functions lay out each format with counts and lengths that can be sound, cut short or
 * contradictory. One parameterised suite expects an exact error message from a reader, another a
 * size, a format number and a few entries, and separate tests cover the MS Draw rules about black.
 * The writer tests go the other way and compare lengths, then whole files, with bytes set by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formats/BinaryFormats.h"
#include "formats/PaletteFixtures.h"
#include "formats/PaletteFormat.h"
#include "support/CaseNames.h"

namespace tintwell {
namespace {

using testing::Bytes;
using testing::paletteOf;
using testing::Triple;
using testing::triplesOf;

using Reader = std::function<ReaderResult(const PositionedReader&, const ReadContext&)>;

// ---- fixture builders, one per layout ------------------------------------------------------

Bytes act(size_t size, std::optional<uint16_t> storedCount = std::nullopt) {
    // The table is 256 entries of three bytes, so entry 15 sits at 45 and entry 255 at 765; their
    // distinct colours show where reading stopped. Passing `storedCount` needs a size of at least
    // 772 to hold the trailer.
    Bytes b(size);
    b.rgb(0, {1, 2, 3});
    if (size >= 48) b.rgb(45, {15, 15, 15});
    if (size >= 768) b.rgb(765, {4, 5, 6});
    if (storedCount) b.u16be(768, *storedCount).u16be(770, 0xFFFF);
    return b;
}

// Byte 12 holds an exponent, not a count: 4 means 2^4 = 16 entries, which start at offset 14. The
// default size is the bare header, enough for the cases refused because of their exponent.
Bytes cmp(uint8_t exponent, size_t size = 14) {
    Bytes b(size);
    b.text(0, "ALCHCMPW").u8(9, 1).u8(12, exponent);
    return b;
}

// Byte 1 holds the entry count minus one, cut to eight bits. With 1100 entries it becomes 1099 mod
// 256 = 75, yet the reader is expected to return 1024, so the number of entries can't come from
// that byte.
Bytes msDraw(const std::vector<Triple>& entries) {
    Bytes b(54 + 4 * entries.size());
    b.u8(0, 'C').u8(1, uint8_t(entries.size() - 1));
    for (size_t i = 0; i < entries.size(); ++i) b.rgb(54 + 4 * i, entries[i]);
    return b;
}

// `dataSize` and `storedCount` are independent of the real number of entries, so that they can
// contradict it or each other. The rest follows the writer's layout: one entry gives 24 + 4 + 5 =
// 33 bytes.
Bytes riff(uint32_t dataSize, uint16_t storedCount, const std::vector<Triple>& entries) {
    Bytes b(24 + 4 * entries.size() + 5);
    b.text(0, "RIFF").u32le(4, uint32_t(4 * entries.size() + 20)).text(8, "PAL data");
    b.u32le(16, dataSize).u16le(20, 0x0300).u16le(22, storedCount);
    for (size_t i = 0; i < entries.size(); ++i) b.rgb(24 + 4 * i, entries[i]);
    return b;
}

// A clipboard file with the given records (identifier, data offset), room up to `size`.
Bytes clipboard(size_t size, const std::vector<std::pair<uint16_t, uint32_t>>& records) {
    // Records are 89 bytes long and follow a 4-byte header, so they end at 93 when there is one
    // and at 182 when there are two.
    Bytes b(size);
    b.u16le(0, 0xC350).u16le(2, uint16_t(records.size()));
    for (size_t r = 0; r < records.size(); ++r)
        b.u16le(4 + 89 * r, records[r].first).u32le(4 + 89 * r + 6, records[r].second);
    return b;
}

// `count` is separate from `entries` so that a block can claim a number out of range. The fourth
// byte of each entry is a flag set to 1.
Bytes& clipboardPalette(Bytes& b, size_t at, const std::vector<Triple>& entries, uint16_t count) {
    b.u16le(at, 0x0300).u16le(at + 2, count);
    for (size_t i = 0; i < entries.size(); ++i)
        b.rgb(at + 4 + 4 * i, entries[i]).u8(at + 7 + 4 * i, 1);
    return b;
}

// A device-independent bitmap header with `bits` per pixel and colour entries (blue, green, red,
// 0).
Bytes& clipboardBitmap(Bytes& b, size_t at, uint8_t bits, const std::vector<Triple>& bgr) {
    // `rgb` writes a triple in the order given, so a caller passes {1, 2, 3} for blue 1, green 2,
    // red 3 and expects {3, 2, 1} back.
    b.u32le(at, 40).u8(at + 14, bits);
    for (size_t i = 0; i < bgr.size(); ++i) b.rgb(at + 40 + 4 * i, bgr[i]);
    return b;
}

// The file starts with its own length and the entries begin at 8, so a sound size is 8 + 3n: 14
// gives two entries, while 15 leaves a byte over and is refused.
Bytes aaPro(size_t size) {
    Bytes b(size);
    b.u32le(0, uint32_t(size));
    if (size >= 11) b.rgb(8, {7, 8, 9});
    return b;
}

// Bytes go up in sevens modulo 256, so an entry shows where it was read from: entry 255 starts at
// byte 765, and 765 * 7 = 5355 leaves 235.
Bytes raw(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b.u8(i, uint8_t(i * 7));
    return b;
}

// ---- readers: failures ------------------------------------------------------------------------

struct FailCase {
    const char* name;
    Reader reader;
    Bytes file;
    // The raw palette cases depend on it: `x.COL` and `dir/x.col` get the AA wording and `x.pal`
    // the plain one, so the extension's case must not matter.
    std::string path;
    std::string message;
};
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

// The leading colons are needed: inside this namespace plain `testing` is the project's own
// `tintwell::testing`, not GoogleTest.
class BinaryReadFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(BinaryReadFailure, GivesTheMessage) {
    const FailCase& c = GetParam();
    ReaderResult r = c.reader(c.file.reader(), ReadContext{c.path, Rgb{}});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.message);
}

const char* const NoClipboardPalette = "This Windows Clipboard file has no recognisable palette.";

// GoogleTest needs parameter names that are unique and made of letters, digits and underscores,
// which the names here keep to. A RIFF data size of 11 gives (11 - 8) / 4 = 0 entries and is
// reported with the same words as one that gives 1025.
INSTANTIATE_TEST_SUITE_P(
    Messages, BinaryReadFailure,
    ::testing::Values(
        FailCase{"ActShort", readAct, act(767), "x.act",
                 "This Adobe Color Table file is too small."},
        FailCase{"CmpExponent11", readCmp, cmp(11), "x.cmp", "This CMP palette is too large."},
        FailCase{"CmpExponentUnsigned", readCmp, cmp(0xFF), "x.cmp",
                 "This CMP palette is too large."},
        FailCase{"RiffDataSizeBelow12", readRiff, riff(11, 0, {}), "x.pal",
                 "This RIFF palette file is too large."},
        FailCase{"RiffDataSizeBelow8", readRiff, riff(4, 0, {}), "x.pal",
                 "This RIFF palette file is too large."},
        FailCase{"Riff1025", readRiff, riff(4 * 1025 + 8, 1025, {}), "x.pal",
                 "This RIFF palette file is too large."},
        FailCase{"ClipboardNoRecords", readClipboardFile, clipboard(200, {}), "x.clp",
                 NoClipboardPalette},
        FailCase{"ClipboardTrueColourBitmap", readClipboardFile,
                 [] {
                     // At 24 bits per pixel the bitmap has no colour table to stand in for a
                     // palette. The lambda declares no return type, so it returns a copy of `b`
                     // although the builder returns a reference to it.
                     Bytes b = clipboard(200, {{8, 93}});
                     return clipboardBitmap(b, 93, 24, {});
                 }(),
                 "x.clp", NoClipboardPalette},
        FailCase{"ClipboardPaletteCountOutOfRange", readClipboardFile,
                 [] {
                     Bytes b = clipboard(200, {{9, 93}, {9, 150}});
                     clipboardPalette(b, 93, {}, 0);
                     return clipboardPalette(b, 150, {}, 1025);
                 }(),
                 "x.clp", NoClipboardPalette},
        FailCase{"ClipboardOffsetPastEnd", readClipboardFile,
                 clipboard(200, {{9, 0xFFFFFFF0u}, {9, 0xFFFFFFFFu}}), "x.clp", NoClipboardPalette},
        FailCase{"ClipboardManyRecordsInTinyFile", readClipboardFile,
                 [] {
                     Bytes b(4);
                     b.u16le(0, 0xC350).u16le(2, 0xFFFF);
                     return b;
                 }(),
                 "x.clp", NoClipboardPalette},
        FailCase{"AaProNotTriples", readAaPro, aaPro(15), "x.pal",
                 "This is not a valid AA Pro palette file."},
        FailCase{"AaPro1025", readAaPro, aaPro(8 + 3 * 1025), "x.pal",
                 "This AA Pro palette file is too large."},
        FailCase{"RawPalShort", readRawPalette, raw(2), "x.pal", "This palette file is too small."},
        FailCase{"RawColShort", readRawPalette, raw(2), "x.COL",
                 "This AA palette file is too small."},
        FailCase{"RawPalLong", readRawPalette, raw(3073), "x.pal",
                 "This palette file is too large."},
        FailCase{"RawColLong", readRawPalette, raw(3073), "dir/x.col",
                 "This AA palette file is too large."}),
    testing::CaseName());

// ---- readers: what they read ------------------------------------------------------------------

struct ReadCase {
    const char* name;
    Reader reader;
    Bytes file;
    int32_t size;
    uint32_t format;
    std::vector<std::pair<int32_t, Triple>> entries;  // spot checks
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class BinaryRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BinaryRead, SizeFormatAndEntries) {
    const ReadCase& c = GetParam();
    // The colour 9, 9, 9 would show up if a reader filled gaps with it. The 20-byte CMP file holds
    // two of its 1024 entries, and entry 1023 is expected to be black.
    ReaderResult r = c.reader(c.file.reader(), ReadContext{"x.pal", Rgb{9, 9, 9}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->format, c.format);
    ASSERT_EQ(r->palette->size(), c.size);
    for (const auto& [index, color] : c.entries)
        EXPECT_EQ(triplesOf(*r->palette)[index], color) << "entry " << index;
}

// A RIFF data size of 16 is read in two ways: with a stored count of 3 it equals 4 + 4 * 3 and
// gives three entries, while 0 or 5 doesn't match and (16 - 8) / 4 = 2 applies. In the Dr Halo
// case entries take six bytes from 40 on: entry 77 is at 40 + 6 * 77 = 502 and ends at 508, where
// four bytes are too few for another, so 78 starts at 512.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BinaryRead,
    ::testing::Values(
        ReadCase{"Act768", readAct, act(768), 256, 1, {{0, {1, 2, 3}}, {255, {4, 5, 6}}}},
        ReadCase{"ActTrailerCount0", readAct, act(772, 0), 256, 1, {{255, {4, 5, 6}}}},
        ReadCase{"ActTrailerCount16", readAct, act(772, 16), 16, 1, {{0, {1, 2, 3}}, {15, {15, 15, 15}}}},
        ReadCase{"ActTrailerIgnoredAt773", readAct, act(773, 16), 256, 1, {{255, {4, 5, 6}}}},
        // The table has 256 entries whatever the trailer claims.
        ReadCase{"ActTrailerCountAbove256", readAct, act(772, 300), 256, 1, {{255, {4, 5, 6}}}},
        ReadCase{"CmpExponent0", readCmp, cmp(0, 17).rgb(14, {7, 8, 9}), 1, 2, {{0, {7, 8, 9}}}},
        ReadCase{"CmpExponent10ShortFile", readCmp, cmp(10, 20).rgb(17, {1, 1, 1}), 1024, 2,
                 {{1, {1, 1, 1}}, {1023, {0, 0, 0}}}},
        ReadCase{"ColorTable700Is16", readColorTable, Bytes(700).u8(1, 3).u8(3, 1).rgb(4, {1, 2, 3}).u8(7, 0xFF).rgb(64, {6, 6, 6}),
                 16, 3, {{0, {1, 2, 3}}, {15, {6, 6, 6}}}},
        ReadCase{"ColorTable701Is256", readColorTable, Bytes(701).rgb(8, {4, 5, 6}), 256, 3, {{1, {4, 5, 6}}}},
        // Entries never straddle a 512-byte block: 77 ends the first block, 78 opens the next.
        ReadCase{"DrHaloBlocks", readDrHalo,
                 Bytes(1584).text(0, "AH").u8(2, 0xE3)
                     .u8(40, 11).u8(41, 0xAA).u8(42, 12).u8(44, 13)
                     .u8(502, 1).u8(503, 0xAA).u8(504, 2).u8(506, 3)
                     .u8(508, 0xEE).u8(509, 0xEE).u8(510, 0xEE).u8(511, 0xEE)
                     .u8(512, 4).u8(514, 5).u8(516, 6)
                     .u8(1016, 7).u8(1018, 8).u8(1020, 9)
                     .u8(1024, 10).u8(1026, 11).u8(1028, 12)
                     .u8(1528, 13).u8(1530, 14).u8(1532, 15)
                     .u8(1536, 16).u8(1538, 17).u8(1540, 18)
                     .u8(1578, 19).u8(1580, 20).u8(1582, 21),
                 256, 5,
                 {{0, {11, 12, 13}}, {77, {1, 2, 3}}, {78, {4, 5, 6}}, {162, {7, 8, 9}}, {163, {10, 11, 12}},
                  {247, {13, 14, 15}}, {248, {16, 17, 18}}, {255, {19, 20, 21}}}},
        ReadCase{"DrHaloHeaderOnly", readDrHalo, Bytes(4).text(0, "AH").u8(2, 0xE3), 256, 5, {{255, {0, 0, 0}}}},
        ReadCase{"MsDrawShortIsOneBlack", readMsDraw, Bytes(57).u8(0, 'C').rgb(54, {1, 2, 3}), 1, 9, {{0, {0, 0, 0}}}},
        ReadCase{"MsDrawOneEntryGainsBlack", readMsDraw, Bytes(58).u8(0, 'C').rgb(54, {1, 2, 3}), 2, 9,
                 {{0, {0, 0, 0}}, {1, {1, 2, 3}}}},
        ReadCase{"RiffCountFromLow16Bits", readRiff, riff(0x12340000u + 16, 0, {{1, 2, 3}, {4, 5, 6}}), 2, 10,
                 {{1, {4, 5, 6}}}},
        ReadCase{"RiffIgnoresInconsistentStoredCount", readRiff, riff(16, 5, {{1, 2, 3}, {4, 5, 6}}), 2, 10,
                 {{1, {4, 5, 6}}}},
        // Other programs store the palette record alone (4 + 4n); the stored count then says n.
        ReadCase{"RiffStandardDataSize", readRiff, riff(4 * 3 + 4, 3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), 3, 10,
                 {{2, {7, 8, 9}}}},
        ReadCase{"Riff1024", readRiff, riff(4 * 1024 + 8, 1024, {}), 1024, 10, {}},
        ReadCase{"ClipboardPaletteAfterBitmap", readClipboardFile,
                 [] { Bytes b = clipboard(300, {{8, 200}, {9, 182}}); clipboardBitmap(b, 200, 1, {{1, 2, 3}, {4, 5, 6}});
                      // The palette ends at 182 + 4 + 4 = 190, short of the bitmap at 200. Its
                      // record comes second and still wins over the bitmap's.
                      return clipboardPalette(b, 182, {{10, 20, 30}}, 1); }(),
                 1, 27, {{0, {10, 20, 30}}}},
        ReadCase{"ClipboardBitmapEntriesAreBgr", readClipboardFile,
                 [] { Bytes b = clipboard(400, {{9, 182}, {8, 200}}); clipboardPalette(b, 182, {}, 0);
                      // A palette count of 0 is unusable, so the reader falls back on the bitmap,
                      // whose 4 bits per pixel give 2^4 = 16 entries.
                      return clipboardBitmap(b, 200, 4, {{1, 2, 3}, {4, 5, 6}}); }(),
                 16, 0, {{0, {3, 2, 1}}, {1, {6, 5, 4}}, {15, {0, 0, 0}}}},
        ReadCase{"ClipboardBitmapOfTenBits", readClipboardFile,
                 [] { Bytes b = clipboard(300, {{8, 93}}); return clipboardBitmap(b, 93, 10, {{1, 2, 3}}); }(),
                 1024, 0, {{0, {3, 2, 1}}}},
        ReadCase{"AaPro", readAaPro, aaPro(14), 2, 0, {{0, {7, 8, 9}}}},
        ReadCase{"RawThreeBytes", readRawPalette, raw(3), 1, 0, {{0, {0, 7, 14}}}},
        ReadCase{"Raw769", readRawPalette, raw(769), 256, 0, {{255, {uint8_t(765 * 7), uint8_t(766 * 7), uint8_t(767 * 7)}}}},
        ReadCase{"Raw3072", readRawPalette, raw(3072), 1024, 0, {}}),
    testing::CaseName());

// Of repeated colours the first is kept, and the order stays. Black is put in front unless it was
// stored somewhere, because the writer leaves a black entry 0 out of the file.
TEST(MsDrawRead, DropsRepeatsAndKeepsBlackImplicit) {
    struct Case {
        const char* name;
        std::vector<Triple> stored;
        std::vector<Triple> expected;
    };
    const std::vector<Case> cases = {
        {"repeat dropped",
         {{1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {4, 5, 6}},
         {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}},
        {"black inserted first", {{1, 2, 3}, {4, 5, 6}}, {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}},
        {"black keeps its place",
         {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {0, 0, 0}, {6, 6, 6}},
         {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {0, 0, 0}, {6, 6, 6}}},
        {"repeated black once", {{0, 0, 0}, {0, 0, 0}, {7, 7, 7}}, {{0, 0, 0}, {7, 7, 7}}},
    };
    for (const Case& c : cases) {
        ReaderResult r = readMsDraw(msDraw(c.stored).reader(), {});
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(triplesOf(*r->palette), c.expected) << c.name;
    }
}

TEST(MsDrawRead, NeverMoreThan1024Entries) {
    std::vector<Triple> stored;
    // Green runs from 1 to 5 while red restarts every 256 entries, so the 1100 colours are
    // distinct and none is black. A repeat would be dropped and spoil the expected list.
    for (int i = 0; i < 1100; ++i) stored.push_back({i % 256, i / 256 + 1, 0});
    std::vector<Triple> expected = {{0, 0, 0}};
    // The inserted black takes one of the 1024 places, which leaves room for 1023 stored colours.
    expected.insert(expected.end(), stored.begin(), stored.begin() + 1023);

    ReaderResult r = readMsDraw(msDraw(stored).reader(), {});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(triplesOf(*r->palette), expected);

    // With black among the first 1024 nothing has to give way.
    stored[0] = {0, 0, 0};
    r = readMsDraw(msDraw(stored).reader(), {});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(triplesOf(*r->palette), std::vector<Triple>(stored.begin(), stored.begin() + 1024));
}

// ---- writers --------------------------------------------------------------------------------

using Writer = std::function<std::vector<uint8_t>(const Palette&, Rgb)>;

// A CMP table grows to the next power of two and to at least 16, so 17 entries take 14 + 3 * 32
// bytes. The clipboard file has 93 bytes of header and record, 4 + 4n of palette and 4 more: 93 +
// 8 + 4 = 105 for one entry.
TEST(BinaryWrite, FileSizes) {
    struct Case {
        const char* name;
        Writer writer;
        int32_t size;
        // MS Draw doesn't store a black entry 0, so five entries take 54 + 4 * 4 = 70 bytes with
        // it and 74 without.
        bool blackFirst;
        size_t bytes;
    };
    const std::vector<Case> cases = {
        {"act 1", writeAct, 1, false, 772},
        {"act 255", writeAct, 255, false, 772},
        {"act 256", writeAct, 256, false, 768},
        {"cmp 10", writeCmp, 10, false, 14 + 3 * 16},
        {"cmp 17", writeCmp, 17, false, 14 + 3 * 32},
        {"cmp 64", writeCmp, 64, false, 14 + 3 * 64},
        {"cmp 65", writeCmp, 65, false, 14 + 3 * 128},
        {"cmp 129", writeCmp, 129, false, 14 + 3 * 256},
        {"color table 16", writeColorTable, 16, false, 72},
        {"color table 17", writeColorTable, 17, false, 1032},
        {"dr halo 1", writeDrHalo, 1, false, 1584},
        {"dr halo 256", writeDrHalo, 256, false, 1584},
        {"ms draw black first", writeMsDraw, 5, true, 70},
        {"ms draw colour first", writeMsDraw, 5, false, 74},
        {"ms draw single black", writeMsDraw, 1, true, 54},
        {"riff 1", writeRiff, 1, false, 33},
        {"riff 1024", writeRiff, 1024, false, 4125},
        {"clipboard 1", writeClipboardFile, 1, false, 105},
        {"clipboard 1024", writeClipboardFile, 1024, false, 4197},
    };
    for (const Case& c : cases) {
        Palette palette(c.size, Rgb{5, 5, 5});
        if (c.blackFirst) palette.setColor(0, Rgb{});
        EXPECT_EQ(c.writer(palette, Rgb{}).size(), c.bytes) << c.name;
    }
}

// Whole files for a one-entry palette (10, 20, 30) with the blank colour (1, 2, 3).
TEST(BinaryWrite, ByteForByte) {
    auto one = paletteOf({{10, 20, 30}});
    const Rgb blank{1, 2, 3};

    // The 255 unused entries carry the blank colour, and the trailer gives the true count of 1
    // with the high byte first.
    Bytes actFile(772);
    for (size_t i = 1; i < 256; ++i) actFile.rgb(3 * i, {1, 2, 3});
    actFile.rgb(0, {10, 20, 30}).u8(769, 1).u8(770, 0xFF).u8(771, 0xFF);

    Bytes cmpFile(62);
    cmpFile.text(0, "ALCHCMPW").u8(9, 1).u8(12, 4).rgb(14, {10, 20, 30});
    for (size_t i = 1; i < 16; ++i) cmpFile.rgb(14 + 3 * i, {1, 2, 3});

    Bytes colorTableFile(72);
    colorTableFile.u8(1, 3).u8(3, 1).rgb(4, {10, 20, 30});
    for (size_t i = 1; i < 16; ++i) colorTableFile.rgb(4 + 4 * i, {1, 2, 3});

    Bytes drHaloFile(1584);
    drHaloFile.text(0, "AH").u8(2, 0xE3).u8(11, 0xFF).u8(13, 0xFF).u8(15, 0xFF).u8(17, 0xFF);
    for (size_t k = 0; k < 256; ++k) {
        // Blocks hold whole entries only: 78 in the first, after its 40-byte header, then 85 in
        // each of the next two, since 85 * 6 = 510, and the last 8 in the fourth. Each branch
        // counts `k` from the start of its own block.
        const size_t at = k < 78    ? 40 + 6 * k
                          : k < 163 ? 512 + 6 * (k - 78)
                          : k < 248 ? 1024 + 6 * (k - 163)
                                    : 1536 + 6 * (k - 248);
        const Triple c = k == 0 ? Triple{10, 20, 30} : Triple{1, 2, 3};
        drHaloFile.u8(at, uint8_t(c[0])).u8(at + 2, uint8_t(c[1])).u8(at + 4, uint8_t(c[2]));
    }

    Bytes msDrawFile(58);
    msDrawFile.u8(0, 'C').rgb(54, {10, 20, 30});

    // For one entry the length at 4 is 4 + 20 = 24 and the data size at 16 is 4 + 8 = 12. The 3 is
    // the high byte of 0x0300.
    Bytes riffFile(33);
    riffFile.text(0, "RIFF")
        .u8(4, 24)
        .text(8, "PAL data")
        .u8(16, 12)
        .u8(21, 3)
        .u8(22, 1)
        .rgb(24, {10, 20, 30});

    Bytes clipboardFile(105);
    // The record at 4 holds identifier 9, the data's length 12 and its offset 93. The 12 bytes are
    // a 4-byte block header, one entry and 4 more at the end, so the file ends at 105.
    clipboardFile.u8(0, 0x50).u8(1, 0xC3).u8(2, 1).u8(4, 9).u8(6, 12).u8(10, 93).text(16,
                                                                                      "Pal&ette");
    clipboardFile.u8(94, 3).u8(95, 1).rgb(97, {10, 20, 30}).u8(100, 1);

    const std::vector<std::tuple<const char*, std::vector<uint8_t>, const Bytes&>> cases = {
        {"act", writeAct(*one, blank), actFile},
        {"cmp", writeCmp(*one, blank), cmpFile},
        {"color table", writeColorTable(*one, blank), colorTableFile},
        {"dr halo", writeDrHalo(*one, blank), drHaloFile},
        {"ms draw", writeMsDraw(*one, blank), msDrawFile},
        {"riff", writeRiff(*one, blank), riffFile},
        {"clipboard", writeClipboardFile(*one, blank), clipboardFile},
    };
    for (const auto& [name, written, expected] : cases)
        EXPECT_EQ(written, expected.bytes()) << name;
}

TEST(BinaryWrite, MsDrawBlackEntryZeroOverlapsTheHeader) {
    auto palette = paletteOf({{0, 0, 0}, {5, 6, 7}, {8, 9, 10}});
    // Byte 1 counts all three entries, minus one, but only two are stored: 54 + 4 * 2 = 62 bytes.
    // Reading this back finds no black and puts one in front, which restores the palette.
    Bytes expected(62);
    expected.u8(0, 'C').u8(1, 2).rgb(54, {5, 6, 7}).rgb(58, {8, 9, 10});
    EXPECT_EQ(writeMsDraw(*palette, Rgb{1, 1, 1}), expected.bytes());
}

}  // namespace
}  // namespace tintwell
