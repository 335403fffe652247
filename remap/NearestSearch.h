#pragma once

#include <array>
#include <cstdlib>
#include <memory>
#include <cstdint>
#include <vector>

#include "model/PaletteDocument.h"

namespace tintwell {

// The number of palette entries a result can use: the palette's size, at most 256.
inline int32_t colorCount(const PaletteDocument& document) {
    return document.size() < 256 ? document.size() : 256;
}

// The defining search: every one of the first `colorCount` entries in order, the squared
// distance to the target, the strictly smaller distance wins, so ties go to the lower index.
// Distances are exact (no 32-bit overflow when dither errors pile up); targets are first
// limited to +-MaxTarget, far beyond anything re-mapping produces, so squares fit 128 bits.
inline constexpr int64_t MaxTarget = int64_t(1) << 62;
int64_t limitTarget(int64_t v);
int32_t nearestEntryScan(const PaletteDocument& document, int64_t r, int64_t g, int64_t b);

// Gives the same index as nearestEntryScan for every target, much faster. It works from a
// copy of the entry colours: after anything that may have changed the document, call
// `refresh`, which re-reads the colours and throws away what it knew when one differs.
class NearestSearch {
public:
    explicit NearestSearch(const PaletteDocument& document) { refresh(document); }

    void refresh(const PaletteDocument& document);
    int32_t count() const { return count_; }

    int32_t find(int64_t r, int64_t g, int64_t b) {
        if (r >= GridLow && r < GridHigh && g >= GridLow && g < GridHigh && b >= GridLow &&
            b < GridHigh)
            return findInGrid(static_cast<int32_t>(r), static_cast<int32_t>(g),
                              static_cast<int32_t>(b));
        return findFar(r, g, b);
    }

private:
    // Targets inside this cube (nearest match always, dither almost always) go through cells
    // of CellSide units, each with the list of entries that can be nearest somewhere in it.
    static constexpr int32_t CellShift = 3;
    static constexpr int32_t CellSide = 1 << CellShift;
    static constexpr int32_t GridLow = -192;
    static constexpr int32_t CellsPerAxis = 80;
    static constexpr int32_t GridHigh = GridLow + CellsPerAxis * CellSide;
    static constexpr uint32_t Unbuilt = 0xFFFFFFFF;
    // Cells are built lazily from the lists of the blocks of 4 x 4 x 4 cells that hold them
    // (80 = 4 x 20 cells per axis), so a cell looks at a few dozen entries instead of all.
    static constexpr int32_t BlockShift = 2;
    static constexpr int32_t BlocksPerAxis = CellsPerAxis >> BlockShift;

    struct Candidate {
        uint8_t red, green, blue, index;
    };
    // A cell's candidate with the smallest squared distance it can have to any point of the
    // cell. A cell's list is sorted by that distance (then index), so a scan can stop at the
    // first candidate that cannot come as near as the best one found.
    struct Ranked {
        int32_t nearest;
        Candidate entry;
    };
    // Where a cell's candidates are: the first one's place in the pool times 256, plus their
    // number less one; 0 until first used (the pool's first place is never a list's).
    using Cell = uint32_t;
    static constexpr size_t MaxPool = size_t(1) << 24;
    static constexpr uint32_t Scan = 0xFFFFFFFE;  // the pool is full: scan every entry

    int32_t findInGrid(int32_t r, int32_t g, int32_t b) {
        const int32_t cell = (((r - GridLow) >> CellShift) * CellsPerAxis +
                              ((g - GridLow) >> CellShift)) * CellsPerAxis +
                             ((b - GridLow) >> CellShift);
        if (cells_[cell] == 0) buildCell(cell);
        const Cell where = cells_[cell];
        if (where == Scan) return scanNear(r, g, b);
        const Ranked* c = pool_.data() + (where >> 8);
        const Ranked* end = c + (where & 0xFF) + 1;
        int32_t best = 0x7FFFFFFF;
        int32_t bestIndex = 0;
        for (; c != end && c->nearest <= best; ++c) {
            const int32_t dr = r - c->entry.red, dg = g - c->entry.green, db = b - c->entry.blue;
            const int32_t d = dr * dr + dg * dg + db * db;
            if (d < best || (d == best && c->entry.index < bestIndex)) {
                best = d;
                bestIndex = c->entry.index;
            }
        }
        return bestIndex;
    }

    void buildCell(int32_t cell);
    void buildBlock(int32_t block);
    // The entries of `from` that can be nearest somewhere in the box, in index order.
    void candidatesFor(const int32_t lo[3], const int32_t hi[3], const Candidate* from,
                       size_t n, std::vector<Ranked>& out) const;
    int32_t findFar(int64_t r, int64_t g, int64_t b) const;
    // Every entry, for targets whose squared distances fit 32 bits (|channel| < 2^14).
    int32_t scanNear(int32_t r, int32_t g, int32_t b) const;

    int32_t count_ = 0;
    alignas(32) std::array<int32_t, 256> red_{};
    alignas(32) std::array<int32_t, 256> green_{};
    alignas(32) std::array<int32_t, 256> blue_{};
    // Entries whose colour repeats an earlier entry's can never win and are left out.
    std::array<bool, 256> shadowed_{};
    // Zeroed memory straight from the system, so only the pages of cells in use take room.
    struct FreeCells {
        void operator()(Cell* p) const { std::free(p); }
    };
    std::unique_ptr<Cell[], FreeCells> cells_;
    struct Block {
        uint32_t start = Unbuilt;
        uint32_t count = 0;
    };
    std::vector<Block> blocks_;
    std::vector<Candidate> blockPool_;
    std::vector<Candidate> everyEntry_;
    std::vector<Ranked> pool_;
    std::vector<Ranked> scratch_;
};

}  // namespace tintwell
