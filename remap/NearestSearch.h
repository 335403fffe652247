#pragma once

// The fast nearest-entry search, for the engine's re-mapping only (callers see
// NearestEntry.h). For every target its answer is that of nearestEntryScan, the plain
// reference NearestSearchTest holds it to, on palettes chosen to trip a pruned search and
// on several threads at once.
//
// A target goes, by where it lies, to one of three tables of cells (find):
//   fine cells    8 units a side over the colour cube 0..255: every nearest match and most
//                 dither targets;
//   coarse cells  16 units a side over -192..447, around the cube: dither targets pushed
//                 out by errors;
//   far cells     beyond that, cells that grow with the distance from the cube, found
//                 through a small table of keys (findFar, findInFarCell); past +-2^14 every
//                 entry is looked at, in the reference's exact arithmetic.
// A fine or coarse cell keeps its four nearest candidates inline, compared at once
// (bestInline), and the rest, sorted by the least distance they can have in the cell, in a
// pool that findInRest reads only when one of them could still win. Cells are built when
// first used (buildCell), not from all entries but from the list of their block: 32 units a
// side over the whole grid, with the entries that can win anywhere in it (buildBlock,
// candidateKeys, dropDominated).
//
// With the OKLab distance every target goes to OklabSearch instead (OklabSearch.h).
//
// Threads share one search. A cell is claimed by one thread, built outside any lock and
// published with release; meanwhile other threads look at every entry. Far cells are claimed
// and blocks' lists added under buildLock_, and both are worked out outside it.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/PaletteDocument.h"
#include "remap/NearestEntry.h"
#include "remap/OklabSearch.h"
#include "remap/VectorLevel.h"
#include "remap/Waiting.h"
#include "remap/ZeroedTable.h"

namespace tintwell {

// Entries side by side for the search's domination test (NearestSearch.cpp), padded to a
// multiple of eight.
struct Contenders {
    alignas(32) int32_t red[256 + 8], green[256 + 8], blue[256 + 8], norm[256 + 8], index[256 + 8];
    size_t n = 0;
    void add(int32_t r, int32_t g, int32_t b, int32_t i) {
        red[n] = r;
        green[n] = g;
        blue[n] = b;
        norm[n] = r * r + g * g + b * b;
        index[n] = i;
        ++n;
    }
    // Copies of the first entry after the last, which a test over all slots may look at.
    void pad() {
        for (size_t k = n; k < ((n + 7) & ~size_t(7)); ++k) {
            red[k] = red[0];
            green[k] = green[0];
            blue[k] = blue[0];
            norm[k] = norm[0];
            index[k] = index[0];
        }
    }
};

// Gives the same index as nearestEntryScan for every target, much faster. It works from a
// copy of the entry colours: after anything that may have changed the document, call
// `refresh`, which re-reads the colours and throws away what it knew when one differs.
//
// Several threads may call `find` on one search at once: what it learns is published whole
// and read without a lock (see above). `refresh` needs the search to itself.
class NearestSearch {
  public:
    // Which cell tables get all their pages at once instead of each page when first used. A
    // search that several threads use wants them: the first write to a page that was only
    // read makes every core running the program drop its address translations. Nearest
    // matching uses the fine cells only; dithering both.
    enum class Prefault { None, Fine, All };

    explicit NearestSearch(const PaletteDocument& document, Prefault prefault = Prefault::None,
                           RemapDistance distance = RemapDistance::Rgb)
        : prefault_(prefault), distance_(distance) {
        refresh(document);
    }

    void refresh(const PaletteDocument& document);
    // Whether refresh would keep what the search knows: the document's first colorCount
    // entries are those it was built from. It only reads, so other threads may search
    // meanwhile.
    bool sameColors(const PaletteDocument& document) const;
    int32_t count() const { return count_; }

