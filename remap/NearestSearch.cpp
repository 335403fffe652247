#include "remap/NearestSearch.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <new>

#include "remap/LeastOfEight.h"
#include "remap/VectorLevel.h"

namespace tintwell {

namespace {

using Wide = __int128;

Wide squaredDistance(int64_t r, int64_t g, int64_t b, int32_t er, int32_t eg, int32_t eb) {
    const Wide dr = Wide(r) - er, dg = Wide(g) - eg, db = Wide(b) - eb;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

int64_t limitTarget(int64_t v) {
    return std::clamp(v, -MaxTarget, MaxTarget);
}

int32_t nearestEntryScan(const PaletteDocument& document, int64_t r, int64_t g, int64_t b) {
    r = limitTarget(r);
    g = limitTarget(g);
    b = limitTarget(b);
    const int32_t count = colorCount(document);
    Wide best = std::numeric_limits<Wide>::max();
    int32_t bestIndex = 0;
    for (int32_t j = 0; j < count; ++j) {
        const Wide d =
            squaredDistance(r, g, b, document.red(j), document.green(j), document.blue(j));
        if (d < best) {
            best = d;
            bestIndex = j;
        }
    }
    return bestIndex;
}

int32_t nearestEntryOklabScan(const PaletteDocument& document, int64_t r, int64_t g, int64_t b) {
    const auto cube = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255));
    };
    const OklabPoint t = oklabPoint(cube(r), cube(g), cube(b));
    const int32_t count = colorCount(document);
    int64_t best = std::numeric_limits<int64_t>::max();
    int32_t bestIndex = 0;
    for (int32_t j = 0; j < count; ++j) {
        const OklabPoint e = oklabPoint(document.red(j), document.green(j), document.blue(j));
        const int64_t dl = t.l - e.l, da = t.a - e.a, db = t.b - e.b;
        const int64_t d = dl * dl + da * da + db * db;
        if (d < best) {
            best = d;
            bestIndex = j;
        }
    }
    return bestIndex;
}

bool NearestSearch::sameColors(const PaletteDocument& document) const {
    const int32_t count = colorCount(document);
    bool same = count == count_;
    for (int32_t i = 0; same && i < count; ++i) {
        same = red_[i] == document.red(i) && green_[i] == document.green(i) &&
               blue_[i] == document.blue(i);
    }
    return same;
}

void NearestSearch::refresh(const PaletteDocument& document) {
    if (!fine_.empty() && sameColors(document)) return;

    const int32_t count = colorCount(document);
    count_ = count;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t from = i < count ? i : 0;
        red_[i] = document.red(from);
        green_[i] = document.green(from);
        blue_[i] = document.blue(from);
    }
    // A repeated colour is never strictly nearer than its first occurrence.
    uint8_t distinct[256];
    size_t distinctCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        bool repeat = false;
        for (size_t k = 0; k < distinctCount && !repeat; ++k) {
            const uint8_t j = distinct[k];
            repeat = red_[j] == red_[i] && green_[j] == green_[i] && blue_[j] == blue_[i];
        }
        if (!repeat) distinct[distinctCount++] = static_cast<uint8_t>(i);
    }
    oklab_.reset();
    if (distance_ == RemapDistance::Oklab)
        oklab_ = std::make_unique<OklabSearch>(red_.data(), green_.data(), blue_.data(), count,
                                               prefault_ != Prefault::None);
    distinct_.clear();
    appendList(distinct_, distinct, distinctCount);
    distinctCount_ = distinctCount;
    if (!distinctContenders_) distinctContenders_ = std::make_unique<Contenders>();
    distinctContenders_->n = 0;
    for (size_t k = 0; k < distinctCount; ++k) {
        const uint8_t i = distinct[k];
        distinctContenders_->add(red_[i], green_[i], blue_[i], i);
    }
    distinctContenders_->pad();
    const size_t blocks = static_cast<size_t>(BlocksPerAxis) * BlocksPerAxis * BlocksPerAxis;
    blocks_.assign(blocks, Block{});
    blockLists_.clear();
    blockLists_.reserve(blocks * 256);
    dropCells();
}

