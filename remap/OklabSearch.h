#pragma once

// The nearest entry in OKLab (the integer grid of model/ColorDifference.h), for the engine's
// "oklab" distance; its answer for every target is that of nearestEntryOklabScan.
//
// A target is first limited to the colour cube, so its answer depends on one of 2^24 colours
// alone, and the search is a table of those answers. The table is filled a cell at a time
// (4 units a side, 64 colours) when a target first lands in the cell, and a lookup is then
// two loads, no more than the RGB search's. Converting to OKLab costs more than the whole
// RGB lookup, so it is done once for each colour of a cell used and never per target, and a
// cell's 64 colours are converted and compared side by side in vector lanes.
//
// A cell is answered from the list of its block of 8 units a side, which holds every entry
// that can win anywhere in the block (itself from that of its block of 16 units, from all
// entries). The lists are found from the blocks' bounds in OKLab: every colour of an RGB box
// lies within the OKLab box of its corners' grid coordinates, so an entry whose least
// distance to that box exceeds another's greatest, or that another is nearer to at every
// point of the box, never wins there. The entry nearest the middle of a cell's box leaves out
// those it beats everywhere in it; where that is all the rest (about a cell in seven, on a
// palette spread over the cube), the cell is that entry's without converting a colour.
//
// Threads share one search. A cell is claimed by one thread, answered outside any lock and
// published with release; meanwhile other threads answer their own target from the block's
// lists. Lists are claimed the same way; a thread that needs one being made waits for it a
// little, then makes its own copy.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/ColorDifference.h"
#include "remap/ZeroedTable.h"

namespace tintwell {

class OklabSearch {
  public:
    // The entries' colours, 256 slots, of which the first `count` are the palette's.
    // `prefault` is for a search that several threads share (see NearestSearch::Prefault);
    // only the cells' states are read before they are written, and they are small enough to
    // be had at once whatever it says.
    OklabSearch(const int32_t* red, const int32_t* green, const int32_t* blue, int32_t count,
                bool prefault = false);

    int32_t find(int64_t r, int64_t g, int64_t b) {
        if (static_cast<uint64_t>(r | g | b) > 255) [[unlikely]] {
            r = limit(r);
            g = limit(g);
            b = limit(b);
        }
        const uint32_t at = place_[0][r] | place_[1][g] | place_[2][b];
        if (std::atomic_ref<const uint8_t>(state_[at >> 6]).load(std::memory_order_acquire) !=
            Answered) [[unlikely]]
            return findUnanswered(at, static_cast<uint32_t>(r), static_cast<uint32_t>(g),
                                  static_cast<uint32_t>(b));
        return answers_[at];
    }

