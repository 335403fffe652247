#pragma once

// The nearest entry in OKLab (the integer grid of model/ColorDifference.h), for the engine's
// "oklab" distance; its answer for every target is that of nearestEntryOklabScan.
//
// A target is first limited to the colour cube, so it lies in one of 64^3 cells of 4 units a
// side. Each cell keeps the entries that can be nearest somewhere in it, found from the
// cell's bounds in OKLab (every colour of an RGB box lies within the OKLab box of its
// corners' grid coordinates), sorted by the least distance they can have in the cell; a
// target converts itself to the grid (three table lookups, two small integer matrices) and
// compares every candidate. Cells are built when first
// used, by the thread that claims them, as NearestSearch builds its own, from the list of
// their block (16 units a side), which holds every entry that can win anywhere in the block
// and so every one that can win in the cell.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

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
        // Every candidate, without a branch on which wins: cells hold a few, and which one
        // wins changes from pixel to pixel, which a branch would mispredict. The key orders by
        // distance, then index.
        int64_t best = INT64_MAX;
        for (; c != end; ++c) {
            const int64_t key = (int64_t{squaredDistance(t, c->point)} << 8) | c->index;
            best = key < best ? key : best;
        }
        return static_cast<int32_t>(best & 0xFF);
    }

  private:
    static constexpr int32_t Shift = 2;
    static constexpr int32_t PerAxis = 256 >> Shift;
    static constexpr int32_t BlockShift = 4;
    static constexpr int32_t BlocksPerAxis = 256 >> BlockShift;
    // A cell's word: 0 until built, Building while a thread builds it, ScanAll when its list
    // did not fit the pool, else the list's first place times 512 plus its length.
    static constexpr uint32_t Building = 1;
    static constexpr uint32_t ScanAll = 0xFFFFFFFF;
    static constexpr size_t MaxPool = size_t(1) << 22;

    struct Candidate {
        OklabPoint point;
        int32_t least;  // the least squared distance it can have in the cell
        int32_t index;
    };

    static int32_t limit(int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
    uint32_t build(int32_t index);
    int32_t scan(const OklabPoint& t) const;
    // The entries that can be nearest somewhere in the RGB box lo..hi, of the `n` in `from`,
    // nearest possible first (equal bounds in index order).
    size_t candidates(const uint8_t* from, size_t n, const int32_t lo[3], const int32_t hi[3],
                      Candidate* out) const;
    // The block's list: where it starts in blockLists_ times 512 plus its length; 0 until
    // built (under blockLock_).
    const uint8_t* blockList(int32_t block, size_t& n);

    int32_t count_;
    std::array<OklabPoint, 256> points_{};
    ZeroedTable<uint32_t> cells_;
    std::array<uint32_t, BlocksPerAxis * BlocksPerAxis * BlocksPerAxis> blocks_{};
    // Room for every block's full list, so that adding one never moves another.
    std::vector<uint8_t> blockLists_;
    size_t blockListsUsed_ = 1;
    std::mutex blockLock_;
    ZeroedTable<Candidate> pool_;
    // The first place is never used, so that a built cell's word is never 0 or Building.
    std::atomic<size_t> poolUsed_{1};
};

}  // namespace tintwell