void NearestSearch::dropCells() {
    fine_ = CellTable();
    coarse_ = CellTable();
    fine_ = CellTable(size_t(FinePerAxis) * FinePerAxis * FinePerAxis, prefault_ != Prefault::None);
    coarse_ = CellTable(size_t(CoarsePerAxis) * CoarsePerAxis * CoarsePerAxis,
                        prefault_ == Prefault::All);
    if (pool_.empty()) pool_ = ZeroedTable<uint32_t>(MaxPool, false);
    // The pool's first place is never used, so that a built cell's `where` is never 0.
    poolUsed_.store(1, std::memory_order_relaxed);
    far_ = ZeroedTable<FarCell>(MaxFarCells, false);
    farKeys_ = ZeroedTable<uint64_t>(FarSlots, false);
    farCellOf_ = ZeroedTable<uint32_t>(FarSlots, false);
    farUsed_ = 0;
}

namespace {

// Nearest and farthest squared distances from each entry to a box, eight entries at a time so
// the inner loop has a fixed length and vectorises. Returns the smallest farthest distance:
// every point of the box lies within it of some entry.
[[gnu::always_inline]] inline int32_t boxDistancesBody(const uint8_t* __restrict red,
                                                       const uint8_t* __restrict green,
                                                       const uint8_t* __restrict blue, size_t n8,
                                                       const int32_t lo[3], const int32_t hi[3],
                                                       int32_t* __restrict nearest) {
    // The box in locals, so the compiler need not fear that writing `nearest` changes it.
    const int32_t rLo = lo[0], gLo = lo[1], bLo = lo[2];
    const int32_t rHi = hi[0], gHi = hi[1], bHi = hi[2];
    int32_t bound[8];
    for (int j = 0; j < 8; ++j) bound[j] = std::numeric_limits<int32_t>::max();
    for (size_t k = 0; k < n8; k += 8) {
        int32_t rs[8], gs[8], bs[8];
        for (int j = 0; j < 8; ++j) {
            rs[j] = red[k + j];
            gs[j] = green[k + j];
            bs[j] = blue[k + j];
        }
        for (int j = 0; j < 8; ++j) {
            const int32_t r = rs[j], g = gs[j], b = bs[j];
            const int32_t nr = std::max(rLo - r, 0) + std::max(r - rHi, 0);
            const int32_t ng = std::max(gLo - g, 0) + std::max(g - gHi, 0);
            const int32_t nb = std::max(bLo - b, 0) + std::max(b - bHi, 0);
            nearest[k + j] = nr * nr + ng * ng + nb * nb;
            const int32_t fr = std::max(std::abs(r - rLo), std::abs(r - rHi));
            const int32_t fg = std::max(std::abs(g - gLo), std::abs(g - gHi));
            const int32_t fb = std::max(std::abs(b - bLo), std::abs(b - bHi));
            bound[j] = std::min(bound[j], fr * fr + fg * fg + fb * fb);
        }
    }
    int32_t smallest = bound[0];
    for (int j = 1; j < 8; ++j) smallest = std::min(smallest, bound[j]);
    return smallest;
}
TINTWELL_VECTOR_VERSIONS(int32_t, boxDistances,
                         (const uint8_t* __restrict red, const uint8_t* __restrict green,
                          const uint8_t* __restrict blue, size_t n8, const int32_t lo[3],
                          const int32_t hi[3], int32_t* __restrict nearest),
                         (red, green, blue, n8, lo, hi, nearest))

// The entries of `from` (indices) that can be nearest somewhere in the box, as keys of their
// nearest possible distance and index. An entry whose nearest possible distance exceeds the
// bound never wins there; keeping those that reach it exactly keeps every entry of a tie.
// Taking `from` instead of all entries is sound when it holds every entry that can win
// anywhere in a larger box around this one: the bound only grows, the list stays whole.
size_t candidateKeys(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                     const uint8_t* index, size_t n, const int32_t lo[3], const int32_t hi[3],
                     uint32_t* keys) {
    if (n == 0) return 0;
    alignas(32) int32_t nearest[256 + 8];
    // The padding past the list repeats its first entry, which changes no bound.
    const int32_t bound = boxDistances(red, green, blue, (n + 7) & ~size_t(7), lo, hi, nearest);
    size_t out = 0;
    for (size_t k = 0; k < n; ++k) {
        keys[out] = (static_cast<uint32_t>(std::min(nearest[k], (1 << 23) - 1)) << 8) | index[k];
        out += nearest[k] <= bound ? 1 : 0;
    }
    return out;
}

}  // namespace

