#include "remap/OklabSearch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "remap/VectorLevel.h"
#include "remap/Waiting.h"

namespace tintwell {

namespace {

// Entries tried as rivals when dropping those another beats everywhere in a box: the
// nearest to the box, which beat most of the rest. An entry kept in error only costs a
// comparison.
constexpr size_t Rivals = 8;

// Eight 32-bit lanes; where the processor has no AVX2 the compiler makes each operation two
// of 128 bits.
using Lanes = int32_t __attribute__((vector_size(32)));

// Where a cell's colours take their shares of the cone responses from: channel[c][v][k] is
// channel c's value v of the cell's four (v 0..3) share of cone k.
struct CellShares {
    const uint32_t (*channel[3])[4];
};

// A cell's colours to the grid, as oklabPoint converts them.
using UnsignedLanes = uint32_t __attribute__((vector_size(32)));

// Each of l, a and b is eight sets of lanes, the cell's colours in order.
[[gnu::always_inline]] inline void cellPointsOfBody(const CellShares& shares, const uint16_t* roots,
                                                    Lanes* l, Lanes* a, Lanes* b) {
    using namespace oklab_grid;
    // The cone responses, each set of lanes one red by two greens by the four blues: green's
    // and blue's shares together for the even sets (greens 0 and 1) and the odd (2 and 3).
    UnsignedLanes cones[3][8];
    for (int32_t k = 0; k < 3; ++k) {
        const uint32_t(*red)[4] = shares.channel[0];
        const uint32_t(*green)[4] = shares.channel[1];
        const uint32_t(*blue)[4] = shares.channel[2];
        const UnsignedLanes blues = {blue[0][k], blue[1][k], blue[2][k], blue[3][k],
                                     blue[0][k], blue[1][k], blue[2][k], blue[3][k]};
        const UnsignedLanes greenBlue[2] = {
            blues + UnsignedLanes{green[0][k], green[0][k], green[0][k], green[0][k], green[1][k],
                                  green[1][k], green[1][k], green[1][k]},
            blues + UnsignedLanes{green[2][k], green[2][k], green[2][k], green[2][k], green[3][k],
                                  green[3][k], green[3][k], green[3][k]}};
#pragma GCC unroll 8
        for (int32_t i = 0; i < 8; ++i)
            cones[k][i] = (greenBlue[i & 1] + (red[i >> 1][k] + 32768u)) >> 16;
    }
    Lanes root[3][8];
    for (int32_t k = 0; k < 3; ++k)
        for (int32_t i = 0; i < 8; ++i)
#pragma GCC unroll 8
            for (int32_t j = 0; j < 8; ++j) root[k][i][j] = roots[cones[k][i][j]];
    for (int32_t i = 0; i < 8; ++i) {
        const Lanes cl = root[0][i], cm = root[1][i], cs = root[2][i];
        // An arithmetic shift, as labOf's.
        l[i] = (ToLab[0][0] * cl + ToLab[0][1] * cm + ToLab[0][2] * cs) >> 15;
        a[i] = (ToLab[1][0] * cl + ToLab[1][1] * cm + ToLab[1][2] * cs) >> 15;
        b[i] = (ToLab[2][0] * cl + ToLab[2][1] * cm + ToLab[2][2] * cs) >> 15;
    }
}
TINTWELL_VECTOR_VERSIONS(void, cellPointsOf,
                         (const CellShares& shares, const uint16_t* roots, Lanes* l, Lanes* a,
                          Lanes* b),
                         (shares, roots, l, a, b))

// The cell's answers: for each of its colours the first of the n candidates (in index order)
// nearest to it, eight colours side by side. Squared distances on the grid stay below 2^31.
[[gnu::always_inline]] inline void answerCellOfBody(const CellShares& shares, const uint16_t* roots,
                                                    const int32_t* el, const int32_t* ea,
                                                    const int32_t* eb, const int32_t* index,
                                                    size_t n, uint8_t* out) {
    Lanes l[8], a[8], b[8];
    cellPointsOfBody(shares, roots, l, a, b);
    for (int32_t i = 0; i < 8; ++i) {
        const Lanes tl = l[i], ta = a[i], tb = b[i];
        Lanes best = tl - tl + 0x7FFFFFFF, who = tl - tl;
        for (size_t c = 0; c < n; ++c) {
            const Lanes dl = tl - el[c], da = ta - ea[c], db = tb - eb[c];
            const Lanes d = dl * dl + da * da + db * db;
            const Lanes nearer = d < best;
            best = (d & nearer) | (best & ~nearer);
            who = (index[c] & nearer) | (who & ~nearer);
        }
#if defined(__SSE2__)
        __m128i halves[2];
        std::memcpy(halves, &who, sizeof halves);
        const __m128i words = _mm_packs_epi32(halves[0], halves[1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * 8), _mm_packus_epi16(words, words));
#else
        for (int32_t k = 0; k < 8; ++k) out[i * 8 + k] = static_cast<uint8_t>(who[k]);
#endif
    }
}
TINTWELL_VECTOR_VERSIONS(void, answerCellOf,
                         (const CellShares& shares, const uint16_t* roots, const int32_t* el,
                          const int32_t* ea, const int32_t* eb, const int32_t* index, size_t n,
                          uint8_t* out),
                         (shares, roots, el, ea, eb, index, n, out))

// An OKLab box: its least and greatest L, a and b.
struct Box {
    int32_t lo[3], hi[3];
};

// Entries side by side, padded to whole sets of lanes with copies of the first, which a test
// over all lanes may look at.
struct LabEntries {
    static constexpr size_t Sets = 256 / 8 + 1;
    Lanes l[Sets], a[Sets], b[Sets], norm[Sets], index[Sets];
    size_t n = 0;
    void add(const OklabPoint& p, int32_t i) {
        const size_t s = n >> 3, k = n & 7;
        l[s][k] = p.l;
        a[s][k] = p.a;
        b[s][k] = p.b;
        norm[s][k] = p.l * p.l + p.a * p.a + p.b * p.b;
        index[s][k] = i;
        ++n;
    }
    void pad() {
        for (size_t k = n; (k & 7) != 0; ++k) {
            l[k >> 3][k & 7] = l[0][0];
            a[k >> 3][k & 7] = a[0][0];
            b[k >> 3][k & 7] = b[0][0];
            norm[k >> 3][k & 7] = norm[0][0];
            index[k >> 3][k & 7] = index[0][0];
        }
    }
    size_t sets() const { return (n + 7) >> 3; }
    // Zeroes as many sets of `v` as there are of entries.
    void clear(Lanes* v) const { std::memset(v, 0, sets() * sizeof(Lanes)); }
};

// On the grid L lies in 0..4096 and a and b within +-1400, so every sum below, squared
// distances and the differences of two, stays far inside 32 bits.

// Each entry's least squared distance to the box, into `nearest`, and the least of their
// greatest, returned.
[[gnu::always_inline]] inline int32_t boxDistancesBody(const LabEntries& c, const Box& box,
                                                       Lanes* nearest) {
    Lanes bound = c.l[0] - c.l[0] + 0x7FFFFFFF;
    const Lanes zero = bound - bound;
    for (size_t s = 0; s < c.sets(); ++s) {
        const Lanes* p[3] = {&c.l[s], &c.a[s], &c.b[s]};
        Lanes least = zero, most = zero;
        for (int q = 0; q < 3; ++q) {
            const Lanes below = box.lo[q] - *p[q], above = *p[q] - box.hi[q];
            const Lanes out = (below > zero ? below : zero) + (above > zero ? above : zero);
            least += out * out;
            // The farther of the box's two sides, |p - lo| and |p - hi|.
            const Lanes toLo = below < zero ? -below : below, toHi = above < zero ? -above : above;
            const Lanes farther = toLo > toHi ? toLo : toHi;
            most += farther * farther;
        }
        nearest[s] = least;
        bound = most < bound ? most : bound;
    }
    int32_t b = bound[0];
    for (int k = 1; k < 8; ++k) b = std::min(b, static_cast<int32_t>(bound[k]));
    return b;
}
TINTWELL_VECTOR_VERSIONS(int32_t, boxDistances,
                         (const LabEntries& c, const Box& box, Lanes* nearest), (c, box, nearest))

// beaten becomes nonzero for each entry that entry `rival` is nearer to at every point of the
// box, or as near with a lower index. The distance to c less that to o, |c|^2 - |o|^2 +
// 2 t.(o - c), is linear in the target t, so its least value over the box lies at a corner and
// is exact. Beating is transitive, so an entry beaten by one that is itself beaten is rightly
// dropped too, and the scan's answer for any target is never beaten there. An entry never
// beats itself: its difference is 0 and its index is not lower.
[[gnu::always_inline]] inline void markBeatenBody(const LabEntries& c, size_t rival, const Box& box,
                                                  Lanes* beaten) {
    const size_t rs = rival >> 3, rk = rival & 7;
    const int32_t ol = c.l[rs][rk], oa = c.a[rs][rk], ob = c.b[rs][rk];
    const int32_t on = c.norm[rs][rk], oi = c.index[rs][rk];
    for (size_t s = 0; s < c.sets(); ++s) {
        const Lanes wl = 2 * (ol - c.l[s]), wa = 2 * (oa - c.a[s]), wb = 2 * (ob - c.b[s]);
        const Lanes zero = wl - wl;
        const Lanes lowest = c.norm[s] - on +
                             wl * (wl >= zero ? zero + box.lo[0] : zero + box.hi[0]) +
                             wa * (wa >= zero ? zero + box.lo[1] : zero + box.hi[1]) +
                             wb * (wb >= zero ? zero + box.lo[2] : zero + box.hi[2]);
        beaten[s] |= (lowest > zero) | ((lowest == zero) & (oi < c.index[s]));
    }
}
TINTWELL_VECTOR_VERSIONS(void, markBeaten,
                         (const LabEntries& c, size_t rival, const Box& box, Lanes* beaten),
                         (c, rival, box, beaten))

}  // namespace

OklabSearch::OklabSearch(const int32_t* red, const int32_t* green, const int32_t* blue,
                         int32_t count, bool)
    : count_(count),
      roots_(oklab_grid::cubeRoots().data()),
      answers_(Cells * 64, false),
      state_(new uint8_t[Cells]()) {
    size_t room = 1;
    for (size_t level = 0; level < lists_.size(); ++level) {
        const size_t perAxis = size_t(256) >> ListShifts[level];
        lists_[level].word.assign(perAxis * perAxis * perAxis, 0);
        room += perAxis * perAxis * perAxis * 256;
    }
    listPool_ = ZeroedTable<uint8_t>(room, false);
    for (int32_t i = 0; i < count; ++i) points_[i] = oklabPoint(red[i], green[i], blue[i]);
    for (uint32_t v = 0; v < 256; ++v) {
        place_[0][v] = (v >> Shift) << 18 | (v & 3) << 4;
        place_[1][v] = (v >> Shift) << 12 | (v & 3) << 2;
        place_[2][v] = (v >> Shift) << 6 | (v & 3);
    }
    using namespace oklab_grid;
    for (int32_t channel = 0; channel < 3; ++channel) {
        for (int32_t v = 0; v < 256; ++v) {
            const uint32_t linear = linear16(static_cast<uint8_t>(v));
            uint32_t share[3];
            for (int32_t k = 0; k < 3; ++k)
                share[k] = static_cast<uint32_t>(ToCones[k][channel]) * linear;
            for (int32_t k = 0; k < 3; ++k) coneShares_[channel][v][k] = share[k];
        }
    }
}

void OklabSearch::cellPoints(int32_t red, int32_t green, int32_t blue, int32_t l[64], int32_t a[64],
                             int32_t b[64]) const {
    const int32_t at[3] = {red << Shift, green << Shift, blue << Shift};
    const CellShares shares = {
        {coneShares_[0] + at[0], coneShares_[1] + at[1], coneShares_[2] + at[2]}};
    Lanes pl[8], pa[8], pb[8];
    cellPointsOf(shares, roots_, pl, pa, pb);
    std::memcpy(l, pl, sizeof pl);
    std::memcpy(a, pa, sizeof pa);
    std::memcpy(b, pb, sizeof pb);
}

void OklabSearch::bounds(const int32_t lo[3], const int32_t hi[3], OklabPoint& least,
                         OklabPoint& most) const {
    using namespace oklab_grid;
    // As oklabBounds finds them, from the tables: the roots at the two corners, and each of
    // L, a and b least where its weights take the low root where they are positive.
    int32_t low[3], high[3];
    for (int32_t k = 0; k < 3; ++k) {
        low[k] = roots_[(coneShares_[0][lo[0]][k] + coneShares_[1][lo[1]][k] +
                         coneShares_[2][lo[2]][k] + 32768u) >>
                        16];
        high[k] = roots_[(coneShares_[0][hi[0]][k] + coneShares_[1][hi[1]][k] +
                          coneShares_[2][hi[2]][k] + 32768u) >>
                         16];
    }
    int32_t out[2][3];
#pragma GCC unroll 3
    for (int32_t j = 0; j < 3; ++j) {
        int32_t atLeast[3], atMost[3];
#pragma GCC unroll 3
        for (int32_t k = 0; k < 3; ++k) {
            atLeast[k] = ToLab[j][k] >= 0 ? low[k] : high[k];
            atMost[k] = ToLab[j][k] >= 0 ? high[k] : low[k];
        }
        out[0][j] = labOf(ToLab[j], atLeast[0], atLeast[1], atLeast[2]);
        out[1][j] = labOf(ToLab[j], atMost[0], atMost[1], atMost[2]);
    }
    least = {out[0][0], out[0][1], out[0][2]};
    most = {out[1][0], out[1][1], out[1][2]};
}

size_t OklabSearch::candidates(const uint8_t* from, size_t n, const int32_t lo[3],
                               const int32_t hi[3], uint8_t* out) const {
    OklabPoint least, most;
    bounds(lo, hi, least, most);
    const Box box = {{least.l, least.a, least.b}, {most.l, most.a, most.b}};
    LabEntries c;
    for (size_t k = 0; k < n; ++k) c.add(points_[from[k]], from[k]);
    c.pad();
    Lanes nearest[LabEntries::Sets];
    // An entry whose least distance to the box exceeds some entry's greatest can never be
    // nearest there; those that reach it exactly are kept for ties.
    const int32_t bound = boxDistances(c, box, nearest);
    // The entries nearest to the box, first in index order where equally near, are tried as
    // rivals: they beat most of the rest.
    uint64_t order[256];
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
        const int32_t d = nearest[k >> 3][k & 7];
        if (d <= bound) order[kept++] = uint64_t(static_cast<uint32_t>(d)) << 8 | k;
    }
    const size_t rivals = std::min(kept, Rivals);
    std::partial_sort(order, order + rivals, order + kept);
    Lanes beaten[LabEntries::Sets];
    c.clear(beaten);
    for (size_t j = 0; j < rivals; ++j) markBeaten(c, order[j] & 0xFF, box, beaten);
    size_t left = 0;
    for (size_t k = 0; k < n; ++k)
        if (nearest[k >> 3][k & 7] <= bound && beaten[k >> 3][k & 7] == 0) out[left++] = from[k];
    return left;
}

