/*
 * Checks the operations that edit a palette through its selection, the commands that change the
 * selection itself, and the text reports. Each operation works on a document built from literal
 * colours: the selection decides which entries take part and the channel mask which of their
 * values may change. Operations record an undo step before they write, and their guards return
 * before recording. That is why canUndo and changeCount can tell a refused call from one that ran
 * without visible effect. Some tests call the functions directly, others go through the numeric
 * command ids.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "generate/PaletteOperations.h"

namespace tintwell {
namespace {

// A document of the given colours with the listed entries selected.
std::unique_ptr<PaletteDocument> makeDocument(const std::vector<Rgb>& colors,
                                              std::initializer_list<int32_t> selected) {
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i)
        palette->setColor(static_cast<int32_t>(i), colors[i]);
    // Set on the palette before the document exists, so the starting selection is not an undo step
    // and canUndo begins as false.
    for (int32_t i : selected) palette->selected()[i] = 1;
    return std::make_unique<PaletteDocument>(std::move(palette), false, std::nullopt, 0);
}

std::vector<Rgb> greys(std::initializer_list<int> values) {
    std::vector<Rgb> colors;
    for (int v : values) colors.push_back({uint8_t(v), uint8_t(v), uint8_t(v)});
    return colors;
}

// Red alone is enough to identify an entry in palettes made by greys().
std::vector<uint8_t> reds(const PaletteDocument& d) {
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < d.size(); ++i) out.push_back(d.red(i));
    return out;
}

std::vector<bool> selection(const PaletteDocument& d) {
    std::vector<bool> out;
    for (int32_t i = 0; i < d.size(); ++i) out.push_back(d.isSelected(i));
    return out;
}

TEST(GradientTest, RampOverSelectedEntriesOnly) {
    struct Case {
        GradientKind kind;
        uint8_t middle;
    };
    for (const Case& c : {Case{GradientKind::Plain, 127}, Case{GradientKind::Bright, 180}}) {
        std::vector<Rgb> colors(10, Rgb{33, 44, 55});
        colors[0] = {0, 0, 0};
        colors[9] = {255, 255, 255};
        auto d = makeDocument(colors, {0, 5, 9});
        // The ramp counts selected entries, not indices. Entry 5 is the second of three, so Plain
        // gives half of 255, rounded down to 127; its index among ten entries does not matter.
        // Bright keeps both ends and lifts the middle to 180.
        gradient(*d, AllChannels, c.kind);
        EXPECT_EQ(d->color(5), (Rgb{c.middle, c.middle, c.middle}));
        EXPECT_EQ(d->color(0), (Rgb{0, 0, 0}));
        EXPECT_EQ(d->color(9), (Rgb{255, 255, 255}));
        for (int32_t i : {1, 2, 3, 4, 6, 7, 8}) EXPECT_EQ(d->color(i), (Rgb{33, 44, 55})) << i;
        EXPECT_EQ(d->changeCount(), 1);
    }
}

TEST(GradientTest, MaskedChannelsOnlyOverFiveEntries) {
    auto d = makeDocument({{0, 10, 200}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {100, 90, 0}},
                          {0, 1, 2, 3, 4});
    // The first and last selected entries supply the ends of the ramp. The old reds and blues
    // between them are overwritten, while the greens 1, 2 and 3 survive.
    gradient(*d, RedChannel | BlueChannel, GradientKind::Plain);
    // n = 4: red 0 -> 100 in steps of 25, blue 200 -> 0 in steps of 50, green untouched.
    EXPECT_EQ(d->color(1), (Rgb{25, 1, 150}));
    EXPECT_EQ(d->color(2), (Rgb{50, 2, 100}));
    EXPECT_EQ(d->color(3), (Rgb{75, 3, 50}));
}

TEST(GradientTest, GuardsAndDegenerateCases) {
    // One selected entry: nothing recorded.
    auto one = makeDocument(greys({0, 100, 255}), {1});
    gradient(*one, AllChannels, GradientKind::Plain);
    EXPECT_FALSE(one->canUndo());

    // Two selected entries, or mask 0: a step is recorded, no value changes.
    auto two = makeDocument(greys({0, 100, 255}), {0, 2});
    // Both selected entries are ends of the ramp, so there is nothing between them to fill in.
    gradient(*two, AllChannels, GradientKind::Bright);
    EXPECT_TRUE(two->canUndo());
    EXPECT_EQ(reds(*two), (std::vector<uint8_t>{0, 100, 255}));

    auto masked = makeDocument(greys({0, 100, 255}), {0, 1, 2});
    // Unlike reverse and the sorts, gradient has no guard for an empty mask and still records its
    // step.
    gradient(*masked, 0, GradientKind::Plain);
    EXPECT_TRUE(masked->canUndo());
    EXPECT_EQ(reds(*masked), (std::vector<uint8_t>{0, 100, 255}));
}

TEST(SwapChannelsTest, EachPairOnSelectedEntries) {
    struct Case {
        ChannelPair pair;
        Rgb result;
    };
    const Case cases[] = {
        {ChannelPair::RedGreen, {20, 10, 30}},
        {ChannelPair::GreenBlue, {10, 30, 20}},
        {ChannelPair::BlueRed, {30, 20, 10}},
    };
    for (const Case& c : cases) {
        // The second entry has the same colour but is not selected, so it shows that the swap
        // stays within the selection.
        auto d = makeDocument({{10, 20, 30}, {10, 20, 30}}, {0});
        swapChannels(*d, c.pair);
        EXPECT_EQ(d->color(0), c.result);
        EXPECT_EQ(d->color(1), (Rgb{10, 20, 30}));
    }
    // Recorded even when nothing is selected.
    auto none = makeDocument({{10, 20, 30}}, {});
    // The swap has no guard on the selection, so even an empty one leaves an undo step.
    swapChannels(*none, ChannelPair::RedGreen);
    EXPECT_TRUE(none->canUndo());
}

TEST(ReverseTest, MaskedChannelsRunBackwards) {
    auto d = makeDocument({{10, 1, 2}, {99, 99, 99}, {20, 3, 4}, {30, 5, 6}}, {0, 2, 3});
    // The selected positions are 0, 2 and 3, holding the reds 10, 20 and 30. These go back as 30,
    // 20 and 10, passing over entry 1, while the greens and blues do not move.
    reverseSelected(*d, RedChannel);
    EXPECT_EQ(d->color(0), (Rgb{30, 1, 2}));
    EXPECT_EQ(d->color(1), (Rgb{99, 99, 99}));
    EXPECT_EQ(d->color(2), (Rgb{20, 3, 4}));
    EXPECT_EQ(d->color(3), (Rgb{10, 5, 6}));
}

TEST(SortTest, ByKeyMovingOnlyMaskedChannels) {
    // Keys (red): 30, 10, 20 -> order entry 1, 2, 0.
    auto d = makeDocument({{30, 1, 7}, {10, 2, 8}, {20, 3, 9}}, {0, 1, 2});
    // The key and the moved channels are separate arguments. Position 0 receives the green of
    // entry 1 (2), position 1 that of entry 2 (3) and position 2 that of entry 0 (1).
    sortSelected(*d, RedChannel, GreenChannel);
    // Greens follow the order of the reds; reds and blues stay.
    EXPECT_EQ(d->color(0), (Rgb{30, 2, 7}));
    EXPECT_EQ(d->color(1), (Rgb{10, 3, 8}));
    EXPECT_EQ(d->color(2), (Rgb{20, 1, 9}));

    auto all = makeDocument({{30, 1, 7}, {10, 2, 8}, {20, 3, 9}}, {0, 1, 2});
    sortSelected(*all, AllChannels, AllChannels);  // by intensity: 38, 20, 32
    EXPECT_EQ(all->color(0), (Rgb{10, 2, 8}));
    EXPECT_EQ(all->color(1), (Rgb{20, 3, 9}));
    EXPECT_EQ(all->color(2), (Rgb{30, 1, 7}));
}

TEST(SortTest, EqualKeysKeepTheirOrder) {
    // Green marks the original place of each entry, so the three with red 5 can be told apart:
    // they must come out as 1, 2, 3 behind the smaller key.
    auto d = makeDocument({{5, 1, 0}, {5, 2, 0}, {5, 3, 0}, {1, 4, 0}}, {0, 1, 2, 3});
    sortSelected(*d, RedChannel, AllChannels);
    EXPECT_EQ(d->color(0), (Rgb{1, 4, 0}));
    EXPECT_EQ(d->color(1), (Rgb{5, 1, 0}));
    EXPECT_EQ(d->color(2), (Rgb{5, 2, 0}));
    EXPECT_EQ(d->color(3), (Rgb{5, 3, 0}));
}

TEST(SortByDeviationTest, ClosestToTheMeanFirst) {
    auto d = makeDocument({{0, 7, 7}, {100, 8, 8}, {200, 9, 9}}, {0, 1, 2});
    // The mean red is 100. Entries 0 and 2 are equally far from it, and the later one comes first,
    // hence 200 before 0.
    sortByDeviation(*d, RedChannel);
    EXPECT_EQ(reds(*d), (std::vector<uint8_t>{100, 200, 0}));
    EXPECT_EQ(d->color(0), (Rgb{100, 7, 7}));  // only red moved

    // Mean (50, 50): deviations 2500, 2500, 0, 2500, 2500 -> the mean first, then the equally
    // far entries in reverse index order.
    auto ties = makeDocument({{0, 50, 0}, {100, 50, 0}, {50, 50, 0}, {50, 0, 0}, {50, 100, 0}},
                             {0, 1, 2, 3, 4});
    // The deviation adds the squared distances of both masked channels. Ties run backwards here,
    // unlike in sortSelected, which keeps them in their order.
    sortByDeviation(*ties, RedChannel | GreenChannel);
    EXPECT_EQ(ties->color(0), (Rgb{50, 50, 0}));
    EXPECT_EQ(ties->color(1), (Rgb{50, 100, 0}));
    EXPECT_EQ(ties->color(2), (Rgb{50, 0, 0}));
    EXPECT_EQ(ties->color(3), (Rgb{100, 50, 0}));
    EXPECT_EQ(ties->color(4), (Rgb{0, 50, 0}));
}

TEST(SortByDeviationTest, KeepsEveryValueOfAShuffledRamp) {
    auto d = makeDocument(greys({90, 10, 70, 30, 50, 60, 20, 80, 40}), {0, 1, 2, 3, 4, 5, 6, 7, 8});
    sortByDeviation(*d, RedChannel);
    auto result = reds(*d);
    // The mean is 450 / 9 = 50, an entry of its own, so it must come first. The other values form
    // equally distant pairs such as 40 and 60; they are only checked for completeness, by sorting
    // a copy.
    EXPECT_EQ(result[0], 50);
    std::sort(result.begin(), result.end());
    EXPECT_EQ(result, (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

TEST(FillTest, PopupColourIntoMaskedChannels) {
    auto d = makeDocument({{1, 2, 3}, {9, 9, 9}, {4, 5, 6}}, {0, 2});
    // Red and blue of entries 0 and 2 take the 9 of entry 1, and their greens 2 and 5 stay.
    fillSelected(*d, RedChannel | BlueChannel, 1);  // the popup entry need not be selected
    EXPECT_EQ(d->color(0), (Rgb{9, 2, 9}));
    EXPECT_EQ(d->color(1), (Rgb{9, 9, 9}));
    EXPECT_EQ(d->color(2), (Rgb{9, 5, 9}));

    auto masked = makeDocument({{1, 2, 3}, {9, 9, 9}}, {0});
    fillSelected(*masked, 0, 1);  // no mask guard: recorded, nothing changes
    EXPECT_TRUE(masked->canUndo());
    EXPECT_EQ(masked->color(0), (Rgb{1, 2, 3}));
}

TEST(OperationGuardsTest, RecordNothing) {
    using Op = std::function<void(PaletteDocument&)>;
    struct Case {
        const char* name;
        std::initializer_list<int32_t> selected;
        Op op;
    };
    // Each row meets a condition that must stop the operation before it records. The popup index
    // is tried below the palette (-1), just past its two entries (2) and at the largest 32-bit
    // value, where a check that added to the index would overflow.
    const Case cases[] = {
        {"fill, nothing selected", {}, [](PaletteDocument& d) { fillSelected(d, AllChannels, 0); }},
        {"fill, popup outside",
         {0, 1},
         [](PaletteDocument& d) { fillSelected(d, AllChannels, 2147483647); }},
        {"reverse, mask 0", {0, 1}, [](PaletteDocument& d) { reverseSelected(d, 0); }},
        {"reverse, one selected", {1}, [](PaletteDocument& d) { reverseSelected(d, AllChannels); }},
        {"sort, mask 0", {0, 1}, [](PaletteDocument& d) { sortSelected(d, RedChannel, 0); }},
        {"sort, one selected",
         {0},
         [](PaletteDocument& d) { sortSelected(d, RedChannel, AllChannels); }},
        {"deviation, mask 0", {0, 1}, [](PaletteDocument& d) { sortByDeviation(d, 0); }},
        {"deviation, none selected",
         {},
         [](PaletteDocument& d) { sortByDeviation(d, AllChannels); }},
        {"gradient, none selected",
         {},
         [](PaletteDocument& d) { gradient(d, AllChannels, GradientKind::Plain); }},
        {"matches, popup outside", {}, [](PaletteDocument& d) { selectMatches(d, -1); }},
        {"brighter, popup outside", {}, [](PaletteDocument& d) { selectBrighter(d, 2); }},
    };
    for (const Case& c : cases) {
        auto d = makeDocument({{10, 20, 30}, {40, 50, 60}}, c.selected);
        // A copy, not a reference, so it still holds the old state after the operation has run.
        const Palette before = d->palette();
        c.op(*d);
        EXPECT_FALSE(d->canUndo()) << c.name;
        EXPECT_EQ(d->changeCount(), 0) << c.name;
        EXPECT_EQ(d->palette(), before) << c.name;
    }
}

TEST(OperationUndoTest, EachCommandIsOneStepThatUndoRestores) {
    // Runs the whole range of ids on one palette. Entries 1 and 2 are equal, so there is a
    // duplicate to find, and the popup entry 1 is left out of the selection.
    for (int id = 33; id <= 50; ++id) {
        auto d = makeDocument({{200, 0, 10}, {10, 20, 30}, {10, 20, 30}, {90, 80, 70}, {0, 0, 0}},
                              {0, 1, 3, 4});
        const Palette before = d->palette();
        ASSERT_TRUE(runPaletteCommand(*d, id, AllChannels, 1)) << id;
        EXPECT_EQ(d->changeCount(), 1) << id;
        d->undo();
        EXPECT_EQ(d->palette(), before) << id;
        // A second undo must not be possible: a command that recorded twice would fail here.
        EXPECT_FALSE(d->canUndo()) << id;
    }
    auto d = makeDocument(greys({1, 2, 3}), {0, 2});
    // This id lies outside the range above and is checked by its effect: the selected entries 0
    // and 2 take the value 2 of the popup entry 1.
    ASSERT_TRUE(runPaletteCommand(*d, 71, AllChannels, 1));
    EXPECT_EQ(reds(*d), (std::vector<uint8_t>{2, 2, 2}));
    d->undo();
    EXPECT_EQ(reds(*d), (std::vector<uint8_t>{1, 2, 3}));

    EXPECT_FALSE(runPaletteCommand(*d, 51, AllChannels, 0));
    // 27 is known to paletteReport, which only returns text; as an editing command it is refused,
    // like the unhandled 51.
    EXPECT_FALSE(runPaletteCommand(*d, 27, AllChannels, 0));
}

TEST(OperationLockTest, LockedDocumentRecordsButDoesNotChange) {
    auto d = makeDocument(greys({0, 50, 255}), {0, 1, 2});
    d->lock();
    // Unlocked, this would turn the middle value 50 into 127. The lock stops the write but not the
    // undo record made before it.
    gradient(*d, AllChannels, GradientKind::Plain);
    EXPECT_TRUE(d->canUndo());
    EXPECT_EQ(reds(*d), (std::vector<uint8_t>{0, 50, 255}));
}

TEST(SelectionCommandsTest, WhichEntriesEndUpSelected) {
    // Brightness sums: 30, 90, 30, 0, 765.
    const std::vector<Rgb> colors = {
        {10, 10, 10}, {30, 30, 30}, {10, 10, 10}, {0, 0, 0}, {255, 255, 255}};
    using Op = std::function<void(PaletteDocument&)>;
    struct Case {
        const char* name;
        Op op;
        std::vector<bool> result;
    };
    // Comparisons are strict: entry 2 has the same sum as entry 0 and is neither brighter nor
    // darker. Apart from invert, the results do not build on the old selection, so entry 3 is
    // dropped by "matches". Asking for brighter than the brightest clears the selection and is
    // still recorded. "Redundant" picks the repeat at entry 2, not its first occurrence at entry
    // 0.
    const Case cases[] = {
        {"matches", [](PaletteDocument& d) { selectMatches(d, 2); }, {1, 0, 1, 0, 0}},
        {"brighter", [](PaletteDocument& d) { selectBrighter(d, 0); }, {0, 1, 0, 0, 1}},
        {"brighter than brightest",
         [](PaletteDocument& d) { selectBrighter(d, 4); },
         {0, 0, 0, 0, 0}},
        {"darker", [](PaletteDocument& d) { selectDarker(d, 0); }, {0, 0, 0, 1, 0}},
        {"redundant", [](PaletteDocument& d) { selectRedundant(d); }, {0, 0, 1, 0, 0}},
        {"all", [](PaletteDocument& d) { selectAll(d); }, {1, 1, 1, 1, 1}},
        {"none", [](PaletteDocument& d) { selectNone(d); }, {0, 0, 0, 0, 0}},
        {"invert", [](PaletteDocument& d) { invertSelection(d); }, {0, 1, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        // Starts with entries 0 and 3 selected, so that a command which merely added to the
        // selection would be noticed.
        auto d = makeDocument(colors, {0, 3});
        c.op(*d);
        EXPECT_EQ(selection(*d), c.result) << c.name;
        EXPECT_TRUE(d->canUndo()) << c.name;
        d->undo();
        EXPECT_EQ(selection(*d), (std::vector<bool>{1, 0, 0, 1, 0})) << c.name;
    }
}

TEST(SelectionCommandsTest, RedundantOnIdenticalEntries) {
    // With 256 equal entries the first counts as the original and the 255 behind it as repeats.
    auto d = makeDocument(std::vector<Rgb>(256, Rgb{7, 7, 7}), {});
    selectRedundant(*d);
    EXPECT_FALSE(d->isSelected(0));
    EXPECT_EQ(d->selectedCount(), 255);
}

TEST(ReportTest, CountTexts) {
    struct Case {
        std::vector<Rgb> colors;
        std::initializer_list<int32_t> selected;
        const char* text;
    };
    // The line about the selection appears only when something is selected, and a count of 1
    // switches to the singular. In the last row three entries hold two colours, and both selected
    // ones share the same colour.
    const Case cases[] = {
        {{{1, 1, 1}, {1, 1, 1}}, {}, "1 different entry found in the palette."},
        {{{1, 1, 1}, {2, 2, 2}},
         {0, 1},
         "2 different entries found in the palette.\n2 different entries found in the selection."},
        {{{1, 1, 1}, {2, 2, 2}, {1, 1, 1}},
         {0, 2},
         "2 different entries found in the palette.\n1 different entry found in the selection."},
    };
    for (const Case& c : cases) {
        auto d = makeDocument(c.colors, c.selected);
        EXPECT_EQ(countColors(*d), c.text);
        // Command id 27 must lead to the same text as the direct call.
        EXPECT_EQ(paletteReport(*d, 27), c.text);
    }
}

TEST(ReportTest, AverageOverAllEntries) {
    // Averages are rounded down: 255 / 2 = 127.5 is shown as 127.
    auto d = makeDocument({{0, 0, 0}, {255, 255, 255}}, {});
    EXPECT_EQ(averageColor(*d), "Average red: 127\nAverage green: 127\nAverage blue: 127");
    auto mixed = makeDocument({{10, 0, 3}, {20, 0, 3}, {31, 1, 4}}, {0});
    // The average covers the whole palette although only entry 0 is selected: red is 61 / 3, shown
    // as 20, green 1 / 3, shown as 0, and blue 10 / 3, shown as 3.
    EXPECT_EQ(paletteReport(*mixed, 28), "Average red: 20\nAverage green: 0\nAverage blue: 3");
    // An id without a report gives an empty optional, not an empty text.
    EXPECT_FALSE(paletteReport(*mixed, 29).has_value());
}

}  // namespace
}  // namespace tintwell
