/*
 * Checks the palette's smallest size, copying into another size and the placing of the Windows
 * colours. A palette has at least one entry, resizing returns a separate object and leaves its
 * source alone, and placing the Windows colours changes colours but not selection flags.
 */
#include <gtest/gtest.h>

#include "model/Palette.h"

namespace tintwell {
namespace {

TEST(PaletteTest, AtLeastOneEntryOfTheGivenColour) {
    for (int32_t requested : {0, -5, 1}) {
        Palette p(requested, 10, 20, 30);
        ASSERT_EQ(p.size(), 1) << requested;
        EXPECT_EQ(p.color(0), (Rgb{10, 20, 30}));
        EXPECT_FALSE(p.isSelected(0));
    }
}

TEST(PaletteTest, ResizedKeepsLeadingEntriesAndFillsTheTail) {
    Palette p(3);
    // Entry i is (i + 1, i + 2, i + 3), so a kept entry cannot be mistaken for the default or the
    // fill colour.
    for (int i = 0; i < 3; ++i) p.setColor(i, {uint8_t(i + 1), uint8_t(i + 2), uint8_t(i + 3)});
    p.selected()[1] = 1;

    auto larger = p.resized(5, {9, 8, 7});
    ASSERT_EQ(larger->size(), 5);
    EXPECT_EQ(larger->color(2), (Rgb{3, 4, 5}));
    EXPECT_TRUE(larger->isSelected(1));
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(larger->color(i), (Rgb{9, 8, 7}));
        EXPECT_FALSE(larger->isSelected(i));
    }

    auto smaller = p.resized(2, {});
    ASSERT_EQ(smaller->size(), 2);
    EXPECT_EQ(smaller->color(1), (Rgb{2, 3, 4}));

    // A size of 0 is raised to 1, so the first entry survives instead of being replaced by the
    // fill.
    auto one = p.resized(0, {});
    ASSERT_EQ(one->size(), 1);
    EXPECT_EQ(one->color(0), (Rgb{1, 2, 3}));
    EXPECT_EQ(p.size(), 3);  // the receiver is unchanged
}

TEST(PaletteTest, WindowsColorsOnSixteenEntriesGiveTheClassicSixteen) {
    // Ten colours at each end would need 20 entries. With 16 all are overwritten, and none keeps
    // the (1, 1, 1) it starts with.
    Palette p(16, 1, 1, 1);
    placeWindowsColors(p);
    const Rgb expected[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                              {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                              {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                              {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p.color(i), expected[i]) << "entry " << i;
}

TEST(PaletteTest, WindowsColorsOn256EntriesLeaveTheMiddleAlone) {
    Palette p(256, 1, 2, 3);
    p.selected()[0] = 1;
    placeWindowsColors(p);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p.color(i), WindowsColors::first[i]);
    // The last ten start at 256 - 10 = 246, so entries 10 to 245 keep their colour.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p.color(246 + i), WindowsColors::last[i]);
    for (int i = 10; i < 246; ++i) ASSERT_EQ(p.color(i), (Rgb{1, 2, 3})) << i;
    EXPECT_TRUE(p.isSelected(0));
}

}  // namespace
}  // namespace tintwell
