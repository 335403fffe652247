#include "remap/OklabSearch.h"

#include <algorithm>
#include <cstdlib>

namespace tintwell {

namespace {

// Entries tried as rivals when dropping those another beats everywhere in a box: the
// nearest to the box, which beat most of the rest. An entry kept in error only costs a
// comparison.
constexpr size_t Rivals = 8;

}  // namespace

OklabSearch::OklabSearch(const int32_t* red, const int32_t* green, const int32_t* blue,
                         int32_t count, bool prefault)
    : count_(count),
      roots_(&oklab_grid::cubeRoots()),
      cells_(size_t(PerAxis) * PerAxis * PerAxis, prefault),
      pool_(MaxPool, false) {
    for (size_t level = 0; level < lists_.size(); ++level) {
        const size_t perAxis = size_t(256) >> ListShifts[level];
        lists_[level].length.assign(perAxis * perAxis * perAxis, 0);
        lists_[level].entries = ZeroedTable<uint8_t>(perAxis * perAxis * perAxis * 256, prefault);
    }
    for (int32_t i = 0; i < count; ++i) points_[i] = oklabPoint(red[i], green[i], blue[i]);
    using namespace oklab_grid;
    for (int32_t channel = 0; channel < 3; ++channel) {
        for (int32_t v = 0; v < 256; ++v) {
            const uint32_t linear = linear16(static_cast<uint8_t>(v));
            uint32_t share[3];
            for (int32_t k = 0; k < 3; ++k)
                share[k] = static_cast<uint32_t>(ToCones[k][channel]) * linear;
            coneShares_[channel][v] = {{share[0], share[1], share[2], 0}};
        }
    }
}

int32_t OklabSearch::scan(const OklabPoint& t) const {
    int32_t best = 0x7FFFFFFF, bestIndex = 0;
    for (int32_t j = 0; j < count_; ++j) {
        const int32_t d = squaredDistance(t, points_[j]);
        if (d < best) {
            best = d;
            bestIndex = j;
        }
    }
    return bestIndex;
}

int32_t OklabSearch::nearestInPool(const OklabPoint& t, uint32_t word) const {
    // In index order, so the first strictly nearest is the scan's answer.
    const PoolEntry* e = pool_.data() + (word >> 9);
    const PoolEntry* end = e + (word & 0x1FF);
    int32_t best = INT32_MAX, bestIndex = 0;
    for (; e != end; ++e) {
        const int32_t dl = t.l - e->l, da = t.a - e->a, db = t.b - e->b;
        const int32_t d = dl * dl + da * da + db * db;
        if (d < best) {
            best = d;
            bestIndex = e->index;
        }
    }
    return bestIndex;
}

size_t OklabSearch::candidates(const uint8_t* from, size_t n, const int32_t lo[3],
                               const int32_t hi[3], bool ordered, Candidate* out) const {
    OklabPoint least, most;
    oklabBounds(lo, hi, least, most);
    const int64_t boxLo[3] = {least.l, least.a, least.b}, boxHi[3] = {most.l, most.a, most.b};
    // An entry whose least distance to the box exceeds some entry's greatest can never be
    // nearest there; those that reach it exactly are kept for ties.
    int64_t bound = INT64_MAX;
    for (size_t k = 0; k < n; ++k) {
        const OklabPoint& e = points_[from[k]];
        const int64_t p[3] = {e.l, e.a, e.b};
        int64_t nearest = 0, farthest = 0;
        for (int c = 0; c < 3; ++c) {
            const int64_t d =
                std::max<int64_t>(boxLo[c] - p[c], 0) + std::max<int64_t>(p[c] - boxHi[c], 0);
            const int64_t f = std::max(std::abs(p[c] - boxLo[c]), std::abs(p[c] - boxHi[c]));
            nearest += d * d;
            farthest += f * f;
        }
        out[k] = {e, nearest, from[k]};
        bound = std::min(bound, farthest);
    }
    Candidate* end =
        std::remove_if(out, out + n, [&](const Candidate& c) { return c.least > bound; });
    if (ordered)
        std::sort(out, end, [](const Candidate& a, const Candidate& b) {
            return a.least != b.least ? a.least < b.least : a.index < b.index;
        });
    const size_t kept = static_cast<size_t>(end - out);
    // The distance to c less that to o, |c|^2 - |o|^2 + 2 t.(o - c), is linear in the target
    // t, so its least value over the box lies at a corner and is exact: where it is positive,
    // or zero with o's index the lower, o beats c at every point of the box. Beating is
    // transitive, so an entry beaten by one that is itself dropped is rightly dropped too,
    // and the scan's answer for any target is never beaten there.
    auto norm = [](const OklabPoint& p) {
        return int64_t{p.l} * p.l + int64_t{p.a} * p.a + int64_t{p.b} * p.b;
    };
    bool beaten[256] = {};
    for (size_t j = 0; j < std::min(kept, Rivals); ++j) {
        const OklabPoint& o = out[j].point;
        const int64_t on = norm(o);
        for (size_t k = 0; k < kept; ++k) {
            if (k == j || beaten[k]) continue;
            const OklabPoint& c = out[k].point;
            const int64_t w[3] = {2 * int64_t{o.l - c.l}, 2 * int64_t{o.a - c.a},
                                  2 * int64_t{o.b - c.b}};
            int64_t lowest = norm(c) - on;
            for (int q = 0; q < 3; ++q) lowest += w[q] * (w[q] >= 0 ? boxLo[q] : boxHi[q]);
            beaten[k] = lowest > 0 || (lowest == 0 && out[j].index < out[k].index);
        }
    }
    size_t left = 0;
    for (size_t k = 0; k < kept; ++k)
        if (!beaten[k]) out[left++] = out[k];
    return left;
}

const uint8_t* OklabSearch::list(int32_t level, const int32_t at[3], size_t& n) {
    const int32_t shift = ListShifts[level], perAxis = 256 >> shift, side = 1 << shift;
    const size_t block = static_cast<size_t>(
        ((at[0] >> shift) * perAxis + (at[1] >> shift)) * perAxis + (at[2] >> shift));
    Lists& lists = lists_[static_cast<size_t>(level)];
    uint8_t* entries = lists.entries.data() + block * 256;
    auto length = [&] {
        return std::atomic_ref<uint32_t>(lists.length[block]).load(std::memory_order_acquire);
    };
    uint32_t w = length();
    if (w == 0) {
        // The list it is made from first, outside the lock, which that one takes too.
        uint8_t all[256];
        const uint8_t* from = all;
        size_t fromCount = static_cast<size_t>(count_);
        if (level == 0) {
            for (int32_t j = 0; j < count_; ++j) all[j] = static_cast<uint8_t>(j);
        } else {
            from = list(level - 1, at, fromCount);
        }
        std::lock_guard<std::mutex> hold(listLock_);
        w = length();
        if (w == 0) {
            const int32_t lo[3] = {at[0] >> shift << shift, at[1] >> shift << shift,
                                   at[2] >> shift << shift};
            const int32_t hi[3] = {lo[0] + side - 1, lo[1] + side - 1, lo[2] + side - 1};
            Candidate kept[256];
            const size_t k = candidates(from, fromCount, lo, hi, true, kept);
            for (size_t i = 0; i < k; ++i) entries[i] = static_cast<uint8_t>(kept[i].index);
            w = static_cast<uint32_t>(k) + 1;
            std::atomic_ref<uint32_t>(lists.length[block]).store(w, std::memory_order_release);
        }
    }
    n = w - 1;
    return entries;
}

uint32_t OklabSearch::build(int32_t index) {
    Cell& cell = cells_[static_cast<size_t>(index)];
    uint32_t unclaimed = 0;
    // Another thread builds it: this target is answered by looking at every entry.
    if (!std::atomic_ref<uint32_t>(cell.word).compare_exchange_strong(unclaimed, Building,
                                                                      std::memory_order_acquire))
        return unclaimed == 0 ? Building : unclaimed;

    const int32_t lo[3] = {(index / (PerAxis * PerAxis)) << Shift,
                           (index / PerAxis % PerAxis) << Shift, (index % PerAxis) << Shift};
    const int32_t hi[3] = {lo[0] + (1 << Shift) - 1, lo[1] + (1 << Shift) - 1,
                           lo[2] + (1 << Shift) - 1};
    static_assert(ListShifts[1] > Shift);
    size_t listed = 0;
    const uint8_t* list = this->list(1, lo, listed);
    Candidate found[256];
    const size_t n = candidates(list, listed, lo, hi, true, found);
    std::sort(found, found + n,
              [](const Candidate& a, const Candidate& b) { return a.index < b.index; });
    uint32_t word = ScanAll;
    if (n >= 1 && n <= InlineCount) {
        for (size_t k = 0; k < InlineCount; ++k) {
            const Candidate& c = found[k < n ? k : 0];
            cell.l[k] = static_cast<int16_t>(c.point.l);
            cell.a[k] = static_cast<int16_t>(c.point.a);
            cell.b[k] = static_cast<int16_t>(c.point.b);
            cell.index[k] = static_cast<uint8_t>(c.index);
        }
        word = FirstInline + static_cast<uint32_t>(n);
    } else {
        const size_t start = poolUsed_.fetch_add(n, std::memory_order_relaxed);
        if (start + n <= MaxPool) {
            for (size_t k = 0; k < n; ++k)
                pool_[start + k] = {
                    static_cast<int16_t>(found[k].point.l), static_cast<int16_t>(found[k].point.a),
                    static_cast<int16_t>(found[k].point.b), static_cast<uint8_t>(found[k].index)};
            word = static_cast<uint32_t>(start << 9) | static_cast<uint32_t>(n);
        }
    }
    std::atomic_ref<uint32_t>(cell.word).store(word, std::memory_order_release);
    return word;
}

}  // namespace tintwell
