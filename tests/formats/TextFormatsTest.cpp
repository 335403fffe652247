#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/PaletteFixtures.h"
#include "formats/PaletteFormat.h"
#include "formats/TextFormats.h"
#include "support/CaseNames.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using testing::fileOf;
using testing::paletteOf;
using testing::Triple;
using testing::triplesOf;

using Reader = std::function<ReaderResult(const PositionedReader&, const ReadContext&)>;

std::vector<Triple> firstEntries(const Palette& palette, size_t n) {
    auto all = triplesOf(palette);
    all.resize(std::min(n, all.size()));
    return all;
}

struct JascCase {
    const char* name;
    std::string text;
    int32_t size;
    std::vector<Triple> first;  // the leading entries; the rest must be black
};
void PrintTo(const JascCase& c, std::ostream* os) {
    *os << c.name;
}

class JascRead : public ::testing::TestWithParam<JascCase> {};

TEST_P(JascRead, ReadsEntriesFromTheHeaderCount) {
    const JascCase& c = GetParam();
    ReaderResult r = readJasc(fileOf(c.text), {});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->format, PaletteFormat::Jasc);
    ASSERT_EQ(r->palette->size(), c.size);
    EXPECT_EQ(firstEntries(*r->palette, c.first.size()), c.first);
    for (int32_t i = static_cast<int32_t>(c.first.size()); i < c.size; ++i)
        ASSERT_EQ(r->palette->color(i), Rgb{}) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Jasc, JascRead,
    ::testing::Values(
        JascCase{"CrLf",
                 "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 128 0\r\n7 8 105\r\n",
                 3,
                 {{255, 0, 0}, {0, 128, 0}, {7, 8, 105}}},
        JascCase{"LineFeedsOnly",
                 "JASC-PAL\n0100\n3\n1 2 3\n4 5 6\n7 8 9\n",
                 3,
                 {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        JascCase{"CountAboveLinesLeavesBlack",
                 "JASC-PAL\r\n0100\r\n4\r\n1 2 3\r\n4 5 6\r\n",
                 4,
                 {{1, 2, 3}, {4, 5, 6}}},
        // No space skipping: the second space is a field of its own.
        JascCase{"DoubleSpaceShiftsFields",
                 "JASC-PAL\r\n0100\r\n2\r\n10  20 30\r\n1 2 3\r\n",
                 2,
                 {{10, 0, 20}, {30, 0, 1}}},
        // A four-digit count with CR LF overruns the 21-byte header window: the first entry
        // begins at the count line's line feed.
        JascCase{"FourDigitCountWindow",
                 "JASC-PAL\r\n0100\r\n1000\r\n1 2 3\r\n4 5 6\r\n",
                 1000,
                 {{0, 1, 2}, {3, 0, 4}, {5, 6, 0}}},
        JascCase{"LargestCount", "JASC-PAL\n0100\n1024\n9 9 9\n", 1024, {{9, 9, 9}}},
        JascCase{"NumbersWrap", "JASC-PAL\r\n0100\r\n1\r\n256 300 511\r\n", 1, {{0, 44, 255}}},
        JascCase{"EntryWithoutLineEnd", "JASC-PAL\r\n0100\r\n1\r\n12 34 56", 1, {{12, 34, 56}}}),
    testing::CaseName());

TEST(JascReadFailure, UnusableHeaderOrCount) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"count 0", "JASC-PAL\r\n0100\r\n0\r\n"},
        {"count above 1024", "JASC-PAL\r\n0100\r\n1025\r\n1 2 3\r\n"},
        {"count not a number", "JASC-PAL\r\n0100\r\nabc\r\n"},
        {"count missing", "JASC-PAL\r\n0100\r\n"},
        {"no version", "JASC-PAL\r\nxyz"},
        {"signature only", "JASC"},
        {"long count", "JASC-PAL\n0100\n99999999999999\n"},
    };
    for (const auto& [name, text] : cases) {
        ReaderResult r = readJasc(fileOf(text), {});
        EXPECT_FALSE(r.ok()) << name;
        EXPECT_EQ(r.error(), "This is not a valid JASC palette file.") << name;
    }
}

struct LineCase {
    const char* name;
    Reader reader;
    std::string text;
    std::vector<Triple> expected;
};
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LineRead : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineRead, OneEntryPerLine) {
    const LineCase& c = GetParam();
    ReaderResult r = c.reader(fileOf(c.text), {});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(triplesOf(*r->palette), c.expected);
}

std::string repeat(char ch, size_t n) {
    return std::string(n, ch);
}

