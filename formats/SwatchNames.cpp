#include "formats/SwatchNames.h"

#include "io/ByteOrder.h"
#include "io/Utf16.h"

namespace tintwell {

namespace {

// A name that is not valid UTF-8 (a GIMP file may hold any bytes) is written byte for byte
// as Latin-1 rather than dropped.
// Swatch Exchange counts a name's units in 16 bits, its terminator included.
constexpr size_t MaxUnits = 0xFFFE;

std::u16string utf16Of(std::string_view utf8) {
    std::u16string units;
    if (auto converted = utf16FromUtf8(utf8))
        units = std::move(*converted);
    else
        for (char ch : utf8) units.push_back(static_cast<unsigned char>(ch));
    if (units.size() > MaxUnits) units.resize(MaxUnits);
    return units;
}

}  // namespace

std::string readUtf16beName(const PositionedReader& file, uint64_t at, uint64_t units) {
    std::u16string text;
    for (uint64_t i = 0; i < units; ++i) {
        const auto unit = static_cast<char16_t>(file.u16be(at + 2 * i));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return utf8FromUtf16(text);
}

uint32_t utf16beNameUnits(std::string_view utf8) {
    return static_cast<uint32_t>(utf16Of(utf8).size() + 1);
}

uint32_t appendUtf16beName(std::vector<uint8_t>& out, std::string_view utf8) {
    const std::u16string units = utf16Of(utf8);
    for (char16_t unit : units) appendU16be(out, unit);
    appendU16be(out, 0);
    return static_cast<uint32_t>(units.size() + 1);
}

std::string placeholderColorName(int32_t index) {
    return "Color " + std::to_string(index + 1);
}

std::string nameOrPlaceholder(const std::string& name, int32_t index) {
    return name.empty() ? placeholderColorName(index) : name;
}

std::string nameUnlessPlaceholder(std::string name, int32_t index) {
    return name == placeholderColorName(index) ? std::string() : name;
}

}  // namespace tintwell
