/*
 * Checks how new palettes are generated, how the dialog's values are judged, and how the outcome
 * reaches the workspace. Stored settings become fields through initialFields, pressOk turns the
 * fields into a result or an error message and writes them back to the settings, and
 * installNewPalette or resizeDocument applies the result. The dialog rules are tested as plain
 * functions on values, with no window. A default-constructed result stands for a cancelled dialog
 * and leaves the document as it was. The recording host shows which title and how many palette
 * changes were reported.
 */
#include <gtest/gtest.h>

#include "generate/NewPalette.h"
#include "support/RecordingHost.h"

namespace tintwell {
namespace {

// Expected values are 255 * i / (size - 1) rounded down: with five entries, entry 1 is 63.75, so
// 63, and entry 3 is 191.25, so 191. A single entry has no such step and is black.
TEST(GreyscalePaletteTest, SpreadsEvenlyFromBlackToWhite) {
    struct Case {
        int32_t size;
        std::vector<uint8_t> values;
    };
    const Case cases[] = {
        {1, {0}},
        {2, {0, 255}},
        {3, {0, 127, 255}},
        {5, {0, 63, 127, 191, 255}},
    };
    for (const Case& c : cases) {
        auto p = greyscalePalette(c.size);
        ASSERT_EQ(p->size(), static_cast<int32_t>(c.values.size())) << c.size;
        for (int32_t i = 0; i < p->size(); ++i) {
            const uint8_t v = c.values[i];
            EXPECT_EQ(p->color(i), (Rgb{v, v, v})) << "size " << c.size << " entry " << i;
        }
    }
    // With 256 entries the step is exactly 1, so each entry equals its index.
    auto full = greyscalePalette(256);
    for (int32_t i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        EXPECT_EQ(full->color(i), (Rgb{v, v, v}));
    }
}

TEST(BlankPaletteTest, BlankColourWithOrWithoutWindowsColours) {
    const Rgb blank{1, 2, 3};
    auto plain = blankPalette(16, false, blank);
    ASSERT_EQ(plain->size(), 16);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(plain->color(i), blank);

    // The Windows colours take ten entries at each end, 0 to 9 and 246 to 255, which leaves 10 to
    // 245 for the blank colour.
    auto windows = blankPalette(256, true, blank);
    ASSERT_EQ(windows->size(), 256);
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(windows->color(i), WindowsColors::first[i]);
        EXPECT_EQ(windows->color(246 + i), WindowsColors::last[i]);
    }
    for (int32_t i = 10; i < 246; ++i) EXPECT_EQ(windows->color(i), blank) << i;
}

TEST(RgbPaletteTest, CubeWithRedFastestAndBlankTail) {
    const Rgb blank{9, 9, 9};
    // An entry's index is r + 6 * (g + 7 * b), so green steps at 6 and blue at 42. Six levels are
    // 51 apart; seven are 42.5 apart, and the first green step is rounded down to 42. The cube
    // fills 6 * 7 * 6 = 252 entries, and 252 to 255 stay blank.
    auto p = rgbPalette(256, 6, 7, 6, false, blank);
    ASSERT_EQ(p->size(), 256);
    struct Case {
        int32_t entry;
        Rgb color;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},   {1, {51, 0, 0}},        {5, {255, 0, 0}}, {6, {0, 42, 0}},
        {42, {0, 0, 51}}, {251, {255, 255, 255}}, {252, blank},     {255, blank},
    };
    for (const Case& c : cases) EXPECT_EQ(p->color(c.entry), c.color) << c.entry;
}

TEST(RgbPaletteTest, WindowsColoursShiftTheCubeByTen) {
    // 252 cube entries and 20 Windows colours fill 272 exactly. Cube entry k sits at 10 + k, so
    // the full red of entry 5 is at 15 and the final white of entry 251 is at 261, directly before
    // the second block of ten.
    auto p = rgbPalette(272, 6, 7, 6, true, {});
    ASSERT_EQ(p->size(), 272);
    EXPECT_EQ(p->color(9), WindowsColors::first[9]);
    EXPECT_EQ(p->color(10), (Rgb{0, 0, 0}));
    EXPECT_EQ(p->color(15), (Rgb{255, 0, 0}));
    EXPECT_EQ(p->color(261), (Rgb{255, 255, 255}));
    EXPECT_EQ(p->color(262), WindowsColors::last[0]);
    EXPECT_EQ(p->color(271), WindowsColors::last[9]);
}

TEST(RgbPaletteTest, ALevelOfOneKeepsThatChannelAtZero) {
    // 4 * 1 * 4 fills all 16 entries. Entry 15 has red and blue at their top level, while green
    // has a single level and no step to climb, so it stays 0.
    auto p = rgbPalette(16, 4, 1, 4, false, {7, 7, 7});
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(p->green()[i], 0) << i;
    EXPECT_EQ(p->color(15), (Rgb{255, 0, 255}));
}