INSTANTIATE_TEST_SUITE_P(
    Separators, LineRead,
    ::testing::Values(
        LineCase{"Spaces", readMap, "12 34 56\r\n", {{12, 34, 56}}},
        LineCase{"Commas", readCsv, "12,34,56\r\n", {{12, 34, 56}}},
        LineCase{"CommaSpace", readCsv, "12, 34, 56\r\n", {{12, 34, 56}}},
        LineCase{"TwoSpaces", readMap, "12  34  56\r\n", {{12, 34, 56}}},
        LineCase{"LeadingSpaces", readMap, "   12 34 56\r\n", {{12, 34, 56}}},
        LineCase{"SingleTabs", readMap, "12\t34\t56\n", {{12, 34, 56}}},
        // Tabs are not skipped, so a second tab is a field of its own.
        LineCase{"DoubleTabs", readMap, "12\t\t34\t\t56\n", {{12, 0, 34}}},
        // The minus sign is consumed as a field: 300 wraps to 44, "-" gives 0, then 5.
        LineCase{"SignShiftsFields", readCsv, "300,-5,7\r\n", {{44, 0, 5}}},
        LineCase{"NumbersWrap", readMap, "256 300 511\n", {{0, 44, 255}}}),
    testing::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Lines, LineRead,
    ::testing::Values(
        LineCase{"EmptyFileGivesOneBlack", readCsv, "", {{0, 0, 0}}},
        LineCase{"LastLineWithoutLineEnd", readMap, "1 2 3\r\n4 5 6", {{1, 2, 3}, {4, 5, 6}}},
        LineCase{"TextLineIsBlack", readCsv, "red,green,blue\r\n1,2,3\r\n", {{0, 0, 0}, {1, 2, 3}}},
        // Only GIMP files skip blank and "Name:" lines; here a blank line's fields run on into
        // the next line.
        LineCase{"BlankAndNameLinesAreRead",
                 readMap,
                 "Name: x\r\n\r\n1 2 3\r\n",
                 {{0, 0, 0}, {0, 0, 1}}},
        // A line longer than the 256-byte window ends at the window; the rest is a new line.
        LineCase{"LineLongerThanWindow",
                 readMap,
                 "1 2 3" + repeat(' ', 300) + "\n4 5 6\n",
                 {{1, 2, 3}, {0, 4, 5}}}),
    testing::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Gimp, LineRead,
    ::testing::Values(
        LineCase{
            "ColourNameDropped", readGimp, "GIMP Palette\n255 128 0\tOrange\n", {{255, 128, 0}}},
        // Reading starts at byte 13, the lone line feed of a CR LF header: a blank line.
        LineCase{"CrLfHeader", readGimp, "GIMP Palette\r\n# comment\r\n1 2 3\r\n", {{1, 2, 3}}},
        LineCase{"NameAndColumnsBeforeFirstColourAreHeader",
                 readGimp,
                 "GIMP Palette\nName: Test\nColumns: 4\n#\n1 2 3\n",
                 {{1, 2, 3}}},
        LineCase{"HeaderLinesInAnyOrderAmongComments",
                 readGimp,
                 "GIMP Palette\n# made by hand\nColumns: 8\n#\nName: Late\n9 8 7\n",
                 {{9, 8, 7}}},
        // After the first colour a name line is read like any other line.
        LineCase{"NameAfterFirstColourIsBlack",
                 readGimp,
                 "GIMP Palette\n1 2 3\nName: Odd\n4 5 6\n",
                 {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}},
        // "Name" without its colon is no header line.
        LineCase{"NameWithoutColonIsBlack",
                 readGimp,
                 "GIMP Palette\nName Test\n1 2 3\n",
                 {{0, 0, 0}, {1, 2, 3}}},
        LineCase{"BlankLinesBetweenGroupsSkipped",
                 readGimp,
                 "GIMP Palette\nName: Groups\n\n1 2 3\n\n  \t \n\r\n4 5 6\n\n\n",
                 {{1, 2, 3}, {4, 5, 6}}},
        // A whitespace-only last line without a line feed adds nothing either.
        LineCase{"TrailingBlankWithoutLineFeed", readGimp, "GIMP Palette\n1 2 3\n   ", {{1, 2, 3}}},
        LineCase{"HeaderAndBlanksOnlyGiveOneBlack",
                 readGimp,
                 "GIMP Palette\nName: Empty\nColumns: 0\n\n",
                 {{0, 0, 0}}},
        LineCase{"CommentsAnywhereSkipped",
                 readGimp,
                 "GIMP Palette\n# a\n1 2 3\n# b\n#c\n4 5 6\n# end\n",
                 {{1, 2, 3}, {4, 5, 6}}},
        LineCase{"HeaderOnlyGivesOneBlack", readGimp, "GIMP Palette\n", {{0, 0, 0}}},
        LineCase{"CommentsOnlyGiveOneBlack", readGimp, "GIMP Palette\n# a\n# b\n", {{0, 0, 0}}},
        // The comment's line feed is looked for in the 256 bytes after the "#".
        LineCase{"CommentFeedAtLastWindowByte",
                 readGimp,
                 "GIMP Palette\n#" + repeat('x', 255) + "\n1 2 3\n",
                 {{1, 2, 3}}},
        // Past the window the comment's skip stops on its line feed, which leaves an empty
        // line: skipped like any blank line.
        LineCase{"CommentFeedPastWindow",
                 readGimp,
                 "GIMP Palette\n#" + repeat('x', 256) + "\n1 2 3\n",
                 {{1, 2, 3}}},
        LineCase{"CommentLongerThanWindow",
                 readGimp,
                 "GIMP Palette\n#" + repeat('x', 300) + "\n7 8 9\n",
                 {{0, 0, 0}, {7, 8, 9}}}),
    testing::CaseName());

