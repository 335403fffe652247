// Colour names, palette names, columns and groups: read from the kinds that hold them, kept
// through an edit, written back, and read again.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "formats/PaletteFixtures.h"
#include "formats/PaletteFormat.h"
#include "formats/PaletteLoader.h"
#include "formats/Saving.h"
#include "formats/SwatchFormats.h"
#include "formats/TextFormats.h"
#include "generate/PaletteOperations.h"
#include "io/ByteOrder.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using namespace testing;

struct Named {
    Named(Triple c, std::string_view n, std::string_view g = "", bool in = false)
        : color(c), name(n), group(g), grouped(in) {}
    Triple color;
    std::string name;
    std::string group;  // "" with grouped false: none
    bool grouped;
    friend bool operator==(const Named&, const Named&) = default;
};

std::ostream& operator<<(std::ostream& out, const Named& n) {
    return out << "(" << n.color[0] << "," << n.color[1] << "," << n.color[2] << " \"" << n.name
               << "\"" << (n.grouped ? " in \"" + n.group + "\"" : "") << ")";
}

std::vector<Named> entriesOf(const Palette& p) {
    std::vector<Named> out;
    for (int32_t i = 0; i < p.size(); ++i) {
        const Rgb c = p.color(i);
        out.push_back(
            {{c.red, c.green, c.blue}, p.label(i).name, p.label(i).group, p.label(i).grouped});
    }
    return out;
}

std::unique_ptr<Palette> readBack(const std::vector<uint8_t>& bytes, const std::string& name,
                                  uint32_t* format = nullptr) {
    LoadOutcome outcome = readPaletteFrom(PositionedReader::fromBytes(bytes), name, Rgb{});
    if (!outcome) {
        ADD_FAILURE() << outcome.error();
        return std::make_unique<Palette>(1);
    }
    auto& loaded = std::get<LoadedPalette>(*outcome);
    if (format) *format = loaded.format;
    return std::move(loaded.palette);
}

// Opens the bytes as the editor would, reverses every entry (a command that moves entries),
// saves in `format` and opens the result.
std::unique_ptr<Palette> editedRoundTrip(const std::vector<uint8_t>& bytes, const std::string& name,
                                         uint32_t format) {
    PaletteDocument document(readBack(bytes, name), false, name, format);
    selectAll(document);
    reverseSelected(document, AllChannels);
    return readBack(encodePalette(document.palette(), format, Rgb{}), name);
}

std::vector<Named> reversed(std::vector<Named> v) {
    return std::vector<Named>(v.rbegin(), v.rend());
}

TEST(NamedPalettes, GimpNamesNameAndColumns) {
    const std::string file =
        "GIMP Palette\nName: Sunset strip\nColumns: 3\n# made by hand\n"
        "255   0   0\tRed\n  0 255   0 \t Lime green \r\n  0   0 255\n"
        " 10  20  30\tCaf\xC3\xA9 \xE6\x97\xA5\n";
    auto p = readBack(bytesOf(file), "sunset.gpl");
    const std::vector<Named> expected = {{{255, 0, 0}, "Red"},
                                         {{0, 255, 0}, "Lime green"},
                                         {{0, 0, 255}, ""},
                                         {{10, 20, 30}, "Caf\xC3\xA9 \xE6\x97\xA5"}};
    EXPECT_EQ(entriesOf(*p), expected);
    EXPECT_EQ(p->info(), (PaletteInfo{"Sunset strip", 3}));

    // Written where GIMP reads them; an unnamed entry has no tab.
    const std::vector<uint8_t> written = writeGimp(*p);
    EXPECT_EQ(std::string(written.begin(), written.end()),
              "GIMP Palette\nName: Sunset strip\nColumns: 3\n# Edited with Tintwell version 4.2\n"
              "255 0 0\tRed\n0 255 0\tLime green\n0 0 255\n10 20 30\tCaf\xC3\xA9 \xE6\x97\xA5\n");

    auto again = editedRoundTrip(bytesOf(file), "sunset.gpl", PaletteFormat::Gimp);
    EXPECT_EQ(entriesOf(*again), reversed(expected));
    EXPECT_EQ(again->info(), (PaletteInfo{"Sunset strip", 3}));
}

