#pragma once

// The nearest entry in OKLab (the integer grid of model/ColorDifference.h), for the engine's
// "oklab" distance; its answer for every target is that of nearestEntryOklabScan.
//
// A target is first limited to the colour cube, so it lies in one of 32^3 cells of 8 units a
// side. Each cell keeps the entries that can be nearest somewhere in it, found from the
// cell's bounds in OKLab (every colour of an RGB box lies within the OKLab box of its
// corners' grid coordinates), sorted by the least distance they can have in the cell; a
// target converts itself to the grid (three table lookups, two small integer matrices) and
// reads candidates until none can beat or tie the best found. Cells are built when first
// used, by the thread that claims them, as NearestSearch builds its own.

#include <array>
#include <atomic>
#include <cstdint>

#include "model/ColorDifference.h"
#include "remap/ZeroedTable.h"

namespace tintwell {

class OklabSearch {
  public:
    // The entries' colours, 256 slots, of which the first `count` are the palette's.
    OklabSearch(const int32_t* red, const int32_t* green, const int32_t* blue, int32_t count);

    int32_t find(int64_t r, int64_t g, int64_t b) {
        const int32_t cr = limit(r), cg = limit(g), cb = limit(b);
        const int32_t index = ((cr >> Shift) * PerAxis + (cg >> Shift)) * PerAxis + (cb >> Shift);
        uint32_t where =
            std::atomic_ref<const uint32_t>(cells_[index]).load(std::memory_order_acquire);
        if (where == 0) where = build(index);
        const OklabPoint t = oklabPoint(cr, cg, cb);
        if (where == ScanAll || where == Building) return scan(t);
        const Candidate* c = pool_.data() + (where >> 9);
        const Candidate* end = c + (where & 0x1FF);
        int32_t best = 0x7FFFFFFF, bestIndex = 0;
        for (; c != end && c->least <= best; ++c) {
            const int32_t d = squaredDistance(t, c->point);
            if (d < best || (d == best && c->index < bestIndex)) {
                best = d;
                bestIndex = c->index;
            }
        }
        return bestIndex;
    }

  private:
    static constexpr int32_t Shift = 3;
    static constexpr int32_t PerAxis = 256 >> Shift;
    // A cell's word: 0 until built, Building while a thread builds it, ScanAll when its list
    // did not fit the pool, else the list's first place times 512 plus its length.
    static constexpr uint32_t Building = 1;
    static constexpr uint32_t ScanAll = 0xFFFFFFFF;
    static constexpr size_t MaxPool = size_t(1) << 21;

    struct Candidate {
        OklabPoint point;
        int32_t least;  // the least squared distance it can have in the cell
        int32_t index;
    };

    static int32_t limit(int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
    uint32_t build(int32_t index);
    int32_t scan(const OklabPoint& t) const;

    int32_t count_;
    std::array<OklabPoint, 256> points_{};
    ZeroedTable<uint32_t> cells_;
    ZeroedTable<Candidate> pool_;
    // The first place is never used, so that a built cell's word is never 0 or Building.
    std::atomic<size_t> poolUsed_{1};
};

}  // namespace tintwell
