#pragma once

#include <array>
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
    static constexpr int32_t CellShift = 4;
    static constexpr int32_t CellSide = 1 << CellShift;
    static constexpr int32_t GridLow = -256;
    static constexpr int32_t CellsPerAxis = 48;
    static constexpr int32_t GridHigh = GridLow + CellsPerAxis * CellSide;
    static constexpr uint32_t Unbuilt = 0xFFFFFFFF;

    struct Candidate {
        uint8_t red, green, blue, index;
    };
    struct Cell {
        uint32_t start = Unbuilt;
        uint32_t count = 0;
    };

    int32_t findInGrid(int32_t r, int32_t g, int32_t b) {
        const int32_t cell = (((r - GridLow) >> CellShift) * CellsPerAxis +
                              ((g - GridLow) >> CellShift)) * CellsPerAxis +
                             ((b - GridLow) >> CellShift);
        if (cells_[cell].start == Unbuilt) buildCell(cell);
        const Candidate* c = pool_.data() + cells_[cell].start;
        const Candidate* end = c + cells_[cell].count;
        int32_t best = 0x7FFFFFFF;
        int32_t bestIndex = 0;
        for (; c != end; ++c) {
            const int32_t dr = r - c->red, dg = g - c->green, db = b - c->blue;
            const int32_t d = dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                bestIndex = c->index;
            }
        }
        return bestIndex;
    }

    void buildCell(int32_t cell);
    int32_t findFar(int64_t r, int64_t g, int64_t b) const;

    int32_t count_ = 0;
    alignas(32) std::array<int32_t, 256> red_{};
    alignas(32) std::array<int32_t, 256> green_{};
    alignas(32) std::array<int32_t, 256> blue_{};
    // Entries whose colour repeats an earlier entry's can never win and are left out.
    std::array<bool, 256> shadowed_{};
    std::vector<Cell> cells_;
    std::vector<Candidate> pool_;
};

}  // namespace tintwell
