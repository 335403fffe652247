/*
 * Checks the built-in palettes through systemPalette, which turns an identifier into a palette
 * that the tests read back by size, colour and selection. The fixed palettes are held to sampled
 * entries, and an unknown identifier must give a usable palette rather than a failure. The
 * halftone palette has two alternative tests: on Windows the system's own palette is the
 * reference, elsewhere the layout is checked directly. The last tests cover the limits of
 * paletteFromColors and the document state and host output that installSystemPalette leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "generate/SystemPalettes.h"
#include "support/RecordingHost.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace tintwell {
namespace {

TEST(SystemPaletteTest, SizesAndNothingSelected) {
    const std::pair<int32_t, int32_t> sizes[] = {
        {CgaColdPalette, 4},   {CgaWarmPalette, 4},      {CgaMode5Palette, 4},
        {Cga4BitPalette, 16},  {EgaPalette, 64},         {VgaPalette, 256},
        {WebSafePalette, 256}, {Windows4BitPalette, 16}, {HalftonePalette, 256},
    };
    for (auto [id, size] : sizes) {
        auto p = systemPalette(id);
        // A wrong size ends the test here, so the loop below never asks about an entry past the
        // end of a shorter palette.
        ASSERT_EQ(p->size(), size) << id;
        for (int32_t i = 0; i < size; ++i) EXPECT_FALSE(p->isSelected(i));
    }
}

TEST(SystemPaletteTest, KnownEntries) {
    struct Case {
        int32_t id;
        int32_t entry;
        Rgb color;
    };
    // The samples pin how an index maps to a colour. EGA 20 is 16 + 4, a third of green plus two
    // thirds of red, hence {170, 85, 0}. In the web-safe cube red moves fastest: steps of 1, 6 and
    // 36 raise red, green and blue by 51, so 215 = 5 + 30 + 180 is white and 216 is the first
    // entry after the cube.
    const Case cases[] = {
        {CgaColdPalette, 1, {85, 255, 255}},
        {CgaWarmPalette, 3, {255, 255, 85}},
        {CgaMode5Palette, 2, {255, 85, 85}},
        {Cga4BitPalette, 6, {170, 85, 0}},
        {Cga4BitPalette, 9, {85, 85, 255}},
        {EgaPalette, 20, {170, 85, 0}},
        {EgaPalette, 56, {85, 85, 85}},
        {EgaPalette, 63, {255, 255, 255}},
        {EgaPalette, 1, {0, 0, 170}},
        {VgaPalette, 6, {170, 85, 0}},
        {VgaPalette, 17, {20, 20, 20}},
        {VgaPalette, 31, {255, 255, 255}},
        {VgaPalette, 32, {0, 0, 255}},
        {VgaPalette, 40, {255, 0, 0}},
        {VgaPalette, 44, {255, 255, 0}},
        {VgaPalette, 80, {182, 182, 255}},
        {VgaPalette, 247, {44, 48, 65}},
        {VgaPalette, 248, {0, 0, 0}},
        {VgaPalette, 255, {0, 0, 0}},
        {WebSafePalette, 1, {51, 0, 0}},
        {WebSafePalette, 6, {0, 51, 0}},
        {WebSafePalette, 36, {0, 0, 51}},
        {WebSafePalette, 215, {255, 255, 255}},
        {WebSafePalette, 216, {0, 0, 0}},
        {Windows4BitPalette, 7, {192, 192, 192}},
        {Windows4BitPalette, 8, {128, 128, 128}},
        {Windows4BitPalette, 9, {255, 0, 0}},
        {Windows4BitPalette, 15, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemPalette(c.id)->color(c.entry), c.color)
            << "palette " << c.id << " entry " << c.entry;
    }
}

TEST(SystemPaletteTest, UnknownIdentifierGivesTheWindowsSixteen) {
    for (int32_t id : {0, 1, 11, -4}) {
        // Dereferencing both sides compares the palettes' contents, not which object was returned.
        EXPECT_EQ(*systemPalette(id), *systemPalette(Windows4BitPalette)) << id;
    }
}

#if defined(_WIN32)
// On Windows the command copies the graphics system's own halftone palette, entry for entry.
TEST(SystemPaletteTest, HalftoneIsThePlatformsPalette) {
    HPALETTE halftone = CreateHalftonePalette(nullptr);
    ASSERT_NE(halftone, nullptr);
    PALETTEENTRY entries[1024];
    const UINT count = GetPaletteEntries(halftone, 0, 1024, entries);
    // The colours are already in the local array, so the handle can go before an assertion below
    // returns early.
    DeleteObject(halftone);
    ASSERT_GT(count, 0u);
    auto p = systemPalette(HalftonePalette);
    ASSERT_EQ(p->size(), static_cast<int32_t>(count));
    for (UINT i = 0; i < count; ++i) {
        EXPECT_EQ(p->color(static_cast<int32_t>(i)),
                  (Rgb{entries[i].peRed, entries[i].peGreen, entries[i].peBlue}))
            << i;
    }
}
#else
TEST(SystemPaletteTest, HalftoneHasTheWindowsColoursAtTheEndsAndNoRepeats) {
    auto p = systemPalette(HalftonePalette);
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(p->color(i), WindowsColors::first[i]);
        EXPECT_EQ(p->color(246 + i), WindowsColors::last[i]);
    }
    // The cube and the greys between do not repeat each other.
    std::set<std::tuple<int, int, int> > middle;
    // Entries 10 to 245 are 216 cube colours, ending at 10 + 215 = 225, then 20 greys from 226. A
    // failed insert means a repeat.
    for (int32_t i = 10; i < 246; ++i) {
        const Rgb c = p->color(i);
        EXPECT_TRUE(middle.insert({c.red, c.green, c.blue}).second) << i;
    }
    EXPECT_EQ(p->color(10), (Rgb{0, 0, 0}));
    EXPECT_EQ(p->color(225), (Rgb{255, 255, 255}));
    EXPECT_EQ(p->color(226), (Rgb{12, 12, 12}));
}
#endif

TEST(SystemPaletteTest, CopyingColoursKeepsBetweenOneAnd1024Entries) {
    // An empty list still yields one entry, equal to a fresh one-entry palette.
    EXPECT_EQ(*paletteFromColors({}), Palette(1));
    auto many = paletteFromColors(std::vector<Rgb>(1500, Rgb{1, 2, 3}));
    EXPECT_EQ(many->size(), 1024);
    EXPECT_EQ(many->color(1023), (Rgb{1, 2, 3}));
}

TEST(SystemPaletteCommandTest, InstallsAnUnmodifiedUntitledDocument) {
    testing::RecordingHost host;
    Workspace ws;
    // The host is set before installing because the title and status text checked below arrive
    // through it.
    ws.host = &host;
    installSystemPalette(ws, EgaPalette);
    ASSERT_NE(ws.document, nullptr);
    EXPECT_EQ(ws.document->size(), 64);
    EXPECT_FALSE(ws.document->isModified());
    EXPECT_EQ(ws.document->saveFormat(), 0u);
    EXPECT_EQ(host.title, "Tintwell - Untitled");
    EXPECT_EQ(host.status[0], "64 entries");
}

}  // namespace
}  // namespace tintwell
