#include <cmath>
#include <string>

#include "formats/PaletteFormat.h"
#include "formats/SwatchFormats.h"
#include "formats/SwatchNames.h"
#include "io/ByteOrder.h"

namespace tintwell {

namespace {

constexpr uint32_t MaxEntries = 1024;
constexpr uint64_t EntrySize = 10;  // colour space and four 16-bit components

const char* const Incomplete = "This Adobe swatch file is incomplete.";

uint8_t from16(uint32_t v) {
    return static_cast<uint8_t>((v * 255 + 32767) / 65535);
}

uint8_t fromUnit(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255));
}

// Photoshop's HSB components are fractions of 65535: hue of the full circle, saturation and
// brightness of their range.
Rgb fromHsb(uint32_t h16, uint32_t s16, uint32_t b16) {
    const double h = h16 / 65535.0 * 6.0, s = s16 / 65535.0, v = b16 / 65535.0;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (sector) {
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        case 5:
            r = v, g = p, b = q;
            break;
        default:
            break;
    }
    return Rgb{fromUnit(r), fromUnit(g), fromUnit(b)};
}

const char* spaceName(uint32_t space) {
    switch (space) {
        case 2:
            return "CMYK";
        case 3:
            return "Pantone";
        case 4:
            return "Focoltone";
        case 5:
            return "Trumatch";
        case 6:
            return "Toyo";
        case 7:
            return "Lab";
        case 9:
            return "wide CMYK";
        case 10:
            return "HKS";
        default:
            return nullptr;
    }
}

// One entry's colour, or the message naming a colour space that has no conversion of its own
// (ink and colour-book spaces depend on a print profile or a book Tintwell does not have).
bool entryColor(const PositionedReader& file, uint64_t at, Rgb& color, std::string& error) {
    const uint32_t space = file.u16be(at);
    const uint32_t w = file.u16be(at + 2), x = file.u16be(at + 4), y = file.u16be(at + 6);
    switch (space) {
        case 0:
            color = Rgb{from16(w), from16(x), from16(y)};
            return true;
        case 1:
            color = fromHsb(w, x, y);
            return true;
        case 8: {
            // 0 to 10000 as the amount of black ink: 0 is white.
            const uint8_t g = fromUnit(1.0 - (w > 10000 ? 10000 : w) / 10000.0);
            color = Rgb{g, g, g};
            return true;
        }
        default: {
            const char* name = spaceName(space);
            error = "This Adobe swatch file holds a colour in the " +
                    (name ? std::string(name) : "unknown (" + std::to_string(space) + ")") +
                    " colour space, which Tintwell cannot convert to RGB.";
            return false;
        }
    }
}

void appendEntry(std::vector<uint8_t>& out, Rgb c) {
    appendU16be(out, 0);
    appendU16be(out, c.red * 257u);
    appendU16be(out, c.green * 257u);
    appendU16be(out, c.blue * 257u);
    appendU16be(out, 0);
}

// The name at `at`: a 32-bit count of UTF-16 units (its terminator included), then those.
// Moves `at` past it; false when it runs past the end of the file.
bool readName(const PositionedReader& file, uint64_t& at, Palette& palette, int32_t entry) {
    const uint64_t units = file.u32be(at);
    if (at + 4 + 2 * units > file.size()) return false;
    palette.setName(entry, nameUnlessPlaceholder(readUtf16beName(file, at + 4, units), entry));
    at += 4 + 2 * units;
    return true;
}

}  // namespace

// Version 1 holds the colours; a version 2 block may follow with the same colours and their
// names, and some programs write version 2 alone.
ReaderResult readAcoPalette(const PositionedReader& file, const ReadContext&) {
    const uint32_t version = file.u16be(0);
    if (file.size() < 4 || (version != 1 && version != 2))
        return Failure{"This is not a valid Adobe swatch file."};
    const uint32_t count = file.u16be(2);
    if (count == 0) return Failure{"This Adobe swatch file holds no colours."};
    if (count > MaxEntries) return Failure{"This Adobe swatch file is too large."};

    auto palette = std::make_unique<Palette>(static_cast<int32_t>(count));
    uint64_t at = 4;
    std::string error;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + EntrySize > file.size()) return Failure{Incomplete};
        Rgb c;
        if (!entryColor(file, at, c, error)) return Failure{error};
        palette->setColor(static_cast<int32_t>(i), c);
        at += EntrySize;
        if (version == 2) {
            if (at + 4 > file.size()) return Failure{Incomplete};
            if (!readName(file, at, *palette, static_cast<int32_t>(i))) return Failure{Incomplete};
        }
    }
    bool names = version == 2;
    if (version == 1 && at + 4 <= file.size() && file.u16be(at) == 2) {
        names = true;
        // The names of the version 2 block that follows; its colours are the same ones. A
        // block that breaks off or counts otherwise leaves the colours as they are, unnamed.
        Palette named(*palette);
        uint64_t next = at + 4;
        bool whole = file.u16be(at + 2) == count;
        for (uint32_t i = 0; whole && i < count; ++i) {
            next += EntrySize;
            whole = next + 4 <= file.size() && readName(file, next, named, static_cast<int32_t>(i));
        }
        if (whole) *palette = std::move(named);
    }
    // Saving in place would lose the colour spaces other than RGB.
    return FilePalette{std::move(palette),
                       PaletteFormat::Aco | (names ? PaletteFormat::ExtraDataFlag : 0)};
}

// Both blocks, so that old readers find the colours and newer ones their names.
std::vector<uint8_t> writeAcoPalette(const Palette& palette) {
    const uint32_t n = static_cast<uint32_t>(palette.size());
    std::vector<uint8_t> out;
    appendU16be(out, 1);
    appendU16be(out, n);
    for (uint32_t i = 0; i < n; ++i) appendEntry(out, palette.color(static_cast<int32_t>(i)));
    appendU16be(out, 2);
    appendU16be(out, n);
    for (uint32_t i = 0; i < n; ++i) {
        const auto entry = static_cast<int32_t>(i);
        appendEntry(out, palette.color(entry));
        const std::string name = nameOrPlaceholder(palette.name(entry), entry);
        appendU32be(out, utf16beNameUnits(name));
        appendUtf16beName(out, name);
    }
    return out;
}

}  // namespace tintwell