    int32_t find(int64_t r, int64_t g, int64_t b) {
        if (oklab_) [[unlikely]]
            return oklab_->find(r, g, b);
        if (static_cast<uint64_t>(r) < 256 && static_cast<uint64_t>(g) < 256 &&
            static_cast<uint64_t>(b) < 256) {
            const int32_t i = static_cast<int32_t>(
                ((r >> FineShift) * FinePerAxis + (g >> FineShift)) * FinePerAxis +
                (b >> FineShift));
            return findInCell(
                fine_, i, FineShift, 0, FinePerAxis,
                Target(static_cast<int32_t>(r), static_cast<int32_t>(g), static_cast<int32_t>(b)));
        }
        if (r >= GridLow && r < GridHigh && g >= GridLow && g < GridHigh && b >= GridLow &&
            b < GridHigh) {
            const int32_t i = static_cast<int32_t>(
                (((r - GridLow) >> CoarseShift) * CoarsePerAxis + ((g - GridLow) >> CoarseShift)) *
                    CoarsePerAxis +
                ((b - GridLow) >> CoarseShift));
            return findInCell(
                coarse_, i, CoarseShift, GridLow, CoarsePerAxis,
                Target(static_cast<int32_t>(r), static_cast<int32_t>(g), static_cast<int32_t>(b)));
        }
        return findFar(r, g, b);
    }

#if defined(__SSE2__)
    // The same for a target held as blue, green, red and 0 in 32-bit lanes, as dithering
    // keeps it, which saves taking it apart and putting it together again for the cube.
    // Inlined into the dither step: a call would cost as much as the cube's lookup.
    [[gnu::always_inline]] int32_t find(__m128i bgr0) {
        if (oklab_) [[unlikely]]
            return oklab_->find(_mm_cvtsi128_si32(_mm_shuffle_epi32(bgr0, _MM_SHUFFLE(2, 2, 2, 2))),
                                _mm_cvtsi128_si32(_mm_shuffle_epi32(bgr0, _MM_SHUFFLE(1, 1, 1, 1))),
                                _mm_cvtsi128_si32(bgr0));
        const __m128i outside = _mm_or_si128(bgr0, _mm_sub_epi32(_mm_set1_epi32(255), bgr0));
        if ((_mm_movemask_ps(_mm_castsi128_ps(outside)) & 7) == 0) {
            const __m128i lanes = _mm_packs_epi32(bgr0, bgr0);
            // (b >> 3) + 32 (g >> 3) in the first 32 bits, 1024 (r >> 3) in the next.
            const __m128i parts = _mm_madd_epi16(
                _mm_srli_epi16(lanes, FineShift),
                _mm_set_epi16(0, 0, 0, 0, 0, FinePerAxis * FinePerAxis, FinePerAxis, 1));
            const int32_t i = _mm_cvtsi128_si32(parts) + _mm_extract_epi16(parts, 2);
            return findInCell(fine_, i, FineShift, 0, FinePerAxis, Target(lanes));
        }
        // The same for the coarse cells around the cube, from the target's place in the grid.
        const __m128i inGrid = _mm_sub_epi32(bgr0, _mm_set1_epi32(GridLow));
        const __m128i outsideGrid =
            _mm_or_si128(inGrid, _mm_sub_epi32(_mm_set1_epi32(GridHigh - GridLow - 1), inGrid));
        if ((_mm_movemask_ps(_mm_castsi128_ps(outsideGrid)) & 7) == 0) {
            const __m128i parts = _mm_madd_epi16(
                _mm_srli_epi16(_mm_packs_epi32(inGrid, inGrid), CoarseShift),
                _mm_set_epi16(0, 0, 0, 0, 0, CoarsePerAxis * CoarsePerAxis, CoarsePerAxis, 1));
            const int32_t i = _mm_cvtsi128_si32(parts) + _mm_extract_epi16(parts, 2);
            return findInCell(coarse_, i, CoarseShift, GridLow, CoarsePerAxis,
                              Target(_mm_packs_epi32(bgr0, bgr0)));
        }
        const int32_t b = _mm_cvtsi128_si32(bgr0);
        const int32_t g = _mm_cvtsi128_si32(_mm_shuffle_epi32(bgr0, _MM_SHUFFLE(1, 1, 1, 1)));
        const int32_t r = _mm_cvtsi128_si32(_mm_shuffle_epi32(bgr0, _MM_SHUFFLE(2, 2, 2, 2)));
        // Within the far cells' reach (each channel above -FarLimit and below FarLimit), to
        // them directly: a sixth of a dither's targets may lie there.
        const __m128i inReach = _mm_add_epi32(bgr0, _mm_set1_epi32(FarLimit - 1));
        const __m128i outsideReach =
            _mm_or_si128(inReach, _mm_sub_epi32(_mm_set1_epi32(2 * FarLimit - 2), inReach));
        if ((_mm_movemask_ps(_mm_castsi128_ps(outsideReach)) & 7) == 0)
            return findInFarCell(r, g, b);
        return findFar(r, g, b);
    }
#endif

    // Row of `width` pixels of blue, green, red bytes into their entries in `out`, as find
    // gives them: a nearest match's whole work. A pixel of the colour before it takes the
    // same entry without a search.
    void findRow(const uint8_t* bgr, uint8_t* out, int32_t width);

