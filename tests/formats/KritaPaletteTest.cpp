// Krita palettes: a zip of "mimetype", "colorset.xml" and "profiles.xml".

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <variant>

#include "formats/KritaPalette.h"
#include "formats/PaletteFixtures.h"
#include "formats/PaletteFormat.h"
#include "formats/PaletteLoader.h"
#include "formats/Saving.h"
#include "generate/PaletteOperations.h"
#include "io/ByteOrder.h"

namespace tintwell {
namespace {

using namespace testing;

// A zip as its description lays it out, every member stored: a local header and the bytes of
// each, then the central directory and its end record.
std::vector<uint8_t> storedZip(const std::vector<std::pair<std::string, std::string>>& members) {
    // Both parts grow side by side, because the directory must repeat each member's details but
    // can only be placed after the last member.
    std::vector<uint8_t> out, directory;
    for (const auto& [name, text] : members) {
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
        // Taken before the local header is appended, since the directory entry must point at that
        // header's first byte.
        const auto offset = static_cast<uint32_t>(out.size());
        // The two headers share most of their fields in the same order, so one pass writes both
        // and branches where the central one has more.
        for (std::vector<uint8_t>* to : {&out, &directory}) {
            const bool central = to == &directory;
            appendU32le(*to, central ? 0x02014B50 : 0x04034B50);
            if (central) appendU16le(*to, 20);
            // Version 20, then flags, method, time and date. Method 0 means stored, so no
            // compressor is needed.
            for (uint32_t v : {20u, 0u, 0u, 0u, 0u}) appendU16le(*to, v);  // version .. date
            appendU32le(*to, crc);
            // The compressed and the full size, equal because the member is stored.
            appendU32le(*to, uint32_t(text.size()));
            appendU32le(*to, uint32_t(text.size()));
            appendU16le(*to, uint32_t(name.size()));
            appendU16le(*to, 0);
            if (central) {
                // Comment length, disk number and internal attributes, followed by the 32-bit
                // external attributes.
                for (int i = 0; i < 3; ++i) appendU16le(*to, 0);
                appendU32le(*to, 0);
                appendU32le(*to, offset);
            }
            to->insert(to->end(), name.begin(), name.end());
        }
        out.insert(out.end(), text.begin(), text.end());
    }
    // Must be read before the directory is appended, as the end record gives the position where
    // the directory starts.
    const auto at = uint32_t(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    appendU32le(out, 0x06054B50);
    // Two 16-bit disk numbers, both 0, written as one 32-bit value.
    appendU32le(out, 0);
    appendU16le(out, uint32_t(members.size()));
    appendU16le(out, uint32_t(members.size()));
    appendU32le(out, uint32_t(directory.size()));
    appendU32le(out, at);
    appendU16le(out, 0);
    return out;
}

Result<std::variant<LoadedPalette, TrueColorPixels>> open(const std::vector<uint8_t>& bytes) {
    // The bytes are read from memory, with "p.kpl" serving only as the file name given to the
    // loader.
    return readPaletteFrom(PositionedReader::fromBytes(bytes), "p.kpl", Rgb{});
}

std::string colorset(const std::string& body) {
    // The body goes in unescaped, so a test can pass groups, comments or broken markup. The name
    // carries an entity that must come back as "Sea & sky".
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Colorset version=\"2.0\" readonly=\"false\" name=\"Sea &amp; sky\" columns=\"2\" "
           "rows=\"2\" comment=\"\">\n" +
           body + "</Colorset>\n";
}

std::string entry(const std::string& name, const std::string& color, int row, int column) {
    // The name is pasted in as it stands: callers escape it themselves, or leave a bad reference
    // such as "&bogus;" in on purpose.
    return " <ColorSetEntry name=\"" + name + "\" id=\"x\" spot=\"false\" bitdepth=\"U8\">\n  " +
           color + "\n  <Position row=\"" + std::to_string(row) + "\" column=\"" +
           std::to_string(column) + "\"/>\n </ColorSetEntry>\n";
}

TEST(KritaPalette, HandWrittenFileInGridOrderWithNamesAndGroupsFlattened) {
    const std::string rgb1 = "<RGB space=\"sRGB-elle-V2-srgbtrc.icc\" r=\"1\" g=\"0\" b=\"0\"/>";
    // Channels are fractions of 1: 0.501961 * 255 rounds to 128, and 0.2 * 255 below is 51.
    const std::string rgb2 = "<RGB space=\"x\" r=\"0\" g=\"0.501961\" b=\"1\"/>";
    const std::string rgb3 = "<RGB r='0.2' g='0.2' b='0.2'/>";
    // Placed out of file order: Krita shows (0,0), (0,1), then (1,0).
    const std::string body = entry("Third", rgb3, 1, 0) + entry("Re&#x64; &lt;1&gt;", rgb1, 0, 0) +
                             "<!-- a comment -->" + entry("Blue", rgb2, 0, 1) +
                             " <Group name=\"Later\" rows=\"1\">\n" +
                             entry("In group", rgb1, 0, 0) + " </Group>\n";
    const auto bytes = storedZip({{"mimetype", "krita/x-colorset"},
                                  {"colorset.xml", colorset(body)},
                                  {"profiles.xml", "<Profiles/>"}});
    auto outcome = open(bytes);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    const LoadedPalette& p = std::get<LoadedPalette>(*outcome);
    EXPECT_EQ(p.kind, "Krita palette");
    EXPECT_EQ(p.format, PaletteFormat::Kpl | PaletteFormat::ExtraDataFlag);  // a group
    // Entries are sorted by row, then column. The group's own (0, 0) does not compete with the
    // first entry's, as the group follows the entries outside it.
    EXPECT_EQ(triplesOf(*p.palette),
              (std::vector<Triple>{{255, 0, 0}, {0, 128, 255}, {51, 51, 51}, {255, 0, 0}}));
    std::vector<std::string> names;
    for (int32_t i = 0; i < p.palette->size(); ++i) names.push_back(p.palette->name(i));
    // The reference &#x64; is the letter d, so "Re&#x64;" reads as "Red".
    EXPECT_EQ(names, (std::vector<std::string>{"Red <1>", "Blue", "Third", "In group"}));
    EXPECT_EQ(p.palette->info(), (PaletteInfo{"Sea & sky", 2}));
}

TEST(KritaPalette, OwnFilesReadBackAfterAnEdit) {
    auto palette = distinctPalette(40);
    palette->info() = {"Forty \"quoted\" <ones>", 8};
    palette->setName(0, "Caf\xC3\xA9 & co");
    palette->setName(39, "Last\tone");
    const std::vector<uint8_t> first = writeKritaPalette(*palette);
    EXPECT_EQ(first, writeKritaPalette(*palette));  // the same bytes every time
    // A local header has 30 fixed bytes before the name, so this checks that "mimetype" is the
    // first member.
    EXPECT_EQ(std::string(first.begin() + 30, first.begin() + 38), "mimetype");

    // The document gets its own copy, so the edit leaves the palette written above unchanged.
    PaletteDocument document(std::make_unique<Palette>(*palette), false, "p.kpl",
                             PaletteFormat::Kpl);
    selectAll(document);
    // Reversing swaps both ends, so the names set on entries 0 and 39 are expected at 39 and 0
    // below.
    reverseSelected(document, AllChannels);
    auto outcome = open(encodePalette(document.palette(), PaletteFormat::Kpl, Rgb{}));
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    const LoadedPalette& p = std::get<LoadedPalette>(*outcome);
    EXPECT_EQ(p.format, PaletteFormat::Kpl);
    Palette expected = document.palette();
    // The selection made for the edit is not expected back from the file, so it is cleared before
    // comparing.
    for (int32_t i = 0; i < expected.size(); ++i) expected.selected()[i] = 0;
    EXPECT_EQ(*p.palette, expected);
    // A literal tab in an attribute would be turned into a space by XML's normalisation.
    EXPECT_EQ(p.palette->name(0), "Last\tone");  // written as a character reference
    EXPECT_EQ(p.palette->name(39), "Caf\xC3\xA9 & co");
}

TEST(KritaPalette, RefusalsNameTheirReason) {
    const auto zipOf = [](const std::string& xml) {
        // Leaves out "profiles.xml", so these refusals have to come from the description itself.
        return storedZip({{"mimetype", "krita/x-colorset"}, {"colorset.xml", xml}});
    };
    const struct {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {zipOf(colorset(entry("Ink", "<CMYK c=\"1\" m=\"0\" y=\"0\" k=\"0\"/>", 0, 0))),
         "This Krita palette holds a colour in the CMYK colour space, which Tintwell cannot "
         "convert to RGB."},
        {zipOf(colorset(entry("L", "<Lab L=\"50\" a=\"0\" b=\"0\"/>", 0, 0))),
         "This Krita palette holds a colour in the L*a*b* colour space, which Tintwell cannot "
         "convert to RGB."},
        {zipOf(colorset("")), "This Krita palette holds no colours."},
        {zipOf("<Colorset name=\"x\" <ColorSetEntry/>"),
         "This palette's description is not well-formed XML."},
        {zipOf(colorset(entry("&bogus;", "", 0, 0))),
         "This palette's description is not well-formed XML."},
        {storedZip({{"mimetype", "application/zip"}}), "This zip archive is not a Krita palette."},
    };
    for (const auto& c : cases) {
        auto outcome = open(c.bytes);
        ASSERT_FALSE(outcome.ok()) << c.message;
        EXPECT_EQ(outcome.error(), c.message);
    }
    // Cut anywhere, or with a flipped byte, an archive is refused with a message.
    const auto good = writeKritaPalette(*distinctPalette(5));
    // Tries the lengths 0, 7, 14 and so on, always short of the whole file. The check rules out a
    // cut archive still loading as the full five-entry palette.
    for (size_t n = 0; n < good.size(); n += 7) {
        auto outcome = open(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(n)));
        EXPECT_FALSE(outcome.ok() && std::holds_alternative<LoadedPalette>(*outcome) &&
                     std::get<LoadedPalette>(*outcome).palette->size() == 5)
            << n;
    }
    for (size_t at = 0; at < good.size(); at += 3) {
        auto bad = good;
        // XOR with a nonzero value always changes the byte, and a fresh copy each time keeps the
        // damage to one place.
        bad[at] ^= 0x5A;
        (void)open(bad);  // any outcome but a crash; the sanitizers watch
    }
}

TEST(KritaPalette, SavedByItsNameAndListedLast) {
    // Filter numbers start at 1 and the array at 0, hence the subtraction.
    EXPECT_STREQ(saveFilters()[PaletteFormat::filterOfKind(PaletteFormat::Kpl) - 1].text,
                 "Krita Palette (*.kpl)");
    // The extra-data flag must not affect the choice: a file loaded with a group still proposes
    // the Krita filter.
    EXPECT_EQ(proposedSaveFilter(PaletteFormat::Kpl | PaletteFormat::ExtraDataFlag), 16u);
    EXPECT_EQ(withSaveExtension("shore", 16), "shore.kpl");
    EXPECT_TRUE(saveAllowed(PaletteFormat::Kpl, 1024).ok());
    EXPECT_EQ(droppedOnSave(*distinctPalette(2), PaletteFormat::Kpl), "");
}

}  // namespace
}  // namespace tintwell
