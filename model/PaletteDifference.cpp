/*
 * Implements undo records that trade their stored state with a palette, so a second swap reverses
 * the first. Each override lets the base relink the record, then exchanges its own part and
 * returns the old successor for the caller to continue with. A record fits only the palette state
 * its change left behind, so a chain has to be walked from its head, newest first. discardChain
 * walks it the same way on a throwaway palette.
 */
#include "model/PaletteDifference.h"

#include <algorithm>
#include <utility>

namespace tintwell {

// Moves a record between chains: if A is followed by B and newNext is C, A now leads to C and B is
// returned as the head of what remains.
PaletteDifference* PaletteDifference::swap(std::unique_ptr<Palette>&, PaletteDifference* newNext) {
    PaletteDifference* previous = next;
    next = newNext;
    return previous;
}

PaletteDifference* PaletteDifferenceColor::swap(std::unique_ptr<Palette>& palette,
                                                PaletteDifference* newNext) {
    PaletteDifference* previous = PaletteDifference::swap(palette, newNext);
    // With an index outside the palette the colours stay put, but the record has already been
    // relinked, so the chain remains walkable.
    if (index >= 0 && index < palette->size()) {
        std::swap(red, palette->red()[index]);
        std::swap(green, palette->green()[index]);
        std::swap(blue, palette->blue()[index]);
    }
    return previous;
}

PaletteDifferenceColors::PaletteDifferenceColors(PaletteDifference* successor,
                                                 const Palette& palette)
    : PaletteDifference(successor),
      red(palette.red().begin(), palette.red().end()),
      green(palette.green().begin(), palette.green().end()),
      blue(palette.blue().begin(), palette.blue().end()) {
    // Asks for content, not for a list: a list holding only empty labels is stored as none, which
    // the palette comparison treats as equal.
    if (palette.hasLabels()) labels = palette.labelStore();
}

namespace {
// Exchanges the overlap of a stored array and a palette channel. The chain invariant makes
// the lengths equal; the bound keeps a broken invariant from reaching outside either array.
void swapOverlap(std::vector<uint8_t>& stored, std::span<uint8_t> channel) {
    const size_t n = std::min(stored.size(), channel.size());
    std::swap_ranges(stored.begin(), stored.begin() + n, channel.begin());
}
}  // namespace

PaletteDifference* PaletteDifferenceColors::swap(std::unique_ptr<Palette>& palette,
                                                 PaletteDifference* newNext) {
    PaletteDifference* previous = PaletteDifference::swap(palette, newNext);
    swapOverlap(red, palette->red());
    swapOverlap(green, palette->green());
    swapOverlap(blue, palette->blue());
    // Either side may hold no labels at all; a stored list of another length (a broken chain
    // invariant) is fitted to the palette first, so the palette's own list keeps its length.
    std::vector<EntryLabel>& current = palette->labelStore();
    if (!labels.empty()) labels.resize(static_cast<size_t>(palette->size()));
    // If the record has no labels, the palette loses its list here and the record keeps it for the
    // opposite direction.
    std::swap(labels, current);
    return previous;
}

PaletteDifference* PaletteDifferenceLabel::swap(std::unique_ptr<Palette>& palette,
                                                PaletteDifference* newNext) {
    PaletteDifference* previous = PaletteDifference::swap(palette, newNext);
    if (index >= 0 && index < palette->size()) {
        // Must be a copy, because label() returns a reference to the very entry that setLabel may
        // overwrite.
        EntryLabel current = palette->label(index);
        palette->setLabel(index, std::move(label));
        label = std::move(current);
    }
    return previous;
}

PaletteDifferenceSelection::PaletteDifferenceSelection(PaletteDifference* successor,
                                                       const Palette& palette)
    : PaletteDifference(successor),
      selected(palette.selected().begin(), palette.selected().end()) {}

PaletteDifference* PaletteDifferenceSelection::swap(std::unique_ptr<Palette>& palette,
                                                    PaletteDifference* newNext) {
    PaletteDifference* previous = PaletteDifference::swap(palette, newNext);
    swapOverlap(selected, palette->selected());
    return previous;
}

PaletteDifference* PaletteDifferenceEntries::swap(std::unique_ptr<Palette>& palette,
                                                  PaletteDifference* newNext) {
    PaletteDifference* previous = PaletteDifference::swap(palette, newNext);
    // The two inner records belong to no chain, so they get a null successor and their results are
    // ignored; only the outer record is linked.
    colors.swap(palette, nullptr);
    selection.swap(palette, nullptr);
    return previous;
}

PaletteDifferenceSize::PaletteDifferenceSize(PaletteDifference* successor,
                                             std::unique_ptr<Palette>& current, int32_t n, Rgb fill)
    : PaletteDifference(successor) {
    // Built before the move, since current is null afterwards. The old palette is kept whole, so
    // shrinking from 16 to 8 entries loses nothing that an undo needs.
    std::unique_ptr<Palette> replacement = current->resized(n, fill);
    palette = std::move(current);
    current = std::move(replacement);
}

PaletteDifference* PaletteDifferenceSize::swap(std::unique_ptr<Palette>& current,
                                               PaletteDifference* newNext) {
    PaletteDifference* previous = PaletteDifference::swap(current, newNext);
    // Exchanges ownership of the objects, not their contents, so a reference to the former palette
    // now refers to the one held by this record.
    std::swap(palette, current);
    return previous;
}

// currentSize has to be the palette size at the head of the chain. For a resize from 16 to 20
// entries, the scratch palette of 20 goes into the record and the stored one of 16 comes out,
// ready for the older records behind it.
void discardChain(PaletteDifference*& chain, int32_t currentSize) {
    auto scratch = std::make_unique<Palette>(currentSize);
    while (chain != nullptr) {
        PaletteDifference* record = chain;
        // The successor is fetched before the record is deleted, and chain ends up null for the
        // caller.
        chain = record->swap(scratch, nullptr);
        delete record;
    }
}

}  // namespace tintwell