  private:
    // The row for either vector level (findRow): the cube's lookup, compare and minimum are a
    // few instructions fewer each with AVX2, which a nearest match spends most of its time on.
    [[gnu::always_inline]] inline void findRowBody(const uint8_t* bgr, uint8_t* out, int32_t width);
#if defined(__x86_64__) || defined(__i386__)
    [[gnu::target("avx2")]] void findRowAvx2(const uint8_t* bgr, uint8_t* out, int32_t width);
#endif
    void findRowPlain(const uint8_t* bgr, uint8_t* out, int32_t width);

    // Targets in the colour cube (nearest match always, dither mostly) go through cells of 8
    // units, those around it (dither errors) through cells of 16, each cell with the list of
    // entries that can be nearest somewhere in it. The cells are built when first used, from
    // the lists of blocks of 32 units, so a cell looks at a few dozen entries instead of all.
    static constexpr int32_t FineShift = 3;
    static constexpr int32_t FinePerAxis = 256 >> FineShift;
    static constexpr int32_t CoarseShift = 4;
    static constexpr int32_t GridLow = -192;
    static constexpr int32_t CoarsePerAxis = 40;
    static constexpr int32_t GridHigh = GridLow + (CoarsePerAxis << CoarseShift);
    static constexpr int32_t BlockShift = 5;
    static constexpr int32_t BlocksPerAxis = (GridHigh - GridLow) >> BlockShift;
    static constexpr uint32_t Unbuilt = 0xFFFFFFFF;

    // Inside the grid a squared distance is below 2^23, so distance * 256 + index orders
    // candidates by distance and then by index, and the smallest key is the scan's answer.
    static constexpr int32_t KeyLimit = (1 << 23) - 1;
    static uint32_t key(int32_t distance, uint32_t index) {
        return (static_cast<uint32_t>(distance) << 8) | index;
    }

