#include "remap/OklabSearch.h"

#include <algorithm>

namespace tintwell {

OklabSearch::OklabSearch(const int32_t* red, const int32_t* green, const int32_t* blue,
                         int32_t count)
    : count_(count),
      cells_(size_t(PerAxis) * PerAxis * PerAxis, false),
      blockLists_(1 + size_t(BlocksPerAxis) * BlocksPerAxis * BlocksPerAxis * 256),
      pool_(MaxPool, false) {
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

size_t OklabSearch::candidates(const uint8_t* from, size_t n, const int32_t lo[3],
                               const int32_t hi[3], Candidate* out) const {
    OklabPoint least, most;
    oklabBounds(lo, hi, least, most);
    const int32_t boxLo[3] = {least.l, least.a, least.b}, boxHi[3] = {most.l, most.a, most.b};
    // An entry whose least distance to the box exceeds some entry's greatest can never be
    // nearest there; those that reach it exactly are kept for ties.
    int32_t bound = 0x7FFFFFFF;
    for (size_t k = 0; k < n; ++k) {
        const OklabPoint& e = points_[from[k]];
        const int32_t p[3] = {e.l, e.a, e.b};
        int32_t nearest = 0, farthest = 0;
        for (int c = 0; c < 3; ++c) {
            const int32_t d = std::max(boxLo[c] - p[c], 0) + std::max(p[c] - boxHi[c], 0);
            const int32_t f = std::max(std::abs(p[c] - boxLo[c]), std::abs(p[c] - boxHi[c]));
            nearest += d * d;
            farthest += f * f;
        }
        out[k] = {e, nearest, from[k]};
        bound = std::min(bound, farthest);
    }
    Candidate* end =
        std::remove_if(out, out + n, [&](const Candidate& c) { return c.least > bound; });
    std::sort(out, end, [](const Candidate& a, const Candidate& b) {
        return a.least != b.least ? a.least < b.least : a.index < b.index;
    });
    return static_cast<size_t>(end - out);
}

const uint8_t* OklabSearch::blockList(int32_t block, size_t& n) {
    auto where = [&] {
        return std::atomic_ref<uint32_t>(blocks_[block]).load(std::memory_order_acquire);
    };
    uint32_t w = where();
    if (w == 0) {
        std::lock_guard<std::mutex> hold(blockLock_);
        w = where();
        if (w == 0) {
            constexpr int32_t Side = 1 << BlockShift;
            const int32_t lo[3] = {block / (BlocksPerAxis * BlocksPerAxis) * Side,
                                   block / BlocksPerAxis % BlocksPerAxis * Side,
                                   block % BlocksPerAxis * Side};
            const int32_t hi[3] = {lo[0] + Side - 1, lo[1] + Side - 1, lo[2] + Side - 1};
            uint8_t all[256];
            for (int32_t j = 0; j < count_; ++j) all[j] = static_cast<uint8_t>(j);
            Candidate kept[256];
            const size_t k = candidates(all, static_cast<size_t>(count_), lo, hi, kept);
            for (size_t i = 0; i < k; ++i)
                blockLists_[blockListsUsed_ + i] = static_cast<uint8_t>(kept[i].index);
            w = static_cast<uint32_t>(blockListsUsed_ << 9) | static_cast<uint32_t>(k);
            blockListsUsed_ += k;
            std::atomic_ref<uint32_t>(blocks_[block]).store(w, std::memory_order_release);
        }
    }
    n = w & 0x1FF;
    return blockLists_.data() + (w >> 9);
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
    constexpr int32_t Ratio = BlockShift - Shift;
    const int32_t block =
        ((lo[0] >> BlockShift) * BlocksPerAxis + (lo[1] >> BlockShift)) * BlocksPerAxis +
        (lo[2] >> BlockShift);
    static_assert(Ratio > 0);
    size_t listed = 0;
    const uint8_t* list = blockList(block, listed);
    Candidate found[256];
    const size_t n = candidates(list, listed, lo, hi, found);
    const size_t start = poolUsed_.fetch_add(n, std::memory_order_relaxed);
    uint32_t where = ScanAll;
    if (start + n <= MaxPool) {
        std::copy(found, found + n, pool_.data() + start);
        where = static_cast<uint32_t>(start << 9) | static_cast<uint32_t>(n);
    }
    std::atomic_ref<uint32_t>(cells_[index]).store(where, std::memory_order_release);
    return where;
}

}  // namespace tintwell
