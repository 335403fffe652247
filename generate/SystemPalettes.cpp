#include "generate/SystemPalettes.h"

#include <algorithm>
#include <array>
#include <optional>

#include "generate/NewPalette.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tintwell {

namespace {

std::unique_ptr<Palette> fromTable(const Rgb* colors, int32_t count) {
    auto palette = std::make_unique<Palette>(count);
    for (int32_t i = 0; i < count; ++i) palette->setColor(i, colors[i]);
    return palette;
}

constexpr std::array<Rgb, 4> CgaCold = {
    {{0, 0, 0}, {85, 255, 255}, {255, 85, 255}, {255, 255, 255}}};
constexpr std::array<Rgb, 4> CgaWarm = {{{0, 0, 0}, {85, 255, 85}, {255, 85, 85}, {255, 255, 85}}};
constexpr std::array<Rgb, 4> CgaMode5 = {
    {{0, 0, 0}, {85, 255, 255}, {255, 85, 85}, {255, 255, 255}}};

constexpr std::array<Rgb, 16> Cga16 = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

std::unique_ptr<Palette> egaPalette() {
    // Each index bit switches on one gun at one intensity: bits 1, 2, 4 add 170 to blue,
    // green, red; bits 8, 16, 32 add 85.
    auto palette = std::make_unique<Palette>(64);
    for (int32_t i = 0; i < 64; ++i) {
        const auto gun = [i](int high, int low) {
            return static_cast<uint8_t>(((i & high) ? 170 : 0) + ((i & low) ? 85 : 0));
        };
        palette->setColor(i, {gun(4, 32), gun(2, 16), gun(1, 8)});
    }
    return palette;
}

// The VGA BIOS keeps its palette in the DAC's 6-bit form.
uint8_t widenSixBits(int v) {
    return static_cast<uint8_t>(v * 4 + v / 16);
}

struct VgaRing {
    int high, low, m1, m2, m3;
};

// The nine rings of the default VGA palette: hue circles at three intensities (high value)
// and three saturations each (low value).
constexpr std::array<VgaRing, 9> VgaRings = {{
    {63, 0, 16, 31, 47},
    {63, 31, 39, 47, 55},
    {63, 45, 49, 54, 58},
    {28, 0, 7, 14, 21},
    {28, 14, 17, 21, 24},
    {28, 20, 22, 24, 26},
    {16, 0, 4, 8, 12},
    {16, 8, 10, 12, 14},
    {16, 11, 12, 13, 15},
}};

// One step around a ring, as indices into {low, m1, m2, m3, high} for red, green, blue:
// from blue through magenta, red, yellow, green and cyan back towards blue.
constexpr std::array<std::array<uint8_t, 3>, 24> RingSteps = {{
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
}};

constexpr std::array<int, 16> VgaGreys = {0,  5,  8,  11, 14, 17, 20, 24,
                                          28, 32, 36, 40, 45, 50, 56, 63};

std::unique_ptr<Palette> vgaPalette() {
    auto palette = std::make_unique<Palette>(256);  // entries 248..255 stay black
    // The first sixteen are the CGA colours; their 8-bit values 0, 85, 170, 255 are the
    // 6-bit 0, 21, 42, 63 widened, so quartering gives the table's own values back.
    for (int32_t i = 0; i < 16; ++i) {
        const Rgb c = Cga16[i];
        palette->setColor(
            i, {widenSixBits(c.red / 4), widenSixBits(c.green / 4), widenSixBits(c.blue / 4)});
    }
    for (int32_t i = 0; i < 16; ++i) {
        const uint8_t v = widenSixBits(VgaGreys[i]);
        palette->setColor(16 + i, {v, v, v});
    }
    int32_t entry = 32;
    for (const VgaRing& ring : VgaRings) {
        const int values[5] = {ring.low, ring.m1, ring.m2, ring.m3, ring.high};
        for (const auto& step : RingSteps) {
            palette->setColor(entry++,
                              {widenSixBits(values[step[0]]), widenSixBits(values[step[1]]),
                               widenSixBits(values[step[2]])});
        }
    }
    return palette;
}

std::unique_ptr<Palette> webSafePalette() {
    auto palette = std::make_unique<Palette>(256);  // entries 216..255 stay black
    for (int32_t i = 0; i < 216; ++i) {
        palette->setColor(
            i, {static_cast<uint8_t>((i % 6) * 51), static_cast<uint8_t>((i / 6 % 6) * 51),
                static_cast<uint8_t>((i / 36) * 51)});
    }
    return palette;
}

std::unique_ptr<Palette> windows4BitPalette() {
    auto palette = std::make_unique<Palette>(16);
    placeWindowsColors(*palette);
    return palette;
}

}  // namespace