const uint8_t* OklabSearch::madeList(int32_t level, const int32_t at[3], size_t& n) const {
    const int32_t shift = ListShifts[level], perAxis = 256 >> shift;
    const size_t block = static_cast<size_t>(
        ((at[0] >> shift) * perAxis + (at[1] >> shift)) * perAxis + (at[2] >> shift));
    const uint64_t w =
        std::atomic_ref<const uint64_t>(lists_[static_cast<size_t>(level)].word[block])
            .load(std::memory_order_acquire);
    return w >= FirstPlaced ? placed(w, n) : nullptr;
}

const uint8_t* OklabSearch::list(int32_t level, const int32_t at[3], size_t& n,
                                 ListScratch& scratch) {
    const int32_t shift = ListShifts[level], perAxis = 256 >> shift, side = 1 << shift;
    const size_t block = static_cast<size_t>(
        ((at[0] >> shift) * perAxis + (at[1] >> shift)) * perAxis + (at[2] >> shift));
    std::atomic_ref<uint64_t> word(lists_[static_cast<size_t>(level)].word[block]);
    uint64_t w = word.load(std::memory_order_acquire);
    if (w >= FirstPlaced) return placed(w, n);
    // Being made by another thread, which takes a microsecond or two: this one waits for it,
    // and makes its own copy of the same entries if it takes longer.
    const bool mine = w == 0 && word.compare_exchange_strong(w, Making, std::memory_order_acquire);
    for (int32_t spins = 0; !mine && w == Making && spins < SpinsBeforeSleeping; ++spins) {
        pauseSpinning();
        w = word.load(std::memory_order_acquire);
    }
    if (w >= FirstPlaced) return placed(w, n);
    uint8_t* entries = scratch[level];
    const uint8_t* from = scratch[level];
    size_t fromCount = static_cast<size_t>(count_);
    if (level == 0) {
        for (int32_t j = 0; j < count_; ++j) scratch[0][j] = static_cast<uint8_t>(j);
    } else {
        from = list(level - 1, at, fromCount, scratch);
    }
    const int32_t lo[3] = {at[0] >> shift << shift, at[1] >> shift << shift,
                           at[2] >> shift << shift};
    const int32_t hi[3] = {lo[0] + side - 1, lo[1] + side - 1, lo[2] + side - 1};
    // In place where it is made from its own scratch: each entry kept is written no later
    // than it is read.
    n = candidates(from, fromCount, lo, hi, entries);
    if (!mine) return entries;
    const size_t place = listPoolUsed_.fetch_add(n, std::memory_order_relaxed);
    std::memcpy(listPool_.data() + place, entries, n);
    word.store(uint64_t{place} << 9 | n, std::memory_order_release);
    return listPool_.data() + place;
}