uint32_t NearestSearch::appendList(EntryList& list, const uint8_t* indices, size_t n) const {
    const uint32_t start = static_cast<uint32_t>(list.index.size());
    const size_t n8 = (n + 7) & ~size_t(7);
    for (size_t k = 0; k < n8; ++k) {
        const uint8_t i = indices[k < n ? k : 0];
        list.red.push_back(static_cast<uint8_t>(red_[i]));
        list.green.push_back(static_cast<uint8_t>(green_[i]));
        list.blue.push_back(static_cast<uint8_t>(blue_[i]));
        list.index.push_back(i);
    }
    return start;
}

void NearestSearch::buildBlock(int32_t block) {
    const int32_t bb = block % BlocksPerAxis;
    const int32_t bg = (block / BlocksPerAxis) % BlocksPerAxis;
    const int32_t br = block / (BlocksPerAxis * BlocksPerAxis);
    constexpr int32_t Side = 1 << BlockShift;
    const int32_t lo[3] = {GridLow + br * Side, GridLow + bg * Side, GridLow + bb * Side};
    const int32_t hi[3] = {lo[0] + Side - 1, lo[1] + Side - 1, lo[2] + Side - 1};
    uint32_t keys[256];
    size_t n = candidateKeys(distinct_.red.data(), distinct_.green.data(), distinct_.blue.data(),
                             distinct_.index.data(), distinctCount_, lo, hi, keys);
    // Each block's list feeds the 64 fine cells (or 8 coarse ones) inside it, so a shorter
    // list pays for itself many times over.
    std::sort(keys, keys + n);
    n = dropDominated(keys, n, lo, hi);
    uint8_t indices[256];
    for (size_t k = 0; k < n; ++k) indices[k] = static_cast<uint8_t>(keys[k] & 0xFF);
    // Only the adding is done under the lock: a thread put off its processor while holding it
    // would hold up every other that needs a block.
    std::lock_guard<BriefLock> hold(buildLock_);
    Block& b = blocks_[block];
    if (std::atomic_ref<uint32_t>(b.start).load(std::memory_order_relaxed) != Unbuilt)
        return;  // another thread listed it meanwhile
    b.count = static_cast<uint32_t>(n);
    // The lists have room for every block reserved, so adding one never moves those that
    // other threads are reading.
    std::atomic_ref<uint32_t>(b.start).store(appendList(blockLists_, indices, n),
                                             std::memory_order_release);
}

