#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "formats/PaletteFormat.h"
#include "formats/SwatchFormats.h"
#include "formats/SwatchNames.h"
#include "io/ByteOrder.h"

namespace tintwell {

namespace {

constexpr uint32_t MaxEntries = 1024;
constexpr uint32_t ColorBlock = 0x0001;
constexpr uint32_t GroupStart = 0xC001;
constexpr uint32_t GroupEnd = 0xC002;

const char* const Incomplete = "This Adobe Swatch Exchange file is incomplete.";

float floatAt(const PositionedReader& file, uint64_t at) {
    return std::bit_cast<float>(file.u32be(at));
}

double clampUnit(double v) {
    if (!(v > 0)) return 0;  // NaN too
    return v > 1 ? 1 : v;
}

uint8_t fromUnit(double v) {
    return static_cast<uint8_t>(std::lround(clampUnit(v) * 255));
}

// CIE L*a*b* (D50, as Adobe's swatches use it) to sRGB: to XYZ, Bradford-adapted to D65, then
// the sRGB matrix and transfer curve.
Rgb fromLab(double l, double a, double b) {
    const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    const auto finv = [](double t) {
        return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29);
    };
    const double x50 = 0.96422 * finv(fx), y50 = finv(fy), z50 = 0.82521 * finv(fz);
    const double x = 0.9555766 * x50 - 0.0230393 * y50 + 0.0631636 * z50;
    const double y = -0.0282895 * x50 + 1.0099416 * y50 + 0.0210077 * z50;
    const double z = 0.0122982 * x50 - 0.0204830 * y50 + 1.3299098 * z50;
    const auto gamma = [](double c) {
        c = clampUnit(c);
        return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    };
    return Rgb{fromUnit(gamma(3.2404542 * x - 1.5371385 * y - 0.4985314 * z)),
               fromUnit(gamma(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z)),
               fromUnit(gamma(0.0556434 * x - 0.2040259 * y + 1.0572252 * z))};
}

std::string modelText(const uint8_t model[4]) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = model[i];
        text += (c >= 0x20 && c < 0x7F) ? std::string(1, char(c)) : "?";
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The colour of a colour block whose colour model starts at `at` and whose block ends at
// `end`, or the message that explains why not.
bool blockColor(const PositionedReader& file, uint64_t at, uint64_t end, Rgb& color,
                std::string& error) {
    uint8_t model[4];
    file.read(at, model, 4);
    const auto is = [&](const char* four) { return std::equal(model, model + 4, four); };
    const uint32_t components = is("RGB ")   ? 3
                                : is("CMYK") ? 4
                                : is("LAB ") ? 3
                                : is("Gray") ? 1
                                             : 0;
    if (components == 0) {
        error = "This Adobe Swatch Exchange file holds a colour in the \"" + modelText(model) +
                "\" colour model, which Tintwell cannot read.";
        return false;
    }
    if (at + 4 + 4 * components > end) {
        error = Incomplete;
        return false;
    }
    double v[4] = {};
    for (uint32_t i = 0; i < components; ++i) v[i] = floatAt(file, at + 4 + 4 * i);
    if (is("RGB ")) {
        color = Rgb{fromUnit(v[0]), fromUnit(v[1]), fromUnit(v[2])};
    } else if (is("Gray")) {
        const uint8_t g = fromUnit(v[0]);
        color = Rgb{g, g, g};
    } else if (is("CMYK")) {
        const double k = 1 - clampUnit(v[3]);
        color = Rgb{fromUnit((1 - clampUnit(v[0])) * k), fromUnit((1 - clampUnit(v[1])) * k),
                    fromUnit((1 - clampUnit(v[2])) * k)};
    } else {
        // Lightness is kept as a fraction of 100; a and b as they are.
        const double l = std::isfinite(v[0]) ? v[0] * 100 : 0;
        color = fromLab(l, std::isfinite(v[1]) ? v[1] : 0, std::isfinite(v[2]) ? v[2] : 0);
    }
    return true;
}

void appendFloat(std::vector<uint8_t>& out, float v) {
    appendU32be(out, std::bit_cast<uint32_t>(v));
}

}  // namespace

