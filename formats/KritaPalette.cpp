#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "formats/KritaPalette.h"
#include "formats/PaletteFormat.h"
#include "formats/XmlTags.h"
#include "formats/ZipArchive.h"

namespace tintwell {

namespace {

constexpr int32_t MaxEntries = 1024;
constexpr size_t MaxDescription = 16 * 1024 * 1024;
constexpr int32_t DefaultColumns = 16;
constexpr const char* MimeType = "krita/x-colorset";
// Krita's own sRGB profile, which every Krita has built in.
constexpr const char* SrgbProfile = "sRGB-elle-V2-srgbtrc.icc";

const char* const NotKrita = "This zip archive is not a Krita palette.";

// The colour elements of Krita's entries, and what a user would call each space.
struct Space {
    const char* element;
    const char* name;
};
constexpr Space OtherSpaces[] = {
    {"CMYK", "CMYK"}, {"Lab", "L*a*b*"}, {"XYZ", "XYZ"}, {"Gray", "grey"}, {"YCbCr", "YCbCr"},
};

double numberOf(const XmlTag& tag, const char* attribute) {
    const auto it = tag.attributes.find(attribute);
    if (it == tag.attributes.end()) return 0;
    double v = 0;
    const std::string& text = it->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    (void)end;
    return error == std::errc() && std::isfinite(v) ? v : 0;
}

int32_t wholeOf(const XmlTag& tag, const char* attribute) {
    return static_cast<int32_t>(std::clamp(numberOf(tag, attribute), -1.0, 1e6));
}

uint8_t fromUnit(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255));
}

std::string attributeOf(const XmlTag& tag, const char* attribute) {
    const auto it = tag.attributes.find(attribute);
    return it == tag.attributes.end() ? std::string() : it->second;
}

struct Swatch {
    Rgb color;
    std::string name;
    int32_t row = -1, column = -1;  // where Krita shows it; -1 when not given
    size_t order = 0;               // its place in the file
};

// Krita shows each group's swatches in a grid; reading them row by row, left to right, gives
// the order the user sees. Swatches without a place keep their order in the file, after them.
void inGridOrder(std::vector<Swatch>& group) {
    std::stable_sort(group.begin(), group.end(), [](const Swatch& a, const Swatch& b) {
        const bool aPlaced = a.row >= 0 && a.column >= 0, bPlaced = b.row >= 0 && b.column >= 0;
        if (aPlaced != bPlaced) return aPlaced;
        if (!aPlaced) return a.order < b.order;
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

}  // namespace

// A zip with "mimetype", "colorset.xml" (the palette: its name and columns, then entries and
// groups of entries, each entry a name and a colour element) and "profiles.xml".
ReaderResult readKritaPalette(const PositionedReader& file, const ReadContext&) {
    auto member = readZipMember(file, "colorset.xml", MaxDescription);
    if (!member) return member.failure();
    if (!*member) return Failure{NotKrita};
    const std::string text((*member)->begin(), (*member)->end());
    auto tags = xmlTags(text);
    if (!tags) return tags.failure();

    PaletteInfo info;
    bool sawColorset = false;
    bool grouped = false;
    std::vector<std::vector<Swatch>> groups(1);  // the palette's own entries, then each group
    size_t current = 0;                          // the group entries go to
    bool entryOpen = false;                      // whose colour and place come next
    size_t count = 0;
    for (const XmlTag& tag : *tags) {
        if (tag.name == "Colorset" && tag.opens) {
            sawColorset = true;
            info.name = attributeOf(tag, "name");
            info.columns = std::clamp(wholeOf(tag, "columns"), 0, 256);
        } else if (tag.name == "Group") {
            if (tag.opens && !tag.closes) {
                grouped = true;
                groups.emplace_back();
                current = groups.size() - 1;
            } else if (!tag.opens) {
                current = 0;
            }
        } else if (tag.name == "ColorSetEntry") {
            if (tag.opens) {
                if (count == MaxEntries) return Failure{"This Krita palette is too large."};
                groups[current].push_back({Rgb{}, attributeOf(tag, "name"), -1, -1, count++});
            }
            entryOpen = tag.opens && !tag.closes;
        } else if (entryOpen && tag.opens) {
            Swatch& entry = groups[current].back();
            if (tag.name == "RGB") {
                entry.color = Rgb{fromUnit(numberOf(tag, "r")), fromUnit(numberOf(tag, "g")),
                                  fromUnit(numberOf(tag, "b"))};
            } else if (tag.name == "Position") {
                entry.row = wholeOf(tag, "row");
                entry.column = wholeOf(tag, "column");
            } else {
                for (const Space& space : OtherSpaces)
                    if (tag.name == space.element)
                        return Failure{std::string("This Krita palette holds a colour in the ") +
                                       space.name +
                                       " colour space, which Tintwell cannot convert to RGB."};
            }
        }
    }
    if (!sawColorset) return Failure{NotKrita};
    if (count == 0) return Failure{"This Krita palette holds no colours."};

    auto palette = std::make_unique<Palette>(static_cast<int32_t>(count));
    int32_t i = 0;
    for (std::vector<Swatch>& group : groups) {
        inGridOrder(group);
        for (const Swatch& s : group) {
            palette->setColor(i, s.color);
            palette->setName(i, s.name);
            ++i;
        }
    }
    palette->info() = info;
    // Groups are flattened into one list; saving over the file would lose them.
    return FilePalette{std::move(palette),
                       PaletteFormat::Kpl | (grouped ? PaletteFormat::ExtraDataFlag : 0)};
}

std::vector<uint8_t> writeKritaPalette(const Palette& palette) {
    const int32_t columns = palette.info().columns > 0 ? palette.info().columns : DefaultColumns;
    const int32_t rows = (palette.size() + columns - 1) / columns;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<Colorset version=\"2.0\" readonly=\"false\" name=\"" +
           xmlEscaped(palette.info().name) + "\" comment=\"\" columns=\"" +
           std::to_string(columns) + "\" rows=\"" + std::to_string(rows) + "\">\n";
    for (int32_t i = 0; i < palette.size(); ++i) {
        const Rgb c = palette.color(i);
        xml += " <ColorSetEntry name=\"" + xmlEscaped(palette.name(i)) + "\" id=\"" +
               std::to_string(i + 1) + "\" spot=\"false\" bitdepth=\"U8\">\n";
        xml += "  <RGB space=\"" + std::string(SrgbProfile) + "\" r=\"" + number(c.red / 255.0) +
               "\" g=\"" + number(c.green / 255.0) + "\" b=\"" + number(c.blue / 255.0) + "\"/>\n";
        xml += "  <Position row=\"" + std::to_string(i / columns) + "\" column=\"" +
               std::to_string(i % columns) + "\"/>\n";
        xml += " </ColorSetEntry>\n";
    }
    xml += "</Colorset>\n";
    const std::string profiles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Profiles>\n"
        " <Profile name=\"" +
        std::string(SrgbProfile) + "\" filename=\"" + SrgbProfile +
        "\" colorModelId=\"RGBA\" colorDepthId=\"U8\"/>\n</Profiles>\n";
    const auto bytes = [](const std::string& s) {
        return std::vector<uint8_t>(s.begin(), s.end());
    };
    // The type first and stored, as for every zip-based document kind, so that a program can
    // tell the kind from the first bytes.
    return writeZip({{"mimetype", bytes(MimeType), false},
                     {"colorset.xml", bytes(xml), true},
                     {"profiles.xml", bytes(profiles), true}});
}

}  // namespace tintwell