bool NearestSearch::buildCell(CellTable& table, int32_t index, int32_t shift, int32_t low,
                              int32_t perAxis) {
    Cell& c = table[index];
    // The thread that claims the cell builds it; another finds it claimed and looks
    // elsewhere meanwhile. Cells are built outside the lock, so threads can build different
    // cells at once.
    uint32_t unclaimed = 0;
    if (!std::atomic_ref<uint32_t>(c.where).compare_exchange_strong(unclaimed, Building,
                                                                    std::memory_order_acquire))
        return false;
    const int32_t side = 1 << shift;
    const int32_t lo[3] = {low + (index / (perAxis * perAxis)) * side,
                           low + (index / perAxis) % perAxis * side, low + index % perAxis * side};
    const int32_t hi[3] = {lo[0] + side - 1, lo[1] + side - 1, lo[2] + side - 1};
    // Cells are aligned to blocks and smaller, so each lies in one block.
    const int32_t block =
        (((lo[0] - GridLow) >> BlockShift) * BlocksPerAxis + ((lo[1] - GridLow) >> BlockShift)) *
            BlocksPerAxis +
        ((lo[2] - GridLow) >> BlockShift);
    auto blockStart = [&] {
        return std::atomic_ref<const uint32_t>(blocks_[block].start)
            .load(std::memory_order_acquire);
    };
    if (blockStart() == Unbuilt) buildBlock(block);
    uint32_t keys[256];
    const uint32_t at = blockStart();
    size_t n = candidateKeys(blockLists_.red.data() + at, blockLists_.green.data() + at,
                             blockLists_.blue.data() + at, blockLists_.index.data() + at,
                             blocks_[block].count, lo, hi, keys);
    std::sort(keys, keys + n);
    // Four candidates cost the same as one, so thinning pays only where some would be left
    // for the slower rest.
    if (n > 4) n = dropDominated(keys, n, lo, hi);

    // Fewer than four candidates: the spare places repeat the first, which changes no minimum.
    for (size_t k = 0; k < 4; ++k) {
        const uint8_t i = static_cast<uint8_t>(keys[k < n ? k : 0] & 0xFF);
        c.inline4[k] = {static_cast<uint8_t>(blue_[i]), static_cast<uint8_t>(green_[i]),
                        static_cast<uint8_t>(red_[i]), i};
    }
    const size_t rest = n > 4 ? n - 4 : 0;
    // Places in the pool are taken, never given back, so no lock is needed for them.
    const size_t start = rest > 0 ? poolUsed_.fetch_add(rest, std::memory_order_relaxed) : 1;
    if (start + rest > MaxPool) {
        c.restBound = 0;
        std::atomic_ref<uint32_t>(c.where).store(ScanAll, std::memory_order_release);
        return true;
    }
    // The rest's first key with the index cleared: a candidate can only beat or tie the best
    // key when its nearest possible distance * 256 does not exceed it.
    c.restBound = rest > 0 ? keys[4] & ~uint32_t(0xFF) : 0xFFFFFFFF;
    std::copy(keys + 4, keys + 4 + rest, pool_.data() + start);
    std::atomic_ref<uint32_t>(c.where).store(
        static_cast<uint32_t>(start << 8) | static_cast<uint32_t>(rest), std::memory_order_release);
    return true;
}

namespace {

// beaten[k] becomes nonzero where entry (or, og, ob) with squared norm on and index oi is
// nearer than contender k everywhere in the box (lo, hi), or as near with a lower index.
// d(c) - d(o) = |c|^2 - |o|^2 + 2 t.(o - c) is linear in the target t, so its least value over
// the box lies at a corner, and exactly. Boxes lie within +-2^15 and colours within 0..255,
// so everything fits 32 bits. An entry never beats itself: its difference is 0 and its index
// is not lower. Without branches, so that it vectorises.
[[gnu::always_inline]] inline void markBeatenBody(const Contenders& c, int32_t or_, int32_t og,
                                                  int32_t ob, int32_t on, int32_t oi,
                                                  const int32_t lo[3], const int32_t hi[3],
                                                  int32_t* __restrict beaten) {
    const int32_t rLo = lo[0], gLo = lo[1], bLo = lo[2], rHi = hi[0], gHi = hi[1], bHi = hi[2];
    const size_t n8 = (c.n + 7) & ~size_t(7);
    for (size_t k = 0; k < n8; ++k) {
        const int32_t wr = 2 * (or_ - c.red[k]), wg = 2 * (og - c.green[k]),
                      wb = 2 * (ob - c.blue[k]);
        const int32_t least = c.norm[k] - on + wr * (wr >= 0 ? rLo : rHi) +
                              wg * (wg >= 0 ? gLo : gHi) + wb * (wb >= 0 ? bLo : bHi);
        beaten[k] |= (least > 0) | ((least == 0) & (oi < c.index[k]));
    }
}
TINTWELL_VECTOR_VERSIONS(void, markBeaten,
                         (const Contenders& c, int32_t or_, int32_t og, int32_t ob, int32_t on,
                          int32_t oi, const int32_t lo[3], const int32_t hi[3],
                          int32_t* __restrict beaten),
                         (c, or_, og, ob, on, oi, lo, hi, beaten))

}  // namespace

