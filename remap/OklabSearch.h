#pragma once

// The nearest entry in OKLab (the integer grid of model/ColorDifference.h), for the engine's
// "oklab" distance; its answer for every target is that of nearestEntryOklabScan.
//
// A target is first limited to the colour cube, so it lies in one of 64^3 cells of 4 units a
// side. Each cell keeps the entries that can be nearest somewhere in it, found from the
// cell's bounds in OKLab: every colour of an RGB box lies within the OKLab box of its
// corners' grid coordinates, so an entry whose least distance to that box exceeds another's
// greatest, or that another is nearer to at every point of the box, never wins there. Up to
// 8 of them sit in the cell itself, in index order, as 16-bit L, a, b lanes that a target
// compares at once (the RGB search's cells keep theirs inline for the same reason: a cell
// word pointing elsewhere costs a second dependent miss for each new colour); the rare cell
// with more keeps its list in a pool. The target's own grid coordinates come from tables of
// each channel's share of the cone responses, the same integers oklabPoint sums.
//
// Cells are built when first used, by the thread that claims them, as NearestSearch builds
// its own, from the list of their block of 8 units a side (itself from that of 16 units),
// which holds every entry that can win anywhere in the block and so every one that can win
// in the cell.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/ColorDifference.h"
#include "remap/LeastOfEight.h"
#include "remap/ZeroedTable.h"

namespace tintwell {

class OklabSearch {
  public:
    // The entries' colours, 256 slots, of which the first `count` are the palette's. With
    // `prefault`, the cells and lists have all their pages at once, as a search that several
    // threads share wants (see NearestSearch::Prefault).
    OklabSearch(const int32_t* red, const int32_t* green, const int32_t* blue, int32_t count,
                bool prefault = false);

    int32_t find(int64_t r, int64_t g, int64_t b) {
        const int32_t cr = limit(r), cg = limit(g), cb = limit(b);
        const int32_t index = ((cr >> Shift) * PerAxis + (cg >> Shift)) * PerAxis + (cb >> Shift);
        const Cell& cell = cells_[static_cast<size_t>(index)];
        uint32_t word = std::atomic_ref<const uint32_t>(cell.word).load(std::memory_order_acquire);
        if (word == 0) word = build(index);
        const OklabPoint t = point(cr, cg, cb);
        if (word >= FirstInline && word <= FirstInline + InlineCount) [[likely]]
            return nearestInline(cell, t);
        if (word == ScanAll || word == Building) return scan(t);
        return nearestInPool(t, word);
    }