TEST(RgbPaletteTest, CubeLargerThanThePaletteStaysInside) {
    // Direct callers are not held to the dialog's size check; nothing is written past the end.
    auto p = rgbPalette(8, 256, 256, 256, true, {});
    ASSERT_EQ(p->size(), 8);
    // Levels of 0 act like 1 here: the cube shrinks to one black entry and the blank colour
    // follows it.
    auto zeroLevels = rgbPalette(4, 0, 0, 0, false, {5, 5, 5});
    EXPECT_EQ(zeroLevels->color(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(zeroLevels->color(1), (Rgb{5, 5, 5}));
}

TEST(NewPaletteDialogTest, CaptionPerMode) {
    EXPECT_EQ(newPaletteCaption(NewPaletteMode::SizeOnly), "Palette size");
    EXPECT_EQ(newPaletteCaption(NewPaletteMode::WithWindowsColors), "New palette properties");
    EXPECT_EQ(newPaletteCaption(NewPaletteMode::WithLevels), "New palette properties");
}

// The minimum is the product of the levels, when the mode has them, plus 20 for the Windows
// colours: 6 * 7 * 6 + 20 = 272. It is flagged only when it exceeds the size, so a size of 20
// against a minimum of 20 is not.
TEST(NewPaletteDialogTest, MinimumShownNextToTheSize) {
    struct Case {
        NewPaletteMode mode;
        NewPaletteFields fields;
        int32_t minimum;
        bool red;
    };
    const Case cases[] = {
        {NewPaletteMode::WithWindowsColors, {16, true, 0, 0, 0}, 20, true},
        {NewPaletteMode::WithWindowsColors, {20, true, 0, 0, 0}, 20, false},
        {NewPaletteMode::WithWindowsColors, {16, false, 0, 0, 0}, 1, false},
        {NewPaletteMode::WithLevels, {256, false, 6, 7, 6}, 252, false},
        {NewPaletteMode::WithLevels, {256, true, 6, 7, 6}, 272, true},
        // A level stored as 0 counts as 0 here; an all-zero sum shows 1.
        {NewPaletteMode::WithLevels, {256, true, 0, 7, 6}, 20, false},
        {NewPaletteMode::WithLevels, {1, false, 0, 7, 6}, 1, false},
    };
    for (const Case& c : cases) {
        auto shown = minimumDisplay(c.mode, c.fields);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->minimum, c.minimum);
        EXPECT_EQ(shown->aboveSize, c.red) << c.minimum;
        EXPECT_EQ(shown->text, "(min. " + std::to_string(c.minimum) + ")");
    }
    // With only a size to choose there is no minimum to show, even though the fields carry levels
    // and the Windows tick.
    EXPECT_FALSE(minimumDisplay(NewPaletteMode::SizeOnly, {16, true, 6, 7, 6}).has_value());
}

TEST(NewPaletteDialogTest, OkAcceptsOrRefusesWithTheMessage) {
    struct Case {
        NewPaletteMode mode;
        NewPaletteFields fields;
        const char* error;  // null: accepted
        int32_t size;
        int32_t windows;
    };
    // The limits are inclusive: 20 entries are enough for the Windows colours and 272 for those
    // plus a 6 * 7 * 6 cube, while 251 is one short of the cube alone. The size-only mode ignores
    // the Windows tick and reports 0 for it.
    const Case cases[] = {
        {NewPaletteMode::WithWindowsColors, {16, true}, NotEnoughForWindowsColorsMessage, 0, 20},
        {NewPaletteMode::WithWindowsColors, {16, false}, nullptr, 16, 0},
        {NewPaletteMode::WithWindowsColors, {20, true}, nullptr, 20, 20},
        {NewPaletteMode::WithLevels, {256, true, 6, 7, 6}, NotEnoughForColorsMessage, 0, 20},
        {NewPaletteMode::WithLevels, {272, true, 6, 7, 6}, nullptr, 272, 20},
        {NewPaletteMode::WithLevels, {251, false, 6, 7, 6}, NotEnoughForColorsMessage, 0, 0},
        // The size is clamped into 1..1024 before anything is decided.
        {NewPaletteMode::SizeOnly, {0, true}, nullptr, 1, 0},
        {NewPaletteMode::SizeOnly, {5000}, nullptr, 1024, 0},
        {NewPaletteMode::WithLevels, {-3, false, 1, 1, 1}, nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        // Fresh settings for each row, because pressOk writes to them.
        Settings settings;
        const auto pressed = pressOk(c.mode, c.fields, settings);
        if (c.error) {
            ASSERT_FALSE(pressed.ok()) << c.fields.size;
            EXPECT_EQ(pressed.error(), c.error);
            // A refusal has no result to read, so the size and windows columns of that row are not
            // compared.
            continue;
        }
        ASSERT_TRUE(pressed.ok()) << pressed.error();
        EXPECT_EQ(pressed->size, c.size);
        EXPECT_EQ(pressed->windowsColors, c.windows);
    }
}

TEST(NewPaletteDialogTest, RefusedOkStillUpdatesTheSettings) {
    Settings settings;
    // Needs 256 * 1 * 3 = 768 entries plus 20, far more than 100, so it is refused. The settings
    // are written all the same.
    const auto refused = pressOk(NewPaletteMode::WithLevels, {100, true, 256, 0, 3}, settings);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(settings.paletteSize, 100);
    EXPECT_EQ(settings.windowsColors, 1);
    // 256 does not fit the byte and is stored as 0; a level below 1 is read as 1.
    EXPECT_EQ(settings.rgbLevels, (Rgb{0, 1, 3}));
    // The same levels where they fit: the result keeps 256 and reads 0 as 1.
    Settings roomy;
    // Without the Windows colours the 768 entries fit into 1024.
    const auto fits = pressOk(NewPaletteMode::WithLevels, {1024, false, 256, 0, 3}, roomy);
    ASSERT_TRUE(fits.ok()) << fits.error();
    EXPECT_EQ(fits->redLevels, 256);
    EXPECT_EQ(fits->greenLevels, 1);

    // The next run starts the red up-down at 0 and OK reads it as 1.
    NewPaletteFields next = initialFields(settings);
    EXPECT_EQ(next.redLevels, 0);
    EXPECT_EQ(next.size, 100);
    EXPECT_TRUE(next.windowsColors);
    // Red and green now both count as 1, so the cube needs only 3 entries and fits into the stored
    // size of 100. The cleared tick is stored as 0.
    next.windowsColors = false;
    const auto again = pressOk(NewPaletteMode::WithLevels, next, settings);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->redLevels, 1);
    EXPECT_EQ(settings.windowsColors, 0);
}

TEST(NewPaletteDialogTest, SizeOnlyModeLeavesWindowsAndLevelSettingsAlone) {
    Settings settings;
    settings.windowsColors = 1;
    settings.rgbLevels = {2, 3, 4};
    // A 9 * 9 * 9 cube would not fit into 64 entries, but this mode does not look at the levels,
    // so OK succeeds and only the size is stored.
    EXPECT_TRUE(pressOk(NewPaletteMode::SizeOnly, {64, false, 9, 9, 9}, settings).ok());
    EXPECT_EQ(settings.paletteSize, 64);
    EXPECT_EQ(settings.windowsColors, 1);
    EXPECT_EQ(settings.rgbLevels, (Rgb{2, 3, 4}));
}

TEST(NewPaletteDialogTest, InitialFieldsKeepTheStoredSizeInRange) {
    Settings settings;
    settings.paletteSize = -7;
    EXPECT_EQ(initialFields(settings).size, 1);
    settings.paletteSize = 300;
    EXPECT_EQ(initialFields(settings).size, 300);
}

TEST(NewPaletteCommandTest, InstallsAModifiedUntitledDocument) {
    testing::RecordingHost host;
    Workspace ws;
    ws.host = &host;
    ws.settings.blank = {4, 5, 6};
    // The default result makes the call return false before any document is created.
    EXPECT_FALSE(installNewPalette(ws, NewPaletteKind::Blank, NewPaletteResult{}));
    EXPECT_EQ(ws.document, nullptr);

    NewPaletteResult result;
    result.size = 32;
    ASSERT_TRUE(installNewPalette(ws, NewPaletteKind::Blank, result));
    ASSERT_NE(ws.document, nullptr);
    EXPECT_EQ(ws.document->size(), 32);
    EXPECT_EQ(ws.document->color(31), (Rgb{4, 5, 6}));
    // The new document counts as changed although there is nothing to undo, so it starts out
    // modified.
    EXPECT_EQ(ws.document->changeCount(), 1);
    EXPECT_EQ(ws.document->saveFormat(), 0u);
    EXPECT_FALSE(ws.document->canUndo());
    EXPECT_EQ(host.title, "Tintwell - Untitled");
    // One notice in total: the cancelled call above sent none.
    EXPECT_EQ(host.paletteChanges, 1);
}

TEST(ResizeCommandTest, OneUndoStepWithTheBlankTail) {
    testing::RecordingHost host;
    Workspace ws;
    ws.host = &host;
    replaceDocument(ws, greyscalePalette(4), false, std::nullopt, 0);
    ws.settings.blank = {1, 2, 3};
    // Read after the document is installed, so the check below counts only what the resize
    // reports.
    const int changesBefore = host.paletteChanges;

    EXPECT_FALSE(resizeDocument(ws, NewPaletteResult{}));  // cancelled
    EXPECT_FALSE(ws.document->canUndo());

    NewPaletteResult result;
    result.size = 6;
    ASSERT_TRUE(resizeDocument(ws, result));
    EXPECT_EQ(ws.document->size(), 6);
    // Entry 3 is the old last entry and keeps its white; the entries added behind it take the
    // blank colour from the settings.
    EXPECT_EQ(ws.document->color(3), (Rgb{255, 255, 255}));
    EXPECT_EQ(ws.document->color(5), (Rgb{1, 2, 3}));
    EXPECT_TRUE(ws.document->isModified());
    EXPECT_EQ(host.paletteChanges, changesBefore + 1);

    ws.document->undo();
    EXPECT_EQ(ws.document->size(), 4);
    // Undoing the only change brings back the unmodified state along with the old size.
    EXPECT_FALSE(ws.document->isModified());
}

}  // namespace
}  // namespace tintwell