TEST(LineRead, StopsAfter1024Lines) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += std::to_string(i % 256) + ",1,2\r\n";
    ReaderResult r = readCsv(fileOf(text), {});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->palette->size(), 1024);
    EXPECT_EQ(r->palette->color(1023), (Rgb{1023 % 256, 1, 2}));
}

TEST(TextRead, FormatCodes) {
    EXPECT_EQ(readGimp(fileOf("GIMP Palette\n1 2 3\n"), {})->format, 22u);
    EXPECT_EQ(readCsv(fileOf("1,2,3\r\n"), {})->format, 20u);
    EXPECT_EQ(readMap(fileOf("1 2 3\r\n"), {})->format, 8u);
    EXPECT_EQ(readJasc(fileOf("JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n"), {})->format, 7u);
}

TEST(TextWrite, ByteForByte) {
    auto palette = paletteOf({{0, 7, 105}, {255, 255, 255}});
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {writeJasc(*palette), "JASC-PAL\r\n0100\r\n2\r\n0 7 105\r\n255 255 255\r\n"},
        {writeGimp(*palette),
         "GIMP Palette\n# Edited with Tintwell version 4.2\n0 7 105\n255 255 255\n"},
        {writeCsv(*palette), "0,7,105\r\n255,255,255\r\n"},
        {writeMap(*palette), "0 7 105\r\n255 255 255\r\n"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
}

TEST(TextWrite, JascCountLineIsTheFullSize) {
    Palette palette(256, Rgb{1, 2, 3});
    const auto bytes = writeJasc(palette);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.substr(0, 21), "JASC-PAL\r\n0100\r\n256\r\n");
    ReaderResult r = readJasc(PositionedReader::fromBytes(bytes), {});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r->palette, palette);
}

// The data folder from the environment CTest sets, else beside this source file, so that the
// test program also runs on its own.
std::string dataFile(const std::string& name) {
    const char* dir = std::getenv("TINTWELL_TEST_DATA");
    const std::filesystem::path folder =
        dir ? std::filesystem::path(dir)
            : std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
    return (folder / name).string();
}

// A palette as GIMP itself ships it: the name line and the comment are skipped, and every
// colour follows in order with its name dropped; with CR LF line ends it reads the same.
TEST(GimpRead, PaletteShippedWithGimp) {
    auto file = PositionedReader::open(dataFile("gimp-default.gpl"));
    ASSERT_TRUE(file.has_value());
    ReaderResult r = readGimp(*file, {});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->format, 22u);
    ASSERT_EQ(r->palette->size(), 23);
    const std::vector<std::pair<int32_t, Triple>> spots = {
        {0, {255, 0, 0}}, {1, {255, 0, 255}}, {11, {130, 127, 0}},
        {12, {0, 0, 0}},  {13, {25, 25, 25}}, {22, {255, 255, 255}},
    };
    for (const auto& [index, color] : spots)
        EXPECT_EQ(triplesOf(*r->palette)[index], color) << index;

    std::vector<uint8_t> crlf;
    for (uint8_t b : testing::readFile(dataFile("gimp-default.gpl"))) {
        if (b == '\n') crlf.push_back('\r');
        crlf.push_back(b);
    }
    ReaderResult again = readGimp(PositionedReader::fromBytes(crlf), {});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again->palette, *r->palette);
}

// The layouts other programs write: a name, columns, comments, groups apart by blank lines,
// tab-separated colour names, with either line end.
TEST(GimpRead, LayoutsOfOtherProgramsWithEitherLineEnd) {
    const std::string lf =
        "GIMP Palette\nName: Cascade\nColumns: 16\n# from a paint program\n"
        "  0   0   0\tBlack\n\n# Blues\n 10  20 200\tNavy\n 30 40 250\n\n"
        "255 255 255\tWhite\n";
    const std::vector<Triple> expected = {{0, 0, 0}, {10, 20, 200}, {30, 40, 250}, {255, 255, 255}};
    std::string crlf;
    for (char ch : lf) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    for (const std::string& text : {lf, crlf}) {
        ReaderResult r = readGimp(fileOf(text), {});
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(triplesOf(*r->palette), expected);
    }
}

// What this editor writes reads back entry for entry.
TEST(GimpRead, OwnFilesReadBack) {
    auto palette = testing::distinctPalette(1024);
    ReaderResult r = readGimp(PositionedReader::fromBytes(writeGimp(*palette)), {});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r->palette, *palette);
}

}  // namespace
}  // namespace tintwell
