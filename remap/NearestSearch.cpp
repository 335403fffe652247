#include "remap/NearestSearch.h"

#include <algorithm>
#include <limits>
#include <new>

namespace tintwell {

namespace {

using Wide = __int128;

Wide squaredDistance(int64_t r, int64_t g, int64_t b, int32_t er, int32_t eg, int32_t eb) {
    const Wide dr = Wide(r) - er, dg = Wide(g) - eg, db = Wide(b) - eb;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

int64_t limitTarget(int64_t v) { return std::clamp(v, -MaxTarget, MaxTarget); }

int32_t nearestEntryScan(const PaletteDocument& document, int64_t r, int64_t g, int64_t b) {
    r = limitTarget(r);
    g = limitTarget(g);
    b = limitTarget(b);
    const int32_t count = colorCount(document);
    Wide best = std::numeric_limits<Wide>::max();
    int32_t bestIndex = 0;
    for (int32_t j = 0; j < count; ++j) {
        const Wide d = squaredDistance(r, g, b, document.red(j), document.green(j),
                                       document.blue(j));
        if (d < best) {
            best = d;
            bestIndex = j;
        }
    }
    return bestIndex;
}

void NearestSearch::refresh(const PaletteDocument& document) {
    const int32_t count = colorCount(document);
    bool same = count == count_ && cells_ != nullptr;
    for (int32_t i = 0; same && i < count; ++i) {
        same = red_[i] == document.red(i) && green_[i] == document.green(i) &&
               blue_[i] == document.blue(i);
    }
    if (same) return;

    count_ = count;
    for (int32_t i = 0; i < count; ++i) {
        red_[i] = document.red(i);
        green_[i] = document.green(i);
        blue_[i] = document.blue(i);
    }
    for (int32_t i = count; i < 256; ++i) {
        red_[i] = red_[0];
        green_[i] = green_[0];
        blue_[i] = blue_[0];
    }
    // A repeated colour is never strictly nearer than its first occurrence.
    shadowed_.fill(false);
    for (int32_t i = 1; i < count; ++i) {
        for (int32_t j = 0; j < i; ++j) {
            if (!shadowed_[j] && red_[j] == red_[i] && green_[j] == green_[i] &&
                blue_[j] == blue_[i]) {
                shadowed_[i] = true;
                break;
            }
        }
    }
    everyEntry_.clear();
    for (int32_t i = 0; i < count; ++i) {
        if (!shadowed_[i])
            everyEntry_.push_back({static_cast<uint8_t>(red_[i]), static_cast<uint8_t>(green_[i]),
                                   static_cast<uint8_t>(blue_[i]), static_cast<uint8_t>(i)});
    }
    cells_.reset();
    cells_.reset(static_cast<Cell*>(
        std::calloc(static_cast<size_t>(CellsPerAxis) * CellsPerAxis * CellsPerAxis, sizeof(Cell))));
    if (!cells_) throw std::bad_alloc();
    blocks_.assign(static_cast<size_t>(BlocksPerAxis) * BlocksPerAxis * BlocksPerAxis, Block{});
    pool_.assign(1, Ranked{});
    blockPool_.clear();
}

// Nearest and farthest squared distances of each entry to a box, eight entries at a time so
// the inner loop has a fixed length and vectorises. Returns the smallest farthest distance.
__attribute__((target_clones("avx2", "default")))
static int32_t boxDistances(const int32_t* red, const int32_t* green, const int32_t* blue,
                            size_t n8, const int32_t lo[3], const int32_t hi[3],
                            int32_t* nearest) {
    int32_t bound[8];
    for (int j = 0; j < 8; ++j) bound[j] = std::numeric_limits<int32_t>::max();
    for (size_t k = 0; k < n8; k += 8) {
        for (int j = 0; j < 8; ++j) {
            const int32_t r = red[k + j], g = green[k + j], b = blue[k + j];
            const int32_t nr = std::max(lo[0] - r, 0) + std::max(r - hi[0], 0);
            const int32_t ng = std::max(lo[1] - g, 0) + std::max(g - hi[1], 0);
            const int32_t nb = std::max(lo[2] - b, 0) + std::max(b - hi[2], 0);
            nearest[k + j] = nr * nr + ng * ng + nb * nb;
            const int32_t fr = std::max(std::abs(r - lo[0]), std::abs(r - hi[0]));
            const int32_t fg = std::max(std::abs(g - lo[1]), std::abs(g - hi[1]));
            const int32_t fb = std::max(std::abs(b - lo[2]), std::abs(b - hi[2]));
            bound[j] = std::min(bound[j], fr * fr + fg * fg + fb * fb);
        }
    }
    int32_t smallest = bound[0];
    for (int j = 1; j < 8; ++j) smallest = std::min(smallest, bound[j]);
    return smallest;
}

void NearestSearch::candidatesFor(const int32_t lo[3], const int32_t hi[3],
                                  const Candidate* from, size_t n,
                                  std::vector<Ranked>& out) const {
    // Every point of the box lies within `bound` of some entry, so an entry whose nearest
    // possible distance exceeds it never wins there. Keeping entries that reach the bound
    // exactly keeps every entry of a tie, and the list stays in index order for the tie rule.
    // Taking `from` instead of all entries is sound when it holds every entry that can win
    // anywhere in a larger box around this one: the bound only grows, the list stays whole.
    if (n == 0) return;
    alignas(32) int32_t red[256] = {}, green[256] = {}, blue[256] = {}, nearest[256];
    const size_t n8 = (n + 7) & ~size_t(7);
    for (size_t k = 0; k < n8; ++k) {
        // Slots past the list repeat its first entry, which changes no bound.
        const Candidate& c = from[k < n ? k : 0];
        red[k] = c.red;
        green[k] = c.green;
        blue[k] = c.blue;
    }
    const int32_t bound = boxDistances(red, green, blue, n8, lo, hi, nearest);
    for (size_t k = 0; k < n; ++k) {
        if (nearest[k] <= bound) out.push_back({nearest[k], from[k]});
    }
}

void NearestSearch::buildBlock(int32_t block) {
    const int32_t bb = block % BlocksPerAxis;
    const int32_t bg = (block / BlocksPerAxis) % BlocksPerAxis;
    const int32_t br = block / (BlocksPerAxis * BlocksPerAxis);
    constexpr int32_t Side = CellSide << BlockShift;
    const int32_t lo[3] = {GridLow + br * Side, GridLow + bg * Side, GridLow + bb * Side};
    const int32_t hi[3] = {lo[0] + Side - 1, lo[1] + Side - 1, lo[2] + Side - 1};
    Block& b = blocks_[block];
    b.start = static_cast<uint32_t>(blockPool_.size());
    scratch_.clear();
    candidatesFor(lo, hi, everyEntry_.data(), everyEntry_.size(), scratch_);
    for (const Ranked& r : scratch_) blockPool_.push_back(r.entry);
    b.count = static_cast<uint32_t>(blockPool_.size()) - b.start;
}

void NearestSearch::buildCell(int32_t cell) {
    const int32_t cb = cell % CellsPerAxis;
    const int32_t cg = (cell / CellsPerAxis) % CellsPerAxis;
    const int32_t cr = cell / (CellsPerAxis * CellsPerAxis);
    const int32_t block = ((cr >> BlockShift) * BlocksPerAxis + (cg >> BlockShift)) * BlocksPerAxis +
                          (cb >> BlockShift);
    if (blocks_[block].start == Unbuilt) buildBlock(block);
    const int32_t lo[3] = {GridLow + cr * CellSide, GridLow + cg * CellSide, GridLow + cb * CellSide};
    const int32_t hi[3] = {lo[0] + CellSide - 1, lo[1] + CellSide - 1, lo[2] + CellSide - 1};
    const size_t start = pool_.size();
    if (start + 256 > MaxPool) {
        cells_[cell] = Scan;
        return;
    }
    candidatesFor(lo, hi, blockPool_.data() + blocks_[block].start, blocks_[block].count, pool_);
    std::sort(pool_.begin() + static_cast<ptrdiff_t>(start), pool_.end(),
              [](const Ranked& a, const Ranked& b) {
                  return a.nearest != b.nearest ? a.nearest < b.nearest : a.entry.index < b.entry.index;
              });
    cells_[cell] = static_cast<Cell>(start << 8) | static_cast<Cell>(pool_.size() - start - 1);
}

// Distances of all entries side by side, then the first smallest: both loops vectorise.
__attribute__((target_clones("avx2", "default")))
static int32_t firstNearest(const int32_t* red, const int32_t* green, const int32_t* blue,
                            int32_t count, int32_t r, int32_t g, int32_t b) {
    alignas(32) int32_t d[256];
    // All 256 slots, so the trip count is fixed: slots past `count` repeat entry 0 and so can
    // only tie with it, and a tie goes to the lower index.
    for (int32_t j = 0; j < 256; ++j) {
        const int32_t dr = r - red[j], dg = g - green[j], db = b - blue[j];
        d[j] = dr * dr + dg * dg + db * db;
    }
    int32_t smallest = std::numeric_limits<int32_t>::max();
    for (int32_t j = 0; j < 256; ++j) smallest = std::min(smallest, d[j]);
    for (int32_t j = 0; j < count; ++j)
        if (d[j] == smallest) return j;
    return 0;
}

int32_t NearestSearch::scanNear(int32_t r, int32_t g, int32_t b) const {
    return firstNearest(red_.data(), green_.data(), blue_.data(), count_, r, g, b);
}

int32_t NearestSearch::findFar(int64_t r, int64_t g, int64_t b) const {
    constexpr int64_t Near = 1 << 14;
    if (r > -Near && r < Near && g > -Near && g < Near && b > -Near && b < Near)
        return scanNear(static_cast<int32_t>(r), static_cast<int32_t>(g), static_cast<int32_t>(b));
    r = limitTarget(r);
    g = limitTarget(g);
    b = limitTarget(b);
    // Far from the colour cube, (t - c)^2 = (t - s)^2 + 2 (t - s)(s - c) + (s - c)^2 with s the
    // target pulled into 0..255; the first term is the same for every entry and is dropped,
    // which keeps the order of distances and keeps the sums small enough for 64 bits.
    constexpr int64_t Limit = int64_t(1) << 40;
    if (r > -Limit && r < Limit && g > -Limit && g < Limit && b > -Limit && b < Limit) {
        const int64_t sr = std::clamp<int64_t>(r, 0, 255), or_ = r - sr;
        const int64_t sg = std::clamp<int64_t>(g, 0, 255), og = g - sg;
        const int64_t sb = std::clamp<int64_t>(b, 0, 255), ob = b - sb;
        int64_t best = std::numeric_limits<int64_t>::max();
        int32_t bestIndex = 0;
        for (int32_t j = 0; j < count_; ++j) {
            const int64_t dr = sr - red_[j], dg = sg - green_[j], db = sb - blue_[j];
            const int64_t d = 2 * (or_ * dr + og * dg + ob * db) + dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                bestIndex = j;
            }
        }
        return bestIndex;
    }
    Wide best = std::numeric_limits<Wide>::max();
    int32_t bestIndex = 0;
    for (int32_t j = 0; j < count_; ++j) {
        const Wide d = squaredDistance(r, g, b, red_[j], green_[j], blue_[j]);
        if (d < best) {
            best = d;
            bestIndex = j;
        }
    }
    return bestIndex;
}

}  // namespace tintwell
