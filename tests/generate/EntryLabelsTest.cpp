// Names and groups follow their entries through every command that moves or copies entries,
// and through undo and redo.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "generate/PaletteOperations.h"
#include "model/CommandIds.h"

namespace tintwell {
namespace {

// Entry i is grey `values[i]` named "n<value>"; entries 0 and 1 are in group "warm".
std::unique_ptr<PaletteDocument> namedGreys(const std::vector<int>& values) {
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        const auto v = static_cast<uint8_t>(values[i]);
        const auto at = static_cast<int32_t>(i);
        palette->setColor(at, {v, v, v});
        palette->setLabel(at, {"n" + std::to_string(values[i]), i < 2 ? "warm" : "", i < 2});
        palette->selected()[i] = 1;
    }
    palette->info() = {"Greys", 4};
    return std::make_unique<PaletteDocument>(std::move(palette), false, std::nullopt, 0);
}

// Whether every entry still carries the name made from its colour (and entries that were in
// the group still carry it).
void expectNamesFollowColours(const PaletteDocument& d, const std::string& what) {
    for (int32_t i = 0; i < d.size(); ++i)
        EXPECT_EQ(d.name(i), "n" + std::to_string(d.red(i))) << what << " entry " << i;
}

std::vector<std::string> names(const PaletteDocument& d) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < d.size(); ++i) out.push_back(d.name(i));
    return out;
}

TEST(EntryLabelsTest, NamesMoveWithWholeEntriesThroughEveryRearrangingCommand) {
    // Distinct values; the deviation sort also sees two entries at the mean (100).
    const std::vector<int> values = {200, 100, 30, 100, 170, 0};
    const struct {
        int command;
        const char* what;
    } cases[] = {
        {CommandId::Reverse, "reverse"},
        {CommandId::SortByIntensity, "sort by intensity"},
        {CommandId::SortByRed, "sort by red"},
        {CommandId::SortByDeviation, "sort by deviation"},
        {CommandId::SortByLightness, "sort by lightness"},
        {CommandId::SortBySimilarity, "sort by similarity"},
    };
    for (const auto& c : cases) {
        auto d = namedGreys(values);
        const std::vector<std::string> before = names(*d);
        ASSERT_TRUE(runPaletteCommand(*d, c.command, AllChannels, 0));
        expectNamesFollowColours(*d, c.what);
        // The "warm" group went with its two entries.
        int grouped = 0;
        for (int32_t i = 0; i < d->size(); ++i) {
            if (d->label(i).grouped) {
                ++grouped;
                EXPECT_TRUE(d->red(i) == 200 || d->red(i) == 100) << c.what;
            }
        }
        EXPECT_EQ(grouped, 2) << c.what;

        d->undo();
        EXPECT_EQ(names(*d), before) << c.what << " undone";
        expectNamesFollowColours(*d, std::string(c.what) + " undone");
        d->redo();
        expectNamesFollowColours(*d, std::string(c.what) + " redone");
        EXPECT_EQ(d->palette().info(), (PaletteInfo{"Greys", 4})) << c.what;
    }
}

TEST(EntryLabelsTest, ColourOnlyCommandsLeaveNamesInPlace) {
    // A partial mask moves channel values, not entries; a colour edit, a channel swap, a
    // gradient and a fill change colours of entries that keep their names.
    const std::vector<std::function<void(PaletteDocument&)>> edits = {
        [](PaletteDocument& d) { sortSelected(d, RedChannel, RedChannel | GreenChannel); },
        [](PaletteDocument& d) { reverseSelected(d, BlueChannel); },
        [](PaletteDocument& d) { swapChannels(d, ChannelPair::RedGreen); },
        [](PaletteDocument& d) { gradient(d, AllChannels, GradientKind::Plain); },
        [](PaletteDocument& d) { fillSelected(d, AllChannels, 2); },
        [](PaletteDocument& d) {
            d.recordColor(1);
            d.setColor(1, 1, 2, 3);
        },
    };
    for (size_t k = 0; k < edits.size(); ++k) {
        auto d = namedGreys({200, 100, 30, 170});
        const std::vector<std::string> before = names(*d);
        edits[k](*d);
        EXPECT_EQ(names(*d), before) << "edit " << k;
    }
}

TEST(EntryLabelsTest, ResizeKeepsNamesOfKeptEntriesAndUndoBringsBackTheDropped) {
    auto d = namedGreys({10, 20, 30, 40});
    d->resize(2, {});
    EXPECT_EQ(names(*d), (std::vector<std::string>{"n10", "n20"}));
    d->resize(3, {});
    EXPECT_EQ(d->name(2), "");
    EXPECT_EQ(d->palette().info().name, "Greys");
    d->undo();
    d->undo();
    EXPECT_EQ(names(*d), (std::vector<std::string>{"n10", "n20", "n30", "n40"}));
}

TEST(EntryLabelsTest, RenameIsOneUndoStepAndRespectsTheLock) {
    auto d =
        std::make_unique<PaletteDocument>(std::make_unique<Palette>(3), false, std::nullopt, 0);
    EXPECT_FALSE(d->palette().hasLabels());
    d->recordLabel(1);
    d->setName(1, "Sky");
    EXPECT_EQ(d->name(1), "Sky");
    EXPECT_TRUE(d->isModified());
    d->undo();
    EXPECT_EQ(d->name(1), "");
    EXPECT_FALSE(d->isModified());
    d->redo();
    EXPECT_EQ(d->name(1), "Sky");

    // A colour record made before any name existed restores the unnamed state as well.
    d->recordColors();
    d->setName(0, "Sea");
    d->undo();
    EXPECT_EQ(d->name(0), "");
    EXPECT_EQ(d->name(1), "Sky");

    d->lock();
    d->setName(2, "Ignored");
    d->unlock();
    EXPECT_EQ(d->name(2), "");
    d->recordLabel(7);  // outside the palette: nothing recorded
    EXPECT_EQ(d->changeCount(), 1);
}

TEST(EntryLabelsTest, LabelTextShowsNameAndColourOnlyForNamedEntries) {
    Palette p(2, 0x1E, 0x90, 0xFF);
    p.setName(1, "Dodger blue");
    EXPECT_EQ(entryLabelText(p, 0), "");
    EXPECT_EQ(entryLabelText(p, 1), "Dodger blue (#1E90FF)");
    EXPECT_EQ(entryLabelText(p, 2), "");
    EXPECT_EQ(entryLabelText(p, -1), "");
}

}  // namespace
}  // namespace tintwell