size_t NearestSearch::dropDominated(uint32_t* keys, size_t n, const int32_t lo[3],
                                    const int32_t hi[3]) const {
    // The distance bounds keep every entry whose nearest point of the box is no farther than
    // the box's farthest point from some entry, which leaves a dozen where two or three can
    // win. An entry that another beats at every point of the box never wins in it. Only the
    // first entries (the nearest to the box) are tried as rivals, which bounds the work on
    // clustered palettes; an entry kept in error only costs a comparison.
    if (n < 2) return n;
    constexpr size_t Rivals = 12;
    Contenders c;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = keys[k] & 0xFF;
        c.add(red_[i], green_[i], blue_[i], static_cast<int32_t>(i));
    }
    c.pad();
    alignas(32) int32_t beaten[256 + 8];
    std::fill(beaten, beaten + ((n + 7) & ~size_t(7)), 0);
    for (size_t j = 0; j < std::min(n, Rivals); ++j)
        markBeaten(c, c.red[j], c.green[j], c.blue[j], c.norm[j], c.index[j], lo, hi, beaten);
    size_t kept = 0;
    // Keys keep their order, so the first of the rest still bounds the rest.
    for (size_t k = 0; k < n; ++k)
        if (!beaten[k]) keys[kept++] = keys[k];
    return kept;
}

inline void NearestSearch::findRowBody(const uint8_t* bgr, uint8_t* out, int32_t width) {
    uint32_t previous = 0xFFFFFFFF;  // no colour remembered at the start of a row
    uint8_t index = 0;
    for (int32_t x = 0; x < width; ++x, bgr += 3) {
        const uint32_t color = bgr[0] | (bgr[1] << 8) | (uint32_t(bgr[2]) << 16);
        if (color != previous) {
            if (oklab_) [[unlikely]] {
                index = static_cast<uint8_t>(oklab_->find(bgr[2], bgr[1], bgr[0]));
            } else {
                // The fine cell of (r >> 3, g >> 3, b >> 3), straight from the packed bytes.
                const int32_t cell = static_cast<int32_t>(
                    ((color >> 9) & 0x7C00) | ((color >> 6) & 0x3E0) | ((color >> 3) & 0x1F));
                index = static_cast<uint8_t>(
                    findInCell(fine_, cell, FineShift, 0, FinePerAxis, Target::packed(color)));
            }
            previous = color;
        }
        out[x] = index;
    }
}

#if defined(__x86_64__) || defined(__i386__)
void NearestSearch::findRowAvx2(const uint8_t* bgr, uint8_t* out, int32_t width) {
    findRowBody(bgr, out, width);
}
#endif
void NearestSearch::findRowPlain(const uint8_t* bgr, uint8_t* out, int32_t width) {
    findRowBody(bgr, out, width);
}
void NearestSearch::findRow(const uint8_t* bgr, uint8_t* out, int32_t width) {
#if defined(__x86_64__) || defined(__i386__)
    if (level_ == VectorLevel::Avx2) {
        findRowAvx2(bgr, out, width);
        return;
    }
#endif
    findRowPlain(bgr, out, width);
}