TEST(NamedPalettes, GimpNamesThatWouldBreakTheFileAreMadeSafe) {
    Palette p(2, 1, 2, 3);
    p.setName(0, "two\nlines");
    std::string longName(300, 'x');
    longName += "tail";
    p.setName(1, longName);
    const std::vector<uint8_t> written = writeGimp(p);
    auto again = readBack(written, "p.gpl");
    ASSERT_EQ(again->size(), 2);  // the long name's rest did not become a colour
    EXPECT_EQ(again->name(0), "two lines");
    EXPECT_EQ(again->name(1), std::string(240, 'x'));
}

// The swatch exchange kind as its description lays it out: "ASEF", version 1.0, a block count,
// then blocks of a 16-bit type and a 32-bit length; a name is a 16-bit count of UTF-16 units
// with its terminator; a colour is its name, a model, floats and a 16-bit colour type.
class AseBuilder {
  public:
    AseBuilder& groupStart(const std::u16string& name) {
        block(0xC001, name, {});
        return *this;
    }
    AseBuilder& groupEnd() {
        appendU16be(body_, 0xC002);
        appendU32be(body_, 0);
        ++blocks_;
        return *this;
    }
    AseBuilder& rgb(const std::u16string& name, float r, float g, float b) {
        std::vector<uint8_t> tail = {'R', 'G', 'B', ' '};
        for (float f : {r, g, b}) appendU32be(tail, std::bit_cast<uint32_t>(f));
        appendU16be(tail, 2);
        block(0x0001, name, tail);
        return *this;
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out = {'A', 'S', 'E', 'F', 0, 1, 0, 0};
        appendU32be(out, blocks_);
        out.insert(out.end(), body_.begin(), body_.end());
        return out;
    }

  private:
    void block(uint32_t type, const std::u16string& name, const std::vector<uint8_t>& tail) {
        appendU16be(body_, type);
        appendU32be(body_, static_cast<uint32_t>(2 + 2 * (name.size() + 1) + tail.size()));
        appendU16be(body_, static_cast<uint32_t>(name.size() + 1));
        for (char16_t u : name) appendU16be(body_, u);
        appendU16be(body_, 0);
        body_.insert(body_.end(), tail.begin(), tail.end());
        ++blocks_;
    }
    std::vector<uint8_t> body_;
    uint32_t blocks_ = 0;
};

TEST(NamedPalettes, AseGroupsAndNames) {
    const std::vector<uint8_t> file = AseBuilder()
                                          .rgb(u"Loose", 1, 1, 1)
                                          .groupStart(u"Warm")
                                          .rgb(u"Red", 1, 0, 0)
                                          .rgb(u"Orange", 1, 0.5f, 0)
                                          .groupEnd()
                                          .groupStart(u"Cool \u65E5")
                                          .rgb(u"Blue", 0, 0, 1)
                                          .rgb(u"Color 6", 0, 1, 1)  // a name given by hand
                                          .groupEnd()
                                          .rgb(u"Color 6", 0, 0, 0)  // our own placeholder
                                          .bytes();
    const std::vector<Named> expected = {
        {{255, 255, 255}, "Loose"},
        {{255, 0, 0}, "Red", "Warm", true},
        {{255, 128, 0}, "Orange", "Warm", true},
        {{0, 0, 255}, "Blue", "Cool \xE6\x97\xA5", true},
        {{0, 255, 255}, "Color 6", "Cool \xE6\x97\xA5", true},
        {{0, 0, 0}, ""},
    };
    uint32_t format = 0;
    EXPECT_EQ(entriesOf(*readBack(file, "two-groups.ase", &format)), expected);
    EXPECT_EQ(format, PaletteFormat::Ase | PaletteFormat::ExtraDataFlag);

    // Reversed, every run of one group is still a group of its own, written and read back.
    EXPECT_EQ(entriesOf(*editedRoundTrip(file, "two-groups.ase", PaletteFormat::Ase)),
              reversed(expected));

    // Other kinds flatten the groups and keep what they can hold.
    auto gimp = readBack(encodePalette(*readBack(file, "g.ase"), PaletteFormat::Gimp, {}), "g");
    for (int32_t i = 0; i < gimp->size(); ++i) {
        EXPECT_FALSE(gimp->label(i).grouped);
        EXPECT_EQ(gimp->name(i), expected[static_cast<size_t>(i)].name);
    }
}