    // The grid coordinates of a colour (each channel 0..255): oklabPoint's, from tables.
    OklabPoint point(int32_t r, int32_t g, int32_t b) const {
        using namespace oklab_grid;
        const uint16_t* roots = roots_;
        // The three channels' shares of the cone responses sum to at most 65535 * 65536, so
        // the sums and their rounding fit 32 unsigned bits and need no limit.
#if defined(__SSE2__)
        auto shares = [&](int32_t channel, int32_t v) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(coneShares_[channel][v]));
        };
        __m128i cones = _mm_add_epi32(_mm_add_epi32(shares(0, r), shares(1, g)), shares(2, b));
        cones = _mm_srli_epi32(_mm_add_epi32(cones, _mm_set1_epi32(32768)), 16);
        const int32_t l = roots[static_cast<size_t>(_mm_extract_epi16(cones, 0))];
        const int32_t m = roots[static_cast<size_t>(_mm_extract_epi16(cones, 2))];
        const int32_t s = roots[static_cast<size_t>(_mm_extract_epi16(cones, 4))];
#else
        auto cone = [&](int k) {
            return roots[(coneShares_[0][r][k] + coneShares_[1][g][k] + coneShares_[2][b][k] +
                          32768u) >>
                         16];
        };
        const int32_t l = cone(0), m = cone(1), s = cone(2);
#endif
        return {labOf(ToLab[0], l, m, s), labOf(ToLab[1], l, m, s), labOf(ToLab[2], l, m, s)};
    }

    // The grid coordinates of the 64 colours of a cell (red, green, blue from 0 to 63, in
    // 4-unit steps) as answering the cell finds them, 4 red by 4 green by 4 blue, blue
    // fastest.
    void cellPoints(int32_t red, int32_t green, int32_t blue, int32_t l[64], int32_t a[64],
                    int32_t b[64]) const;

    // The least and greatest grid coordinates of the colours of the box lo..hi, as
    // oklabBounds gives them.
    void bounds(const int32_t lo[3], const int32_t hi[3], OklabPoint& least,
                OklabPoint& most) const;

  private:
    static constexpr int32_t Shift = 2;
    static constexpr int32_t PerAxis = 256 >> Shift;
    static constexpr size_t Cells = size_t(PerAxis) * PerAxis * PerAxis;
    // The lists cells are answered from: blocks of 16 units from all entries, and of 8 units
    // from their block's.
    static constexpr int32_t ListShifts[2] = {4, 3};
    // A cell's state: Unanswered (0) until a thread claims it, Answering while it fills the
    // cell's answers, Answered once they are published.
    static constexpr uint8_t Answering = 1;
    static constexpr uint8_t Answered = 2;

    static int64_t limit(int64_t v) {
        return v < 0 ? 0 : v > 255 ? 255 : v;
    }

    // `at`: the colour's place in the answers (its cell times 64, then its place in the cell).
    int32_t findUnanswered(uint32_t at, uint32_t r, uint32_t g, uint32_t b);
    void answer(uint32_t cell);
    // The entries that can be nearest somewhere in the RGB box lo..hi, of the `n` in `from`,
    // in the order of `from`.
    size_t candidates(const uint8_t* from, size_t n, const int32_t lo[3], const int32_t hi[3],
                      uint8_t* out) const;
    // The list of level `level` holding the colour at, made when first asked for: its
    // entries in index order. Where another thread is making it, or one it is made from, the
    // entries are made again in `scratch`.
    using ListScratch = uint8_t[2][256];
    // The list if it is made, else null.
    const uint8_t* madeList(int32_t level, const int32_t at[3], size_t& n) const;
    const uint8_t* list(int32_t level, const int32_t at[3], size_t& n, ListScratch& scratch);

    int32_t count_;
    std::array<OklabPoint, 256> points_{};
    const uint16_t* roots_;  // oklab_grid::cubeRoots()
    // By channel (red, green, blue) and value: its share of each cone response, as
    // oklab_grid::cone sums them.
    alignas(16) uint32_t coneShares_[3][256][4] = {};
    // By channel and value: its part of a colour's place in the answers, the cell's 64
    // answers 4 red by 4 green by 4 blue, blue fastest, and the cells in the same order.
    std::array<std::array<uint32_t, 256>, 3> place_{};
    // Written only after their cell is claimed and read only after it is answered, so no page
    // is read before it is written and none needs to be had ahead.
    ZeroedTable<uint8_t> answers_;
    std::unique_ptr<uint8_t[]> state_;
    // Each list of a level: its word, 0 until claimed, Making while a thread makes it, then
    // its entries' first place in the pool times 512 plus their number. The pool holds each
    // list once, one after another, so that the few pages in use hold them all.
    static constexpr uint64_t Making = 1;
    static constexpr uint64_t FirstPlaced = 512;
    struct Lists {
        std::vector<uint64_t> word;
    };
    std::array<Lists, 2> lists_;
    // Room for every list at full length; its first place is never used.
    ZeroedTable<uint8_t> listPool_;
    std::atomic<size_t> listPoolUsed_{1};
    const uint8_t* placed(uint64_t word, size_t& n) const {
        n = static_cast<size_t>(word & 0x1FF);
        return listPool_.data() + (word >> 9);
    }
};

}  // namespace tintwell
