#include "remap/OklabSearch.h"

#include <algorithm>

namespace tintwell {

OklabSearch::OklabSearch(const int32_t* red, const int32_t* green, const int32_t* blue,
                         int32_t count)
    : count_(count), cells_(size_t(PerAxis) * PerAxis * PerAxis, false), pool_(MaxPool, false) {
    for (int32_t i = 0; i < count; ++i) points_[i] = oklabPoint(red[i], green[i], blue[i]);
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

uint32_t OklabSearch::build(int32_t index) {
    uint32_t unclaimed = 0;
    // Another thread builds it: this target is answered by looking at every entry.
    if (!std::atomic_ref<uint32_t>(cells_[index])
             .compare_exchange_strong(unclaimed, Building, std::memory_order_acquire))
        return unclaimed == 0 ? Building : unclaimed;

    const int32_t lo[3] = {(index / (PerAxis * PerAxis)) << Shift,
                           (index / PerAxis % PerAxis) << Shift, (index % PerAxis) << Shift};
    const int32_t hi[3] = {lo[0] + (1 << Shift) - 1, lo[1] + (1 << Shift) - 1,
                           lo[2] + (1 << Shift) - 1};
    OklabPoint least, most;
    oklabBounds(lo, hi, least, most);
    const int32_t boxLo[3] = {least.l, least.a, least.b}, boxHi[3] = {most.l, most.a, most.b};

    // An entry whose least distance to the box exceeds some entry's greatest can never be
    // nearest there; those that reach it exactly are kept for ties.
    Candidate all[256];
    int32_t bound = 0x7FFFFFFF;
    for (int32_t j = 0; j < count_; ++j) {
        const int32_t p[3] = {points_[j].l, points_[j].a, points_[j].b};
        int32_t nearest = 0, farthest = 0;
        for (int k = 0; k < 3; ++k) {
            const int32_t n = std::max(boxLo[k] - p[k], 0) + std::max(p[k] - boxHi[k], 0);
            const int32_t f = std::max(std::abs(p[k] - boxLo[k]), std::abs(p[k] - boxHi[k]));
            nearest += n * n;
            farthest += f * f;
        }
        all[j] = {points_[j], nearest, j};
        bound = std::min(bound, farthest);
    }
    Candidate* end =
        std::remove_if(all, all + count_, [&](const Candidate& c) { return c.least > bound; });
    // Nearest possible first, so that a target stops reading early; equal bounds in index
    // order.
    std::sort(all, end, [](const Candidate& a, const Candidate& b) {
        return a.least != b.least ? a.least < b.least : a.index < b.index;
    });
    const size_t n = static_cast<size_t>(end - all);
    const size_t start = poolUsed_.fetch_add(n, std::memory_order_relaxed);
    uint32_t where = ScanAll;
    if (start + n <= MaxPool) {
        std::copy(all, end, pool_.data() + start);
        where = static_cast<uint32_t>(start << 9) | static_cast<uint32_t>(n);
    }
    std::atomic_ref<uint32_t>(cells_[index]).store(where, std::memory_order_release);
    return where;
}

}  // namespace tintwell