TEST(NamedPalettes, AseWritesOneGroupPerRun) {
    Palette p(4);
    p.setLabel(0, {"a", "G", true});
    p.setLabel(1, {"", "G", true});
    p.setLabel(3, {"d", "G", true});  // the same name after an ungrouped entry: a new group
    const std::vector<uint8_t> bytes = writeAsePalette(p);
    EXPECT_EQ(getU32be(bytes.data() + 8), 4u + 2 * 2);  // four colours, two starts, two ends
    EXPECT_EQ(entriesOf(*readBack(bytes, "p.ase")),
              (std::vector<Named>{{{0, 0, 0}, "a", "G", true},
                                  {{0, 0, 0}, "", "G", true},
                                  {{0, 0, 0}, ""},
                                  {{0, 0, 0}, "d", "G", true}}));
}

// Version 1 colours, then version 2 with the same colours and their names.
std::vector<uint8_t> acoWithNames(
    const std::vector<std::pair<Triple, std::u16string_view>>& entries) {
    std::vector<uint8_t> out;
    for (uint32_t version : {1u, 2u}) {
        appendU16be(out, version);
        appendU16be(out, static_cast<uint32_t>(entries.size()));
        for (const auto& [c, name] : entries) {
            appendU16be(out, 0);
            for (int v : c) appendU16be(out, static_cast<uint32_t>(v) * 257);
            appendU16be(out, 0);
            if (version == 2) {
                appendU32be(out, static_cast<uint32_t>(name.size() + 1));
                for (char16_t u : name) appendU16be(out, u);
                appendU16be(out, 0);
            }
        }
    }
    return out;
}

TEST(NamedPalettes, AcoVersion2Names) {
    const std::vector<uint8_t> file = acoWithNames(
        {{{255, 0, 0}, u"Scarlet"}, {{0, 0, 0}, u"Color 2"}, {{1, 2, 3}, u"\u00C9t\u00E9"}});
    const std::vector<Named> expected = {
        {{255, 0, 0}, "Scarlet"}, {{0, 0, 0}, ""}, {{1, 2, 3}, "\xC3\x89t\xC3\xA9"}};
    EXPECT_EQ(entriesOf(*readBack(file, "names.aco")), expected);
    EXPECT_EQ(entriesOf(*editedRoundTrip(file, "names.aco", PaletteFormat::Aco)),
              reversed(expected));

    // Version 2 alone holds the names as well.
    std::vector<uint8_t> v2only(file.begin() + 4 + 3 * 10, file.end());
    EXPECT_EQ(entriesOf(*readBack(v2only, "v2.aco")), expected);

    // A version 2 block that breaks off leaves the colours of version 1, unnamed.
    std::vector<uint8_t> cut(file.begin(), file.end() - 4);
    EXPECT_EQ(triplesOf(*readBack(cut, "cut.aco")),
              (std::vector<Triple>{{255, 0, 0}, {0, 0, 0}, {1, 2, 3}}));
    EXPECT_FALSE(readBack(cut, "cut.aco")->hasLabels());
}

// Kinds that cannot hold names drop them without a question; the eleven older kinds, and the
// unnamed palettes of every kind, write exactly the bytes they always did.
TEST(NamedPalettes, KindsWithoutNamesWriteTheColoursAlone) {
    auto plain = distinctPalette(20);
    Palette named(*plain);
    named.info() = {"Named", 4};
    for (int32_t i = 0; i < named.size(); i += 3)
        named.setLabel(i, {"n" + std::to_string(i), "G", true});
    for (uint32_t format = PaletteFormat::Act; format <= PaletteFormat::PaintNet; ++format) {
        if (format == PaletteFormat::Gimp) continue;
        EXPECT_EQ(encodePalette(named, format, Rgb{}), encodePalette(*plain, format, Rgb{}))
            << "format " << format;
    }
}

}  // namespace
}  // namespace tintwell
