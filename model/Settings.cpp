/*
 * Loads the preferences from named registry values and writes them back. Loading starts from the
 * defaults, overlays what is stored and then corrects values out of range, so a null key simply
 * yields the defaults. The LaterBytes table drives both directions for the later one-byte choices.
 * Storing writes the first nine values unconditionally and the others only when needed.
 */
#include "model/Settings.h"

#include "model/RecentFiles.h"

#include <optional>
#include <string>
#include <vector>

namespace tintwell {

namespace {

std::optional<std::vector<uint8_t>> queryExact(const RegistryKey* key, const char* name,
                                               size_t size) {
    if (!key) return std::nullopt;
    // The size is an upper limit, not a demand: shorter data comes back as it is, and the callers
    // cope with it.
    return key->query(name, size);
}

// A value shorter than its buffer fills only its leading bytes; the rest keep the default,
// as a registry read into a pre-filled buffer does.
void readBytes(const RegistryKey* key, const char* name, uint8_t* fields, size_t size) {
    if (auto data = queryExact(key, name, size)) {
        for (size_t i = 0; i < data->size(); ++i) fields[i] = (*data)[i];
    }
}

void readRgb(const RegistryKey* key, const char* name, Rgb& value) {
    // The buffer starts with the current colour, so a stored value of one byte changes red and
    // keeps green and blue.
    uint8_t bytes[3] = {value.red, value.green, value.blue};
    readBytes(key, name, bytes, 3);
    value = {bytes[0], bytes[1], bytes[2]};
}

std::optional<uint32_t> readDword(const RegistryKey* key, const char* name) {
    auto data = queryExact(key, name, 4);
    if (!data) return std::nullopt;
    uint32_t v = 0;
    // The lowest byte comes first and absent high bytes count as zero: 0, 1 reads as 256. Widening
    // before the shift keeps the fourth byte out of the sign bit of an int.
    for (size_t i = 0; i < data->size(); ++i) v |= uint32_t((*data)[i]) << (8 * i);
    return v;
}

// Room for eight long names.
constexpr size_t RecentFilesRoom = MaxRecentFiles * 4096;
constexpr const char* RecentFilesName = "Recent files";
constexpr const char* ReduceMethodName = "Reduce method";

// The one-byte values written after the first nine, with their defaults and the largest value
// each may have (a larger one, from elsewhere, reads as the default).
struct ByteValue {
    const char* name;
    // A pointer to member, so one loop can read or write a different field of Settings for each
    // row.
    uint8_t Settings::*field;
    uint8_t fallback;
    uint8_t largest;
};
constexpr ByteValue LaterBytes[] = {
    {ReduceMethodName, &Settings::reduceMethod, 0, 1},
    {"Remap distance", &Settings::remapDistance, 0, 1},
    {"Dither kind", &Settings::ditherKind, 0, 9},
    {"Serpentine", &Settings::serpentine, 0, 1},
    {"Dither strength", &Settings::ditherStrength, 64, 255},
};

int32_t readWindowLength(const RegistryKey* key, const char* name, int32_t minimum) {
    auto stored = readDword(key, name);
    // With nothing stored the window opens at twice the minimum, 872 wide at 96 DPI. Otherwise the
    // low 16 bits are taken as a signed number, so 0xFFFF is -1 and is raised to the minimum.
    if (!stored) return 2 * minimum;
    const int32_t length = static_cast<int16_t>(*stored & 0xFFFF);
    return length < minimum ? minimum : length;
}

std::vector<uint8_t> dwordBytes(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

}  // namespace

WindowSize minimumWindowSize(int dpi) {
    // Multiplying first keeps the fraction of the scale: at 120 DPI the width is 436 * 120 / 96 =
    // 545, while 120 / 96 alone would round down to 1.
    return {436 * dpi / 96, 376 * dpi / 96};
}

WindowSize loadSettings(const RegistryKey* key, int dpi, Settings& s) {
    // Must come before the reads, which leave a field untouched when its value is absent.
    s = Settings{};
    readRgb(key, "Blank", s.blank);
    readBytes(key, "Windows colors", &s.windowsColors, 1);
    readRgb(key, "RGB levels", s.rgbLevels);
    readBytes(key, "Color mode", &s.colorMode, 1);
    if (s.colorMode > 8) s.colorMode = 4;
    readBytes(key, "Effect", &s.effect, 1);
    if (s.effect > 14) s.effect = 5;
    readBytes(key, "Selection mode", &s.selectionMode, 1);
    if (s.selectionMode > 2) s.selectionMode = 0;

    const WindowSize minimum = minimumWindowSize(dpi);
    WindowSize window{readWindowLength(key, "Window width", minimum.width),
                      readWindowLength(key, "Window height", minimum.height)};

    if (auto size = readDword(key, "Palette size")) s.paletteSize = static_cast<int32_t>(*size);
    // Only the upper end is limited: 2000 becomes 1024, while zero or a negative number stays.
    if (s.paletteSize > 1024) s.paletteSize = 1024;
    if (auto recent = queryExact(key, RecentFilesName, RecentFilesRoom))
        s.recentFiles = recentFilesFromBytes(*recent);
    for (const ByteValue& v : LaterBytes) {
        uint8_t& field = s.*(v.field);
        readBytes(key, v.name, &field, 1);
        if (field > v.largest) field = v.fallback;
    }
    return window;
}

void storeSettings(RegistryKey& key, const Settings& s, int32_t width, int32_t height) {
    using T = RegistryKey::Type;
    key.set("Blank", T::Binary, {s.blank.red, s.blank.green, s.blank.blue});
    key.set("Windows colors", T::Binary, {s.windowsColors});
    key.set("RGB levels", T::Binary, {s.rgbLevels.red, s.rgbLevels.green, s.rgbLevels.blue});
    key.set("Color mode", T::Binary, {s.colorMode});
    key.set("Effect", T::Binary, {s.effect});
    key.set("Selection mode", T::Binary, {s.selectionMode});
    key.set("Window width", T::Dword, dwordBytes(static_cast<uint32_t>(width)));
    key.set("Window height", T::Dword, dwordBytes(static_cast<uint32_t>(height)));
    key.set("Palette size", T::Dword, dwordBytes(static_cast<uint32_t>(s.paletteSize)));
    // An emptied list is still written when one was stored before; otherwise the old names would
    // return at the next start.
    if (!s.recentFiles.empty() || key.query(RecentFilesName, RecentFilesRoom))
        key.set(RecentFilesName, T::Binary, recentFilesBytes(s.recentFiles));
    for (const ByteValue& v : LaterBytes) {
        const uint8_t field = s.*(v.field);
        // A strength of 64 that was never stored writes nothing, but going from 80 back to 64
        // finds the stored 80 and replaces it.
        if (field != v.fallback || key.query(v.name, 1)) key.set(v.name, T::Binary, {field});
    }
}

}  // namespace tintwell