// "ASEF", version, a block count, then blocks of a type and a length: colours with their
// names, and the starts and ends of groups, which become the entries' group labels.
ReaderResult readAsePalette(const PositionedReader& file, const ReadContext&) {
    if (file.size() < 12 || file.u16be(4) != 1)
        return Failure{"This is not a valid Adobe Swatch Exchange file."};
    const uint32_t blocks = file.u32be(8);
    std::vector<Rgb> colors;
    std::vector<EntryLabel> labels;
    EntryLabel group;  // the group the next colours belong to, if any
    uint64_t at = 12;
    std::string error;
    for (uint32_t i = 0; i < blocks; ++i) {
        // Every block takes at least six bytes, so a false count ends at the end of the file.
        if (at + 6 > file.size()) return Failure{Incomplete};
        const uint32_t type = file.u16be(at);
        const uint64_t end = at + 6 + file.u32be(at + 2);
        if (end > file.size()) return Failure{Incomplete};
        // A name's units stay inside their block; a longer count is cut at the block's end.
        const auto nameIn = [&]() {
            if (end < at + 8) return std::string();
            const uint64_t units = std::min<uint64_t>(file.u16be(at + 6), (end - at - 8) / 2);
            return readUtf16beName(file, at + 8, units);
        };
        if (type == ColorBlock) {
            const uint64_t nameUnits = file.u16be(at + 6);
            Rgb c;
            if (!blockColor(file, at + 8 + 2 * nameUnits, end, c, error)) return Failure{error};
            if (colors.size() == MaxEntries)
                return Failure{"This Adobe Swatch Exchange file is too large."};
            EntryLabel label = group;
            label.name = nameUnlessPlaceholder(nameIn(), static_cast<int32_t>(colors.size()));
            colors.push_back(c);
            labels.push_back(std::move(label));
        } else if (type == GroupStart) {
            group = EntryLabel{{}, nameIn(), true};
        } else if (type == GroupEnd) {
            group = EntryLabel{};
        }
        at = end;
    }
    if (colors.empty()) return Failure{"This Adobe Swatch Exchange file holds no colours."};
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i) {
        palette->setColor(static_cast<int32_t>(i), colors[i]);
        palette->setLabel(static_cast<int32_t>(i), std::move(labels[i]));
    }
    // Colour types (global, spot) and models other than RGB are not kept; saving in place
    // would lose them.
    return FilePalette{std::move(palette), PaletteFormat::Ase | PaletteFormat::ExtraDataFlag};
}

namespace {

// A block with a name: its type, length, the name's unit count and the name.
void appendNamedBlockStart(std::vector<uint8_t>& out, uint32_t type, const std::string& name,
                           uint32_t lengthAfterName) {
    const uint32_t nameUnits = utf16beNameUnits(name);
    appendU16be(out, type);
    appendU32be(out, 2 + 2 * nameUnits + lengthAfterName);
    appendU16be(out, nameUnits);
    appendUtf16beName(out, name);
}

}  // namespace

// Entries without a name get "Color N"; each run of entries of one group is written as a
// group of its own.
std::vector<uint8_t> writeAsePalette(const Palette& palette) {
    std::vector<uint8_t> out = {'A', 'S', 'E', 'F'};
    appendU16be(out, 1);
    appendU16be(out, 0);
    const size_t countAt = out.size();
    appendU32be(out, 0);
    uint32_t blocks = 0;
    const auto groupAt = [&](int32_t i) {
        return i >= 0 && i < palette.size() && palette.label(i).grouped;
    };
    const auto sameGroup = [&](int32_t a, int32_t b) {
        return groupAt(a) && groupAt(b) && palette.label(a).group == palette.label(b).group;
    };
    for (int32_t i = 0; i < palette.size(); ++i) {
        if (groupAt(i) && !sameGroup(i - 1, i)) {
            appendNamedBlockStart(out, GroupStart, palette.label(i).group, 0);
            ++blocks;
        }
        appendNamedBlockStart(out, ColorBlock, nameOrPlaceholder(palette.name(i), i), 4 + 12 + 2);
        ++blocks;
        out.insert(out.end(), {'R', 'G', 'B', ' '});
        const Rgb c = palette.color(i);
        appendFloat(out, c.red / 255.0f);
        appendFloat(out, c.green / 255.0f);
        appendFloat(out, c.blue / 255.0f);
        appendU16be(out, 2);  // a normal (not global, not spot) colour
        if (groupAt(i) && !sameGroup(i, i + 1)) {
            appendU16be(out, GroupEnd);
            appendU32be(out, 0);
            ++blocks;
        }
    }
    putU32be(out, countAt, blocks);
    return out;
}

}  // namespace tintwell