int32_t NearestSearch::findInRest(int32_t r, int32_t g, int32_t b, const Cell& cell,
                                  uint32_t best) const {
    const uint32_t where = builtWhere(cell);
    if (where == ScanAll) return scanNear(r, g, b);
    const uint32_t* k = pool_.data() + (where >> 8);
    const uint32_t* end = k + (where & 0xFF);
    for (; k != end && (*k & ~uint32_t(0xFF)) <= best; ++k) {
        const uint32_t i = *k & 0xFF;
        const int32_t dr = r - red_[i], dg = g - green_[i], db = b - blue_[i];
        const uint32_t candidate = key(dr * dr + dg * dg + db * db, i);
        best = candidate < best ? candidate : best;
    }
    return static_cast<int32_t>(best & 0xFF);
}

namespace {

// Distances of all 256 slots side by side, then the first smallest: both loops vectorise.
// Slots past `count` repeat entry 0 and so can only tie with it, and a tie goes to the lower
// index.
[[gnu::always_inline]] inline int32_t firstNearestBody(const int32_t* red, const int32_t* green,
                                                       const int32_t* blue, int32_t count,
                                                       int32_t r, int32_t g, int32_t b) {
    alignas(32) int32_t d[256];
    for (int32_t j = 0; j < 256; ++j) {
        const int32_t dr = r - red[j], dg = g - green[j], db = b - blue[j];
        d[j] = dr * dr + dg * dg + db * db;
    }
    int32_t smallest = std::numeric_limits<int32_t>::max();
    for (int32_t j = 0; j < 256; ++j) smallest = std::min(smallest, d[j]);
    // The first slot holding it, also without an early exit so that it vectorises; a slot
    // past `count` repeats entry 0, which is found first.
    int32_t first = 255;
    for (int32_t j = 0; j < 256; ++j) first = std::min(first, d[j] == smallest ? j : 255);
    return first < count ? first : 0;
}
TINTWELL_VECTOR_VERSIONS(int32_t, firstNearest,
                         (const int32_t* red, const int32_t* green, const int32_t* blue,
                          int32_t count, int32_t r, int32_t g, int32_t b),
                         (red, green, blue, count, r, g, b))

}  // namespace

int32_t NearestSearch::scanNear(int32_t r, int32_t g, int32_t b) const {
    return firstNearest(red_.data(), green_.data(), blue_.data(), count_, r, g, b);
}

