#include "model/EntryMoves.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tintwell {

std::vector<int32_t> orderAfterDrop(std::span<const uint8_t> selected, int32_t gap) {
    const auto n = static_cast<int32_t>(selected.size());
    gap = std::clamp(gap, 0, n);
    std::vector<int32_t> order;
    order.reserve(selected.size());
    for (int32_t i = 0; i < gap; ++i)
        if (!selected[static_cast<size_t>(i)]) order.push_back(i);
    for (int32_t i = 0; i < n; ++i)
        if (selected[static_cast<size_t>(i)]) order.push_back(i);
    for (int32_t i = gap; i < n; ++i)
        if (!selected[static_cast<size_t>(i)]) order.push_back(i);
    return order;
}

int32_t landingOf(std::span<const uint8_t> selected, int32_t gap) {
    const auto end = static_cast<size_t>(std::clamp<int64_t>(gap, 0, int64_t(selected.size())));
    return static_cast<int32_t>(std::count(selected.begin(), selected.begin() + end, 0));
}

int32_t gapForLanding(std::span<const uint8_t> selected, int32_t landing) {
    // Just after the unselected entry that is to stand before the first moved one.
    int32_t passed = 0;
    for (size_t i = 0; i < selected.size() && passed < landing; ++i)
        if (!selected[i] && ++passed == landing) return static_cast<int32_t>(i) + 1;
    return landing <= 0 ? 0 : static_cast<int32_t>(selected.size());
}

std::vector<int32_t> orderAfterStep(std::span<const uint8_t> selected, MoveStep step) {
    const size_t n = selected.size();
    std::vector<int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::vector<uint8_t> flags(selected.begin(), selected.end());
    // Walking against the step, each selected entry trades places with the unselected one in
    // front of it; that one then meets the next entry of the run, and so passes the whole run.
    const auto trade = [&](size_t a, size_t b) {
        if (flags[b] && !flags[a]) {
            std::swap(flags[a], flags[b]);
            std::swap(order[a], order[b]);
        }
    };
    if (step == MoveStep::Left) {
        for (size_t i = 1; i < n; ++i) trade(i - 1, i);
    } else {
        for (size_t i = n; i-- > 1;) trade(i, i - 1);
    }
    return order;
}

bool canStep(std::span<const uint8_t> selected, MoveStep step) {
    for (size_t i = 1; i < selected.size(); ++i) {
        const bool before = selected[i - 1] != 0;
        const bool after = selected[i] != 0;
        if (step == MoveStep::Left ? after && !before : before && !after) return true;
    }
    return false;
}

namespace {

// Gives every entry the colour, label and flag of the entry its order names, as one step.
bool rearrange(PaletteDocument& document, const std::vector<int32_t>& order) {
    // The lock keeps colours from changing but not the selection; nothing moves at all.
    if (document.isLocked()) return false;
    // An order is a rearrangement of 0 .. n - 1: sorted, it leaves every entry in place.
    if (std::is_sorted(order.begin(), order.end())) return false;
    const Palette before = document.palette();
    document.recordEntries();
    for (int32_t i = 0; i < document.size(); ++i) {
        const int32_t from = order[static_cast<size_t>(i)];
        if (from == i) continue;
        document.setColor(i, before.color(from));
        document.setLabel(i, before.label(from));
        if (before.isSelected(from))
            document.select(i);
        else
            document.deselect(i);
    }
    return true;
}

}  // namespace

bool moveSelectedTo(PaletteDocument& document, int32_t gap) {
    return rearrange(document, orderAfterDrop(document.palette().selected(), gap));
}

bool stepSelected(PaletteDocument& document, MoveStep step) {
    return rearrange(document, orderAfterStep(document.palette().selected(), step));
}

}  // namespace tintwell
