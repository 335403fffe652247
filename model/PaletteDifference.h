#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/Palette.h"

namespace tintwell {

// One undo record: the part of the palette's state that a change overwrote. `swap` exchanges
// that state with the palette's, so the same record serves for undo and for redo. Records
// form singly linked chains through `next`; a record never owns or destroys its successor.
class PaletteDifference {
  public:
    explicit PaletteDifference(PaletteDifference* successor) : next(successor) {}
    PaletteDifference(const PaletteDifference&) = delete;
    PaletteDifference& operator=(const PaletteDifference&) = delete;
    virtual ~PaletteDifference() = default;

    // Relinks to `newNext`, exchanges the stored state with `palette` (which a size record
    // replaces as a whole) and returns the previous successor.
    virtual PaletteDifference* swap(std::unique_ptr<Palette>& palette, PaletteDifference* newNext);

    PaletteDifference* next;
};

class PaletteDifferenceColor final : public PaletteDifference {
  public:
    PaletteDifferenceColor(PaletteDifference* successor, int32_t at, uint8_t r, uint8_t g,
                           uint8_t b)
        : PaletteDifference(successor), index(at), red(r), green(g), blue(b) {}
    PaletteDifference* swap(std::unique_ptr<Palette>& palette, PaletteDifference* newNext) override;

    int32_t index;
    uint8_t red, green, blue;
};

// The colours of every entry, and their labels: the edits that record colours are also the
// ones that move entries (sorts, reversal, paste), and an entry's name moves with it.
class PaletteDifferenceColors final : public PaletteDifference {
  public:
    PaletteDifferenceColors(PaletteDifference* successor, const Palette& palette);
    PaletteDifference* swap(std::unique_ptr<Palette>& palette, PaletteDifference* newNext) override;

    std::vector<uint8_t> red, green, blue;
    std::vector<EntryLabel> labels;  // empty when the palette had none
};

// One entry's label, before a rename.
class PaletteDifferenceLabel final : public PaletteDifference {
  public:
    PaletteDifferenceLabel(PaletteDifference* successor, int32_t at, EntryLabel stored)
        : PaletteDifference(successor), index(at), label(std::move(stored)) {}
    PaletteDifference* swap(std::unique_ptr<Palette>& palette, PaletteDifference* newNext) override;

    int32_t index;
    EntryLabel label;
};

class PaletteDifferenceSelection final : public PaletteDifference {
  public:
    PaletteDifferenceSelection(PaletteDifference* successor, const Palette& palette);
    PaletteDifference* swap(std::unique_ptr<Palette>& palette, PaletteDifference* newNext) override;

    std::vector<uint8_t> selected;
};

// Whole entries: colours, labels and selection flags together, for the edits that move the
// selected entries elsewhere, so that an undo puts back the selection with the entries.
class PaletteDifferenceEntries final : public PaletteDifference {
  public:
    PaletteDifferenceEntries(PaletteDifference* successor, const Palette& palette)
        : PaletteDifference(successor), colors(nullptr, palette), selection(nullptr, palette) {}
    PaletteDifference* swap(std::unique_ptr<Palette>& palette, PaletteDifference* newNext) override;

    PaletteDifferenceColors colors;
    PaletteDifferenceSelection selection;
};

class PaletteDifferenceSize final : public PaletteDifference {
  public:
    // Keeps the current palette and puts `palette->resized(n, fill)` in its place.
    PaletteDifferenceSize(PaletteDifference* successor, std::unique_ptr<Palette>& palette,
                          int32_t n, Rgb fill);
    PaletteDifference* swap(std::unique_ptr<Palette>& palette, PaletteDifference* newNext) override;

    std::unique_ptr<Palette> palette;
};

// Takes a chain apart record by record. Each record is walked with `swap` against a scratch
// palette of `currentSize` entries, so that size records meet the size they were recorded
// against; the document's own palette is never touched.
void discardChain(PaletteDifference*& chain, int32_t currentSize);

}  // namespace tintwell