void NearestSearch::buildFarCell(FarCell& cell, int32_t shift, int32_t r, int32_t g, int32_t b) {
    const int32_t side = 1 << shift;
    // Arithmetic shifts round down, so the target lies in its cell on both sides of zero.
    const int32_t lo[3] = {(r >> shift) * side, (g >> shift) * side, (b >> shift) * side};
    const int32_t hi[3] = {lo[0] + side - 1, lo[1] + side - 1, lo[2] + side - 1};
    // Last, once the rest of the cell is written.
    const auto publishBox = [&] {
        std::copy(lo, lo + 3, cell.low);
        std::atomic_ref<uint32_t>(cell.side).store(static_cast<uint32_t>(side),
                                                   std::memory_order_release);
    };
    // So far out the distance bounds keep nearly every entry. The entry nearest the cell's
    // centre beats most of them everywhere in it, which one pass settles; the few left are
    // ordered by their distance to the centre (doubled, to stay in integers), so that the
    // nearest are tried first as rivals. Any entry may serve as the first rival, so the one
    // nearest the grid point at or next to the middle will do: the scan finds it, since
    // cells lie within +-2^14, where its distances fit 32 bits.
    const uint32_t centre =
        static_cast<uint32_t>(scanNear(lo[0] + side / 2, lo[1] + side / 2, lo[2] + side / 2));
    const Contenders& all = *distinctContenders_;
    alignas(32) int32_t beaten[256 + 8];
    std::fill(beaten, beaten + ((all.n + 7) & ~size_t(7)), 0);
    markBeaten(all, red_[centre], green_[centre], blue_[centre],
               red_[centre] * red_[centre] + green_[centre] * green_[centre] +
                   blue_[centre] * blue_[centre],
               static_cast<int32_t>(centre), lo, hi, beaten);
    std::pair<int64_t, uint32_t> order[256];
    size_t n = 0;
    for (size_t k = 0; k < distinctCount_; ++k) {
        if (beaten[k]) continue;
        const uint32_t i = distinct_.index[k];
        const int64_t dr = 2 * int64_t(red_[i]) - lo[0] - hi[0];
        const int64_t dg = 2 * int64_t(green_[i]) - lo[1] - hi[1];
        const int64_t db = 2 * int64_t(blue_[i]) - lo[2] - hi[2];
        order[n++] = {dr * dr + dg * dg + db * db, i};
    }
    uint32_t keys[256];
    std::sort(order, order + n);
    for (size_t k = 0; k < n; ++k) keys[k] = order[k].second;
    n = dropDominated(keys, n, lo, hi);
    if (n > FarCellEntries) {
        cell.count = FarScan;
        publishBox();
        return;
    }
    for (size_t k = 0; k < n; ++k) cell.index[k] = static_cast<uint8_t>(keys[k]);
    std::sort(cell.index, cell.index + n);
    for (size_t k = 0; k < FarCellEntries; ++k) {
        const uint8_t i = cell.index[k < n ? k : 0];
        cell.index[k] = i;
        cell.red[k] = static_cast<int16_t>(red_[i]);
        cell.green[k] = static_cast<int16_t>(green_[i]);
        cell.blue[k] = static_cast<int16_t>(blue_[i]);
    }
    cell.count = static_cast<uint32_t>(n);
    publishBox();
}

const NearestSearch::FarCell* NearestSearch::farCellFor(int32_t r, int32_t g, int32_t b) {
    const int32_t reach = std::max({std::abs(r - 128), std::abs(g - 128), std::abs(b - 128)});
    const int32_t level = 31 - __builtin_clz(static_cast<uint32_t>(reach | 1));
    const int32_t shift = std::max(level - 2, 0);
    // Cells of one level never overlap, and the level is part of the key, so no two cells
    // share one. Channel cells lie within +-2^14 and fit 16 bits with an offset.
    auto field = [shift](int32_t v) {
        return static_cast<uint64_t>((v >> shift) + 0x8000) & 0xFFFF;
    };
    const uint64_t key = (uint64_t(1) << 63) | (static_cast<uint64_t>(level) << 48) |
                         (field(r) << 32) | (field(g) << 16) | field(b);
    auto keyAt = [this](size_t slot) {
        return std::atomic_ref<const uint64_t>(farKeys_[slot]).load(std::memory_order_acquire);
    };
    const size_t home = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - FarBits));
    size_t slot = home;
    for (uint64_t k; (k = keyAt(slot)) != 0 && k != key;) slot = (slot + 1) & (FarSlots - 1);
    if (keyAt(slot) == 0) {
        size_t claimed;
        {
            std::lock_guard<BriefLock> hold(buildLock_);
            // Slots only fill, and only under the lock, so probing again here settles it.
            slot = home;
            for (uint64_t k; (k = keyAt(slot)) != 0 && k != key;)
                slot = (slot + 1) & (FarSlots - 1);
            if (keyAt(slot) != 0) return &far_[farCellOf_[slot]];
            // The table does not grow, so wandering targets cannot take memory without
            // bound; half its slots stay free for short probes, and targets beyond that
            // are answered by looking at every entry.
            if (farUsed_ >= MaxFarCells) return nullptr;
            claimed = farUsed_++;
            farCellOf_[slot] = static_cast<uint32_t>(claimed);
            std::atomic_ref<uint64_t>(farKeys_[slot]).store(key, std::memory_order_release);
        }
        // Built outside the lock, as a fine cell is: until its box is published, other
        // threads that find its key look at every entry instead.
        buildFarCell(far_[claimed], shift, r, g, b);
        return &far_[claimed];
    }
    return &far_[farCellOf_[slot]];
}