int32_t OklabSearch::findUnanswered(uint32_t at, uint32_t r, uint32_t g, uint32_t b) {
    const uint32_t cell = at >> 6;
    uint8_t seen = 0;
    std::atomic_ref<uint8_t> state(state_[cell]);
    if (state.compare_exchange_strong(seen, Answering, std::memory_order_acquire)) {
        answer(cell);
        state.store(Answered, std::memory_order_release);
    } else if (seen != Answered) {
        // Another thread answers the cell: this target alone, from the entries of the
        // narrowest list made (the cell's own may still be being made), the first nearest
        // in index order. Waiting for the cell would keep two threads that meet the same
        // cells one behind the other.
        const int32_t colour[3] = {static_cast<int32_t>(r), static_cast<int32_t>(g),
                                   static_cast<int32_t>(b)};
        size_t n = static_cast<size_t>(count_);
        const uint8_t* entries = madeList(1, colour, n);
        if (!entries) entries = madeList(0, colour, n);
        const OklabPoint t = point(colour[0], colour[1], colour[2]);
        int64_t best = INT64_MAX;
        for (size_t k = 0; k < n; ++k) {
            const int32_t i = entries ? entries[k] : static_cast<int32_t>(k);
            best = std::min(best, int64_t{squaredDistance(t, points_[i])} << 8 | i);
        }
        return n == 0 ? 0 : static_cast<int32_t>(best & 0xFF);
    }
    return answers_[at];
}