    // The grid coordinates of a colour (each channel 0..255): oklabPoint's, from tables.
    OklabPoint point(int32_t r, int32_t g, int32_t b) const {
        using namespace oklab_grid;
        const auto& roots = *roots_;
        // The three channels' shares of the cone responses sum to at most 65535 * 65536, so
        // the sums and their rounding fit 32 unsigned bits and need no limit.
#if defined(__SSE2__)
        auto shares = [&](int32_t channel, int32_t v) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(coneShares_[channel][v].cone));
        };
        __m128i cones = _mm_add_epi32(_mm_add_epi32(shares(0, r), shares(1, g)), shares(2, b));
        cones = _mm_srli_epi32(_mm_add_epi32(cones, _mm_set1_epi32(32768)), 16);
        const int32_t l = roots[static_cast<size_t>(_mm_extract_epi16(cones, 0))];
        const int32_t m = roots[static_cast<size_t>(_mm_extract_epi16(cones, 2))];
        const int32_t s = roots[static_cast<size_t>(_mm_extract_epi16(cones, 4))];
#else
        auto cone = [&](int k) {
            return roots[(coneShares_[0][r].cone[k] + coneShares_[1][g].cone[k] +
                          coneShares_[2][b].cone[k] + 32768u) >>
                         16];
        };
        const int32_t l = cone(0), m = cone(1), s = cone(2);
#endif
        return {labOf(ToLab[0], l, m, s), labOf(ToLab[1], l, m, s), labOf(ToLab[2], l, m, s)};
    }

  private:
    static constexpr int32_t Shift = 2;
    static constexpr int32_t PerAxis = 256 >> Shift;
    // The lists cells are built from: blocks of 16 units from all entries, and of 8 units
    // from their block's.
    static constexpr int32_t ListShifts[2] = {4, 3};
    static constexpr uint32_t InlineCount = 8;
    // A cell's word: 0 until built, Building while a thread builds it, ScanAll when its list
    // did not fit the pool; FirstInline + n for n candidates in the cell, else the list's
    // first place in the pool times 512 plus its length (at least 512).
    static constexpr uint32_t Building = 1;
    static constexpr uint32_t FirstInline = 2;
    static constexpr uint32_t ScanAll = 0xFFFFFFFF;
    static constexpr size_t MaxPool = size_t(1) << 20;

    // Lanes past the cell's count repeat its first candidate, which has the lowest index and
    // so wins any tie with them.
    struct alignas(64) Cell {
        int16_t l[InlineCount], a[InlineCount], b[InlineCount];
        uint8_t index[InlineCount];
        uint32_t word;
    };
    struct PoolEntry {
        int16_t l, a, b;
        uint8_t index;
    };
    struct Candidate {
        OklabPoint point;
        int64_t least;  // the least squared distance it can have in the box
        int32_t index;
    };

    static int32_t limit(int64_t v) {
        return static_cast<int32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }

    // The first of the candidates nearest to t.
    static int32_t nearestInline(const Cell& cell, const OklabPoint& t) {
#if defined(__SSE2__)
        auto at = [](const int16_t* v) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(v));
        };
        const __m128i dl = _mm_sub_epi16(_mm_set1_epi16(static_cast<int16_t>(t.l)), at(cell.l));
        const __m128i da = _mm_sub_epi16(_mm_set1_epi16(static_cast<int16_t>(t.a)), at(cell.a));
        const __m128i db = _mm_sub_epi16(_mm_set1_epi16(static_cast<int16_t>(t.b)), at(cell.b));
        return cell.index[leastOfEight(dl, da, db).first];
#else
        int32_t best = INT32_MAX, bestAt = 0;
        for (uint32_t k = 0; k < InlineCount; ++k) {
            const int32_t dl = t.l - cell.l[k], da = t.a - cell.a[k], db = t.b - cell.b[k];
            const int32_t d = dl * dl + da * da + db * db;
            if (d < best) {
                best = d;
                bestAt = static_cast<int32_t>(k);
            }
        }
        return cell.index[bestAt];
#endif
    }

    int32_t nearestInPool(const OklabPoint& t, uint32_t word) const;
    uint32_t build(int32_t index);
    int32_t scan(const OklabPoint& t) const;
    // The entries that can be nearest somewhere in the RGB box lo..hi, of the `n` in `from`:
    // when `ordered`, nearest possible first (equal bounds in index order), else in the order
    // of `from`, whose first entries are then the ones tried as rivals.
    size_t candidates(const uint8_t* from, size_t n, const int32_t lo[3], const int32_t hi[3],
                      bool ordered, Candidate* out) const;
    // The list of level `level` holding the colour lo, made under listLock_ when first asked
    // for.
    const uint8_t* list(int32_t level, const int32_t lo[3], size_t& n);

    int32_t count_;
    std::array<OklabPoint, 256> points_{};
    const std::array<uint16_t, oklab_grid::ConeSteps + 1>* roots_;
    // By channel (red, green, blue) and value: its share of each cone response, as
    // oklab_grid::cone sums them.
    struct alignas(16) Shares {
        uint32_t cone[4];
    };
    std::array<std::array<Shares, 256>, 3> coneShares_{};
    ZeroedTable<Cell> cells_;
    // Each list of a level: its length plus one (0 until made), and its entries, 256 places
    // for each.
    struct Lists {
        std::vector<uint32_t> length;
        ZeroedTable<uint8_t> entries;
    };
    std::array<Lists, 2> lists_;
    std::mutex listLock_;
    ZeroedTable<PoolEntry> pool_;
    // The first place is never used, so that a pool list's word is at least 512.
    std::atomic<size_t> poolUsed_{1};
};

}  // namespace tintwell
