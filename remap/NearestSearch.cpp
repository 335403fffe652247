#include "remap/NearestSearch.h"

#include <algorithm>
#include <limits>

namespace tintwell {

namespace {

using Wide = __int128;

Wide squaredDistance(int64_t r, int64_t g, int64_t b, int32_t er, int32_t eg, int32_t eb) {
    const Wide dr = Wide(r) - er, dg = Wide(g) - eg, db = Wide(b) - eb;
    return dr * dr + dg * dg + db * db;
}

// Largest squared distance from any integer point of [lo, hi] to v along one axis, and the
// smallest.
int32_t farthest(int32_t v, int32_t lo, int32_t hi) {
    const int32_t d = std::max(std::abs(v - lo), std::abs(v - hi));
    return d * d;
}
int32_t closest(int32_t v, int32_t lo, int32_t hi) {
    const int32_t d = v < lo ? lo - v : (v > hi ? v - hi : 0);
    return d * d;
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
    bool same = count == count_ && !cells_.empty();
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
    cells_.assign(static_cast<size_t>(CellsPerAxis) * CellsPerAxis * CellsPerAxis, Cell{});
    pool_.clear();
}

void NearestSearch::buildCell(int32_t cell) {
    const int32_t cb = cell % CellsPerAxis;
    const int32_t cg = (cell / CellsPerAxis) % CellsPerAxis;
    const int32_t cr = cell / (CellsPerAxis * CellsPerAxis);
    const int32_t rLo = GridLow + cr * CellSide, rHi = rLo + CellSide - 1;
    const int32_t gLo = GridLow + cg * CellSide, gHi = gLo + CellSide - 1;
    const int32_t bLo = GridLow + cb * CellSide, bHi = bLo + CellSide - 1;

    // Every point of the cell lies within `bound` of some entry, so an entry whose nearest
    // possible distance exceeds it never wins there. Keeping entries that reach the bound
    // exactly keeps every entry of a tie, and the list stays in index order for the tie rule.
    std::array<int32_t, 256> nearest{};
    int32_t bound = std::numeric_limits<int32_t>::max();
    for (int32_t i = 0; i < count_; ++i) {
        if (shadowed_[i]) continue;
        nearest[i] = closest(red_[i], rLo, rHi) + closest(green_[i], gLo, gHi) +
                     closest(blue_[i], bLo, bHi);
        const int32_t far = farthest(red_[i], rLo, rHi) + farthest(green_[i], gLo, gHi) +
                            farthest(blue_[i], bLo, bHi);
        bound = std::min(bound, far);
    }
    Cell& c = cells_[cell];
    c.start = static_cast<uint32_t>(pool_.size());
    for (int32_t i = 0; i < count_; ++i) {
        if (!shadowed_[i] && nearest[i] <= bound) {
            pool_.push_back({static_cast<uint8_t>(red_[i]), static_cast<uint8_t>(green_[i]),
                             static_cast<uint8_t>(blue_[i]), static_cast<uint8_t>(i)});
        }
    }
    c.count = static_cast<uint32_t>(pool_.size()) - c.start;
}

int32_t NearestSearch::findFar(int64_t r, int64_t g, int64_t b) const {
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