int32_t NearestSearch::findInFarCell(int32_t r, int32_t g, int32_t b) {
    // Piled-up errors drift slowly, so the cell of one of the last far targets is usually the
    // next's. Two are kept, since the rows a thread dithers side by side take turns, each in
    // a cell of its own. The hints are the thread's own, since threads share a search but not
    // their targets; they are only places in the table, which every search has, and a cell
    // whose box does not hold the target (one of another search, or not yet written) is
    // passed over.
    thread_local std::array<uint32_t, 2> recent{};
    const auto sideOf = [](const FarCell& cell) {
        return std::atomic_ref<const uint32_t>(cell.side).load(std::memory_order_acquire);
    };
    const auto holds = [&](const FarCell& cell) {
        const uint32_t side = sideOf(cell);
        if (side == 0) return false;
        return static_cast<uint32_t>(r - cell.low[0]) < side &&
               static_cast<uint32_t>(g - cell.low[1]) < side &&
               static_cast<uint32_t>(b - cell.low[2]) < side;
    };
    const FarCell* found = &far_[recent[0]];
    if (!holds(*found)) {
        found = &far_[recent[1]];
        if (holds(*found)) {
            std::swap(recent[0], recent[1]);
        } else {
            found = farCellFor(r, g, b);
            // Null when the table is full; a box of side 0 while another thread builds it.
            if (!found || sideOf(*found) == 0) return scanNear(r, g, b);
            recent[1] = recent[0];
            recent[0] = static_cast<uint32_t>(found - far_.data());
        }
    }
    const FarCell& cell = *found;
    if (cell.count == FarScan) return scanNear(r, g, b);
        // Channel distances lie below 2^14 + 255, so they fit 16 bits and their squares sum to
        // less than 2^31.
#if defined(__SSE2__)
    const __m128i tr = _mm_set1_epi16(static_cast<int16_t>(r));
    const __m128i tg = _mm_set1_epi16(static_cast<int16_t>(g));
    const __m128i tb = _mm_set1_epi16(static_cast<int16_t>(b));
    int32_t best = std::numeric_limits<int32_t>::max();
    size_t bestAt = 0;
    for (size_t k = 0; k < cell.count; k += 8) {
        const __m128i dr =
            _mm_sub_epi16(tr, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell.red + k)));
        const __m128i dg =
            _mm_sub_epi16(tg, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell.green + k)));
        const __m128i db =
            _mm_sub_epi16(tb, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell.blue + k)));
        const LeastOfEight eight = leastOfEight(dr, dg, db);
        if (eight.least < best) {
            best = eight.least;
            bestAt = k + static_cast<size_t>(eight.first);
        }
    }
    return cell.index[bestAt];
#else
    uint64_t best = ~uint64_t(0);
    for (size_t k = 0; k < cell.count; ++k) {
        const int32_t i = cell.index[k];
        const int32_t dr = r - red_[i], dg = g - green_[i], db = b - blue_[i];
        const uint64_t candidate =
            (static_cast<uint64_t>(dr * dr + dg * dg + db * db) << 8) | uint64_t(i);
        best = candidate < best ? candidate : best;
    }
    return static_cast<int32_t>(best & 0xFF);
#endif
}

int32_t NearestSearch::findFar(int64_t r, int64_t g, int64_t b) {
    if (r > -FarLimit && r < FarLimit && g > -FarLimit && g < FarLimit && b > -FarLimit &&
        b < FarLimit)
        return findInFarCell(static_cast<int32_t>(r), static_cast<int32_t>(g),
                             static_cast<int32_t>(b));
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
