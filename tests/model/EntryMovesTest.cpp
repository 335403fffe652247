// Moving the selected entries: the orders against a plain list model of every selection of a
// small palette, and the moves on a document, with names, groups and selection, as one undo
// step.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "model/EntryMoves.h"

namespace tintwell {
namespace {

constexpr int32_t Size = 8;

std::vector<uint8_t> flagsOf(unsigned bits, int32_t n = Size) {
    std::vector<uint8_t> flags(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) flags[static_cast<size_t>(i)] = (bits >> i) & 1;
    return flags;
}

std::vector<int32_t> identity(size_t n) {
    std::vector<int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// The plain way to drop: take the selected entries out, then put them back where the gap now
// is, which is after the unselected entries that stood before it.
std::vector<int32_t> referenceDrop(const std::vector<uint8_t>& selected, int32_t gap) {
    std::vector<int32_t> rest;
    std::vector<int32_t> taken;
    int32_t before = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(selected.size()); ++i) {
        if (selected[static_cast<size_t>(i)]) {
            taken.push_back(i);
        } else {
            rest.push_back(i);
            if (i < gap) ++before;
        }
    }
    rest.insert(rest.begin() + before, taken.begin(), taken.end());
    return rest;
}

// The plain way to step: for each run of selected entries, the unselected entry on the side
// of the step is lifted out and put down on the run's other side.
std::vector<int32_t> referenceStep(const std::vector<uint8_t>& selected, MoveStep step) {
    const auto n = static_cast<int32_t>(selected.size());
    std::vector<int32_t> order = identity(selected.size());
    const auto on = [&](int32_t i) { return i >= 0 && i < n && selected[static_cast<size_t>(i)]; };
    for (int32_t a = 0; a < n; ++a) {
        if (!on(a) || on(a - 1)) continue;
        int32_t b = a;
        while (on(b + 1)) ++b;
        if (step == MoveStep::Left && a > 0) {
            const int32_t lifted = order[static_cast<size_t>(a - 1)];
            order.erase(order.begin() + (a - 1));
            order.insert(order.begin() + b, lifted);
        }
        if (step == MoveStep::Right && b < n - 1) {
            const int32_t lifted = order[static_cast<size_t>(b + 1)];
            order.erase(order.begin() + (b + 1));
            order.insert(order.begin() + a, lifted);
        }
    }
    return order;
}

TEST(EntryMovesTest, DropsAndStepsMatchThePlainListForEverySelection) {
    for (unsigned bits = 0; bits < (1u << Size); ++bits) {
        const std::vector<uint8_t> selected = flagsOf(bits);
        SCOPED_TRACE("selection bits " + std::to_string(bits));
        for (int32_t gap = 0; gap <= Size; ++gap)
            EXPECT_EQ(orderAfterDrop(selected, gap), referenceDrop(selected, gap)) << gap;
        // Each place the first selected entry can land at has a gap that lands it there.
        const auto unselected =
            static_cast<int32_t>(std::count(selected.begin(), selected.end(), 0));
        for (int32_t landing = 0; landing <= unselected && unselected < Size; ++landing) {
            const int32_t gap = gapForLanding(selected, landing);
            EXPECT_EQ(landingOf(selected, gap), landing) << landing;
            const std::vector<int32_t> order = orderAfterDrop(selected, gap);
            EXPECT_TRUE(selected[static_cast<size_t>(order[static_cast<size_t>(landing)])])
                << landing;
            if (landing > 0) {
                EXPECT_FALSE(selected[static_cast<size_t>(order[static_cast<size_t>(landing - 1)])])
                    << landing;
            }
        }
        for (const MoveStep step : {MoveStep::Left, MoveStep::Right}) {
            const std::vector<int32_t> expected = referenceStep(selected, step);
            EXPECT_EQ(orderAfterStep(selected, step), expected);
            EXPECT_EQ(canStep(selected, step), expected != identity(selected.size()));
        }
    }
}

// A few orders written out, so that a fault shared by the code and the reference shows too.
TEST(EntryMovesTest, OrdersWrittenOut) {
    const std::vector<uint8_t> scattered = flagsOf(0b01010010);  // 1, 4, 6
    const struct {
        const char* what;
        std::vector<int32_t> got;
        std::vector<int32_t> expected;
    } cases[] = {
        {"drop before 3", orderAfterDrop(scattered, 3), {0, 2, 1, 4, 6, 3, 5, 7}},
        {"drop at the start", orderAfterDrop(scattered, 0), {1, 4, 6, 0, 2, 3, 5, 7}},
        {"drop at the end", orderAfterDrop(scattered, Size), {0, 2, 3, 5, 7, 1, 4, 6}},
        {"a gap past the end is the end", orderAfterDrop(scattered, 99), {0, 2, 3, 5, 7, 1, 4, 6}},
        {"a gap before the start is the start",
         orderAfterDrop(scattered, -3),
         {1, 4, 6, 0, 2, 3, 5, 7}},
        {"drop inside the selection gathers it",
         orderAfterDrop(scattered, 5),
         {0, 2, 3, 1, 4, 6, 5, 7}},
        {"step left", orderAfterStep(scattered, MoveStep::Left), {1, 0, 2, 4, 3, 6, 5, 7}},
        {"step right", orderAfterStep(scattered, MoveStep::Right), {0, 2, 1, 3, 5, 4, 7, 6}},
        // The run at the start stays; the one behind it closes up.
        {"left with a run at the start",
         orderAfterStep(flagsOf(0b00101011), MoveStep::Left),
         {0, 1, 3, 2, 5, 4, 6, 7}},
        {"right with a run at the end",
         orderAfterStep(flagsOf(0b11010000), MoveStep::Right),
         {0, 1, 2, 3, 5, 4, 6, 7}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_FALSE(canStep(flagsOf(0), MoveStep::Left));
    EXPECT_FALSE(canStep(flagsOf(0b00000111), MoveStep::Left));
    EXPECT_TRUE(canStep(flagsOf(0b00000111), MoveStep::Right));
    EXPECT_FALSE(canStep(flagsOf(0b11111111), MoveStep::Right));
    EXPECT_FALSE(canStep(flagsOf(1, 1), MoveStep::Right));
}

// Entry i is (i, 2i, 3i) named "e<i>"; 2 and 3 are the group "pair".
std::unique_ptr<PaletteDocument> namedDocument(unsigned selectedBits, bool names = true) {
    auto palette = std::make_unique<Palette>(Size);
    for (int32_t i = 0; i < Size; ++i) {
        palette->setColor(i, {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
        if (names)
            palette->setLabel(
                i, {"e" + std::to_string(i), i == 2 || i == 3 ? "pair" : "", i == 2 || i == 3});
        palette->selected()[static_cast<size_t>(i)] = (selectedBits >> i) & 1;
    }
    return std::make_unique<PaletteDocument>(std::move(palette), false, std::nullopt, 0);
}

// Whether entry i of `d` is whole entry order[i] of the palette `before`.
void expectEntriesFrom(const PaletteDocument& d, const Palette& before,
                       const std::vector<int32_t>& order, const std::string& what) {
    ASSERT_EQ(d.size(), static_cast<int32_t>(order.size()));
    for (int32_t i = 0; i < d.size(); ++i) {
        const int32_t from = order[static_cast<size_t>(i)];
        EXPECT_EQ(d.color(i), before.color(from)) << what << " entry " << i;
        EXPECT_EQ(d.label(i), before.label(from)) << what << " entry " << i;
        EXPECT_EQ(d.isSelected(i), before.isSelected(from)) << what << " entry " << i;
    }
}

TEST(EntryMovesTest, AMoveTakesNamesGroupsAndSelectionAlongAsOneUndoStep) {
    const struct {
        const char* what;
        unsigned selection;
        std::function<bool(PaletteDocument&)> move;
        std::vector<int32_t> order;
    } cases[] = {
        {"the pair dropped at the end",
         0b00001100,
         [](PaletteDocument& d) { return moveSelectedTo(d, Size); },
         {0, 1, 4, 5, 6, 7, 2, 3}},
        {"scattered entries dropped before 1",
         0b10100100,
         [](PaletteDocument& d) { return moveSelectedTo(d, 1); },
         {0, 2, 5, 7, 1, 3, 4, 6}},
        {"the pair and the last stepped left",
         0b10001100,
         [](PaletteDocument& d) { return stepSelected(d, MoveStep::Left); },
         {0, 2, 3, 1, 4, 5, 7, 6}},
        {"the first and the pair stepped right",
         0b00001101,
         [](PaletteDocument& d) { return stepSelected(d, MoveStep::Right); },
         {1, 0, 4, 2, 3, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        auto d = namedDocument(c.selection);
        const Palette before = d->palette();
        ASSERT_TRUE(c.move(*d)) << c.what;
        expectEntriesFrom(*d, before, c.order, c.what);
        EXPECT_EQ(d->changeCount(), 1) << c.what;

        d->undo();
        EXPECT_EQ(d->palette(), before) << c.what << " undone";
        expectEntriesFrom(*d, before, identity(Size), std::string(c.what) + " undone");
        EXPECT_FALSE(d->canUndo()) << c.what;
        EXPECT_FALSE(d->isModified()) << c.what;
        d->redo();
        expectEntriesFrom(*d, before, c.order, std::string(c.what) + " redone");
        // A new change after an undo discards the move's record with the rest of the redo
        // chain.
        d->undo();
        d->recordColors();
        EXPECT_FALSE(d->canRedo()) << c.what;
    }
}

TEST(EntryMovesTest, MovesThatChangeNothingRecordNothing) {
    const struct {
        const char* what;
        unsigned selection;
        std::function<bool(PaletteDocument&)> move;
    } cases[] = {
        {"nothing selected, dropped", 0, [](PaletteDocument& d) { return moveSelectedTo(d, 3); }},
        {"a run dropped at its own start", 0b00011100,
         [](PaletteDocument& d) { return moveSelectedTo(d, 2); }},
        {"a run dropped at its own end", 0b00011100,
         [](PaletteDocument& d) { return moveSelectedTo(d, 5); }},
        {"a run dropped inside itself", 0b00011100,
         [](PaletteDocument& d) { return moveSelectedTo(d, 4); }},
        {"everything selected, dropped", 0xFF,
         [](PaletteDocument& d) { return moveSelectedTo(d, 0); }},
        {"a run at the start, stepped left", 0b00000011,
         [](PaletteDocument& d) { return stepSelected(d, MoveStep::Left); }},
        {"a run at the end, stepped right", 0b11000000,
         [](PaletteDocument& d) { return stepSelected(d, MoveStep::Right); }},
    };
    for (const auto& c : cases) {
        auto d = namedDocument(c.selection);
        const Palette before = d->palette();
        EXPECT_FALSE(c.move(*d)) << c.what;
        EXPECT_EQ(d->palette(), before) << c.what;
        EXPECT_FALSE(d->canUndo()) << c.what;
        EXPECT_EQ(d->changeCount(), 0) << c.what;
    }

    // While the Values page holds the lock, colours could not move but flags would: nothing
    // moves.
    auto locked = namedDocument(0b00000100);
    const Palette before = locked->palette();
    locked->lock();
    EXPECT_FALSE(stepSelected(*locked, MoveStep::Left));
    EXPECT_EQ(locked->palette(), before);
    EXPECT_FALSE(locked->canUndo());
}

TEST(EntryMovesTest, APaletteWithoutNamesGainsNone) {
    auto d = namedDocument(0b00000110, false);
    ASSERT_TRUE(moveSelectedTo(*d, Size));
    EXPECT_TRUE(d->palette().labelStore().empty());
    EXPECT_EQ(d->color(Size - 1), (Rgb{2, 4, 6}));
    d->undo();
    EXPECT_TRUE(d->palette().labelStore().empty());
    EXPECT_EQ(d->color(1), (Rgb{1, 2, 3}));
}

}  // namespace
}  // namespace tintwell