void OklabSearch::answer(uint32_t cell) {
    uint8_t* out = answers_.data() + (size_t{cell} << 6);
    const int32_t lo[3] = {static_cast<int32_t>(cell >> 12) << Shift,
                           static_cast<int32_t>(cell >> 6 & 63) << Shift,
                           static_cast<int32_t>(cell & 63) << Shift};
    static_assert(ListShifts[1] > Shift);
    size_t n = 0;
    ListScratch scratch;
    const uint8_t* entries = list(1, lo, n, scratch);
    if (n <= 1) {
        std::memset(out, n == 1 ? entries[0] : 0, 64);
        return;
    }
    // The entry nearest the middle of the cell's box in OKLab is tried as the only rival
    // (candidates' test): those it does not beat at every point of the box are all that can
    // win in the cell besides it, and where there are none the cell is its own.
    const int32_t hi[3] = {lo[0] + (1 << Shift) - 1, lo[1] + (1 << Shift) - 1,
                           lo[2] + (1 << Shift) - 1};
    OklabPoint least, most;
    bounds(lo, hi, least, most);
    const Box box = {{least.l, least.a, least.b}, {most.l, most.a, most.b}};
    const OklabPoint middle = {(least.l + most.l) / 2, (least.a + most.a) / 2,
                               (least.b + most.b) / 2};
    LabEntries c;
    size_t rival = 0;
    int32_t nearest = INT32_MAX;
    for (size_t k = 0; k < n; ++k) {
        const OklabPoint& e = points_[entries[k]];
        c.add(e, entries[k]);
        const int32_t d = squaredDistance(middle, e);
        if (d < nearest) {
            nearest = d;
            rival = k;
        }
    }
    c.pad();
    Lanes beaten[LabEntries::Sets];
    c.clear(beaten);
    markBeaten(c, rival, box, beaten);
    // In index order, as the list is.
    alignas(32) int32_t el[256], ea[256], eb[256], index[256];
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
        if (beaten[k >> 3][k & 7] != 0) continue;
        const OklabPoint& e = points_[entries[k]];
        el[kept] = e.l;
        ea[kept] = e.a;
        eb[kept] = e.b;
        index[kept++] = entries[k];
    }
    if (kept == 1) {
        std::memset(out, entries[rival], 64);
        return;
    }
    const CellShares shares = {
        {coneShares_[0] + lo[0], coneShares_[1] + lo[1], coneShares_[2] + lo[2]}};
    answerCellOf(shares, roots_, el, ea, eb, index, kept, out);
}

}  // namespace tintwell