std::vector<Rgb> halftoneColors() {
    // Entries 0..9 and 246..255 are the Windows colours, so that a halftone palette realised
    // on a display keeps the system colours where the system expects them. Between them:
    //   10..225  a 6 x 6 x 6 cube of the levels 0, 51, ..., 255, red varying fastest;
    //   226..245 twenty greys 255 k / 21 for k = 1..20, which fall between the cube's six
    //            greys and none of which repeats one of them.
    Palette palette(256);
    for (int32_t k = 0; k < 216; ++k) {
        palette.setColor(
            10 + k, {static_cast<uint8_t>((k % 6) * 51), static_cast<uint8_t>((k / 6 % 6) * 51),
                     static_cast<uint8_t>((k / 36) * 51)});
    }
    for (int32_t k = 1; k <= 20; ++k) {
        const auto v = static_cast<uint8_t>(255 * k / 21);
        palette.setColor(225 + k, {v, v, v});
    }
    placeWindowsColors(palette);
    std::vector<Rgb> colors;
    colors.reserve(256);
    for (int32_t i = 0; i < palette.size(); ++i) colors.push_back(palette.color(i));
    return colors;
}

std::vector<Rgb> systemHalftoneColors() {
#if defined(_WIN32)
    // Without a device context: the palette for the screen. Up to 1024 entries are read; the
    // entries' flags mean nothing to a palette file.
    std::vector<Rgb> colors;
    HPALETTE halftone = CreateHalftonePalette(nullptr);
    if (!halftone) return colors;
    std::vector<PALETTEENTRY> entries(MaxPaletteSize);
    const UINT count = GetPaletteEntries(halftone, 0, MaxPaletteSize, entries.data());
    DeleteObject(halftone);
    colors.reserve(count);
    for (UINT i = 0; i < count; ++i)
        colors.push_back({entries[i].peRed, entries[i].peGreen, entries[i].peBlue});
    return colors;
#else
    return halftoneColors();
#endif
}

std::unique_ptr<Palette> paletteFromColors(const std::vector<Rgb>& colors) {
    const auto count = static_cast<int32_t>(std::min<size_t>(colors.size(), MaxPaletteSize));
    auto palette = std::make_unique<Palette>(count);  // at least one entry, black
    for (int32_t i = 0; i < count; ++i) palette->setColor(i, colors[i]);
    return palette;
}

std::unique_ptr<Palette> systemPalette(int32_t id) {
    switch (id) {
        case CgaColdPalette:
            return fromTable(CgaCold.data(), 4);
        case CgaWarmPalette:
            return fromTable(CgaWarm.data(), 4);
        case CgaMode5Palette:
            return fromTable(CgaMode5.data(), 4);
        case Cga4BitPalette:
            return fromTable(Cga16.data(), 16);
        case EgaPalette:
            return egaPalette();
        case VgaPalette:
            return vgaPalette();
        case WebSafePalette:
            return webSafePalette();
        case HalftonePalette:
            return paletteFromColors(systemHalftoneColors());
        default:
            return windows4BitPalette();
    }
}

void installSystemPalette(Workspace& workspace, int32_t id) {
    replaceDocument(workspace, systemPalette(id), false, std::nullopt, 0);
}

}  // namespace tintwell