    // In the order of a target's lanes.
    struct Candidate {
        uint8_t blue, green, red, index;
    };
    // A target inside the grid: on SSE2 as blue, green, red, 0 in 16-bit lanes, twice over.
    struct Target {
#if defined(__SSE2__)
        explicit Target(__m128i l) : lanes(l) {}
        // From blue | green << 8 | red << 16.
        static Target packed(uint32_t color) {
            const __m128i once = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(color)),
                                                   _mm_setzero_si128());
            return Target(_mm_unpacklo_epi64(once, once));
        }
        Target(int32_t r, int32_t g, int32_t b)
            : lanes(_mm_set_epi16(0, static_cast<int16_t>(r), static_cast<int16_t>(g),
                                  static_cast<int16_t>(b), 0, static_cast<int16_t>(r),
                                  static_cast<int16_t>(g), static_cast<int16_t>(b))) {}
        int32_t red() const {
            return static_cast<int16_t>(_mm_extract_epi16(lanes, 2));
        }
        int32_t green() const {
            return static_cast<int16_t>(_mm_extract_epi16(lanes, 1));
        }
        int32_t blue() const {
            return static_cast<int16_t>(_mm_extract_epi16(lanes, 0));
        }
        __m128i lanes;
#else
        static Target packed(uint32_t color) {
            return Target(static_cast<int32_t>(color >> 16),
                          static_cast<int32_t>(color >> 8 & 0xFF),
                          static_cast<int32_t>(color & 0xFF));
        }
        Target(int32_t r, int32_t g, int32_t b) : r_(r), g_(g), b_(b) {}
        int32_t red() const {
            return r_;
        }
        int32_t green() const {
            return g_;
        }
        int32_t blue() const {
            return b_;
        }
        int32_t r_, g_, b_;
#endif
    };
    // A cell holds its four candidates nearest to it, compared without branches; the rest of
    // its list is in the pool, as keys of (nearest possible distance in the cell, index)
    // sorted, and needs looking at only when `restBound` (the first of them) does not exceed
    // the best key found. `where`: the rest's first place in the pool times 256 plus its
    // length; 0 until the cell is built (the pool's first place is never used).
    struct alignas(32) Cell {
        Candidate inline4[4];
        uint32_t restBound;
        uint32_t where;
    };
    // The pool holds this many keys in all, which bounds the memory a long dither with
    // wandering targets can take; cells built once it is full look at every entry.
    static constexpr size_t MaxPool = size_t(1) << 18;

    using CellTable = ZeroedTable<Cell>;

    // A cell's `where` once built: readers take it with acquire, so that what the builder
    // wrote before releasing it is seen whole.
    static uint32_t builtWhere(const Cell& cell) {
        return std::atomic_ref<const uint32_t>(cell.where).load(std::memory_order_acquire);
    }
    // `where` of a cell whose rest did not fit the pool: every entry is looked at.
    static constexpr uint32_t ScanAll = 0xFFFFFFFF;
    // `where` of a cell a thread is building. A built cell's is at least 256.
    static constexpr uint32_t Building = 1;

    [[gnu::always_inline]] int32_t findInCell(CellTable& table, int32_t index, int32_t shift,
                                              int32_t low, int32_t perAxis, const Target& t) {
        uint32_t where = builtWhere(table[index]);
        if (where == 0 || where == Building) {
            // While another thread builds the cell, every entry is looked at instead.
            if (where == Building || !buildCell(table, index, shift, low, perAxis))
                return scanNear(t.red(), t.green(), t.blue());
        }
        const Cell& cell = table[index];
        const uint32_t best = bestInline(cell, t);
        if (cell.restBound > best) return static_cast<int32_t>(best & 0xFF);
        return findInRest(t.red(), t.green(), t.blue(), cell, best);
    }

    // The smallest key of the four inline candidates.
    [[gnu::always_inline]] static uint32_t bestInline(const Cell& cell, const Target& t) {
#if defined(__SSE2__)
        // Four candidates at once: bytes widened to 16 bits, differences squared and summed
        // in pairs by madd, then the key of each and the smallest of the four. Keys stay
        // below 2^31, so signed comparisons order them.
        const __m128i packed = _mm_load_si128(reinterpret_cast<const __m128i*>(cell.inline4));
        const __m128i zero = _mm_setzero_si128();
        const __m128i colorMask = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        const __m128i lo =
            _mm_sub_epi16(t.lanes, _mm_and_si128(_mm_unpacklo_epi8(packed, zero), colorMask));
        const __m128i hi =
            _mm_sub_epi16(t.lanes, _mm_and_si128(_mm_unpackhi_epi8(packed, zero), colorMask));
        const __m128 sumsLo = _mm_castsi128_ps(_mm_madd_epi16(lo, lo));
        const __m128 sumsHi = _mm_castsi128_ps(_mm_madd_epi16(hi, hi));
        const __m128i distance = _mm_add_epi32(
            _mm_castps_si128(_mm_shuffle_ps(sumsLo, sumsHi, _MM_SHUFFLE(2, 0, 2, 0))),
            _mm_castps_si128(_mm_shuffle_ps(sumsLo, sumsHi, _MM_SHUFFLE(3, 1, 3, 1))));
        __m128i keys = _mm_or_si128(_mm_slli_epi32(distance, 8), _mm_srli_epi32(packed, 24));
        // Written as a comparison the compiler sees whole, so that where the processor has
        // a minimum of 32-bit lanes (SSE4.1 and later) it is that one instruction.
        auto smaller = [](__m128i a, __m128i other) {
            using Lanes = int32_t __attribute__((vector_size(16)));
            const Lanes x = (Lanes)a, y = (Lanes)other;
            return (__m128i)(x < y ? x : y);
        };
        keys = smaller(keys, _mm_shuffle_epi32(keys, _MM_SHUFFLE(1, 0, 3, 2)));
        keys = smaller(keys, _mm_shuffle_epi32(keys, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(keys));
#else
        uint32_t best = 0xFFFFFFFF;
        for (const Candidate& c : cell.inline4) {
            const int32_t dr = t.red() - c.red, dg = t.green() - c.green, db = t.blue() - c.blue;
            const uint32_t k = key(dr * dr + dg * dg + db * db, c.index);
            best = k < best ? k : best;
        }
        return best;
#endif
    }

    int32_t findInRest(int32_t r, int32_t g, int32_t b, const Cell& cell, uint32_t best) const;
    // Drops the entries of `keys` (in index bits) that one of the first beats everywhere in
    // the box from lo to hi; the rest keep their order.
    size_t dropDominated(uint32_t* keys, size_t n, const int32_t lo[3], const int32_t hi[3]) const;
    // Builds the cell unless another thread has claimed it; false then.
    bool buildCell(CellTable& table, int32_t index, int32_t shift, int32_t low, int32_t perAxis);
    void buildBlock(int32_t block);
    void dropCells();
    int32_t findFar(int64_t r, int64_t g, int64_t b);
    // Every entry, for targets whose squared distances fit 32 bits (|channel| < 2^14).
    int32_t scanNear(int32_t r, int32_t g, int32_t b) const;

    Prefault prefault_ = Prefault::None;
    RemapDistance distance_ = RemapDistance::Rgb;
    VectorLevel level_ = vectorLevel();
    // The search in OKLab, which answers every target when that is the distance.
    std::unique_ptr<OklabSearch> oklab_;
    int32_t count_ = 0;
    // Slots past `count_` repeat entry 0, so fixed-length scans can run over all 256.
    alignas(32) std::array<int32_t, 256> red_{};
    alignas(32) std::array<int32_t, 256> green_{};
    alignas(32) std::array<int32_t, 256> blue_{};
    // Entries whose colour repeats an earlier entry's can never win and are left out.
    // Lists of entries with their colours side by side, each padded with its first entry to
    // a multiple of eight so that fixed-length loops can run over it.
    struct EntryList {
        std::vector<uint8_t> red, green, blue;
        std::vector<uint8_t> index;
        void clear() {
            red.clear();
            green.clear();
            blue.clear();
            index.clear();
        }
        void reserve(size_t n) {
            red.reserve(n);
            green.reserve(n);
            blue.reserve(n);
            index.reserve(n);
        }
    };
    EntryList distinct_;
    size_t distinctCount_ = 0;
    // The same entries for the domination test of far cells, which tries them all.
    std::unique_ptr<Contenders> distinctContenders_;
    CellTable fine_;
    CellTable coarse_;
    struct Block {
        uint32_t start = Unbuilt;
        uint32_t count = 0;
    };
    std::vector<Block> blocks_;
    EntryList blockLists_;
    // Appends entries (indices) to `list`, padded; returns where they start.
    uint32_t appendList(EntryList& list, const uint8_t* indices, size_t n) const;
    // Never moves once made, so readers can follow `where` into it while keys are added.
    ZeroedTable<uint32_t> pool_;
    std::atomic<size_t> poolUsed_{0};
    // Held while a block's list is added or a far cell claimed; finding takes it only for
    // what is not there yet. That takes a fraction of a microsecond, and a thread put to sleep
    // at once on a contended mutex would hold up every dither row below its own, so waiting
    // threads spin first.
    BriefLock buildLock_;

    // Targets beyond the grid come from errors piling up where the image leaves the palette's
    // hull, a few per cent of a dither or a sixth of it. From far away the palette looks
    // small, so cells can grow with the distance from the cube and still hold only the few
    // entries that face them: side 2^(L-2) where 2^L is the largest channel's distance from
    // the cube's centre (measured: smaller cells are visited too rarely to repay building).
    // They are found through a small open-addressed table of keys that never grows.
    static constexpr size_t FarCellEntries = 16;
    static constexpr int32_t FarBits = 14;
    static constexpr size_t FarSlots = size_t(1) << FarBits;
    static constexpr int32_t FarLimit = 1 << 14;
    static constexpr uint32_t FarScan = 0xFF;  // more entries than a cell holds: scan them all
    // The candidates in ascending index order, so the first of equal distances wins, with
    // their colours side by side for comparing eight at once; the places past `count`
    // repeat the first. A shape of its own beside Cell, for speed: far out a cell keeps up
    // to sixteen candidates, not four and a rest, and its colours need 16-bit lanes.
    //
    // A cell also keeps its box (from `low`, `side` units along each channel), so that a
    // target can be tried against the cells it used last without its key: `side` is 0 until
    // the cell is written, and published with release once it is.
    struct FarCell {
        int32_t low[3];
        uint32_t side;
        uint32_t count;
        int16_t red[FarCellEntries], green[FarCellEntries], blue[FarCellEntries];
        uint8_t index[FarCellEntries];
    };
    ZeroedTable<FarCell> far_;
    // Each slot's key, kept apart from the cells so that probing reads few lines: 0 while
    // the slot is free, published with release once its cell is written.
    ZeroedTable<uint64_t> farKeys_;
    // Which cell each slot's key stands for. Cells are handed out in order, so only as much
    // of their table is touched as cells were built.
    ZeroedTable<uint32_t> farCellOf_;
    static constexpr size_t MaxFarCells = FarSlots / 2;
    size_t farUsed_ = 0;
    int32_t findInFarCell(int32_t r, int32_t g, int32_t b);
    // The cell of the key table whose box holds the target, built if it is not there yet
    // (its box's side is 0 while another thread builds it); null when the table is full.
    const FarCell* farCellFor(int32_t r, int32_t g, int32_t b);
    void buildFarCell(FarCell& cell, int32_t shift, int32_t r, int32_t g, int32_t b);
};

}  // namespace tintwell
