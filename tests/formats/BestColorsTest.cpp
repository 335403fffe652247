// The best method is held to a plain transcription of its rounds: every colour looks at every
// entry, every round.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "formats/TrueColor.h"
#include "model/ColorDifference.h"

namespace tintwell {
namespace {

// Flatter compresses the spread between common and rare colours: counts of 100 and 1 weigh 100 to
// 1 by pixels but only 10 to 1 by their roots, so a small cluster keeps more pull on the entries.
std::vector<double> weightsOf(const std::vector<ColorCount>& colors, RefineWeight weight) {
    std::vector<double> weights;
    for (const ColorCount& c : colors)
        weights.push_back(weight == RefineWeight::Pixels ? double(c.count)
                                                         : std::sqrt(double(c.count)));
    return weights;
}

// The reference for refineByKMeans. A round assigns each colour to its nearest active entry,
// checks whether the error has settled, moves entries to the weighted mean of their colours in
// CIELAB, then re-seeds the entries that got no colour. Weights come separately from the counts
// because a merged cell's root weight can't be worked out from its count.
std::vector<Rgb> plainRounds(const std::vector<ColorCount>& colors,
                             const std::vector<double>& weights, std::vector<Rgb> entries,
                             int32_t filled) {
    const size_t n = entries.size(), m = colors.size();
    std::vector<bool> active(n, false);
    // Entries from `filled` on hold only filler, so they take no colours until the re-seeding
    // below activates them.
    for (size_t j = 0; j < n && j < size_t(filled); ++j) active[j] = true;
    std::vector<LabColor> points(m);
    for (size_t i = 0; i < m; ++i) points[i] = cielab(colors[i].color);
    // An infinite previous error keeps the first round from counting as settled, since its own
    // error is finite.
    double last = INFINITY;
    for (int32_t round = 0; round < MaxRefineRounds; ++round) {
        std::vector<size_t> nearest(m);
        std::vector<double> distance(m);
        std::vector<LabColor> labs;
        for (const Rgb& e : entries) labs.push_back(cielab(e));
        for (size_t i = 0; i < m; ++i) {
            double best = INFINITY;
            for (size_t j = 0; j < n; ++j) {
                if (!active[j]) continue;
                const double d = squaredDifference(points[i], labs[j]);
                // The strict comparison gives a tie to the lower index. Of two equal entries the
                // later therefore gets no colour and is re-seeded.
                if (d < best) {
                    best = d;
                    nearest[i] = j;
                }
            }
            distance[i] = best;
        }
        std::vector<double> w(n, 0), l(n, 0), a(n, 0), b(n, 0);
        double error = 0;
        for (size_t i = 0; i < m; ++i) {
            // With no active entry, as when `filled` is 0, `nearest` means nothing and the
            // distance is infinite; adding it would spoil the error and the sums.
            if (distance[i] == INFINITY) continue;
            const size_t j = nearest[i];
            error += weights[i] * distance[i];
            w[j] += weights[i];
            l[j] += weights[i] * points[i].l;
            a[j] += weights[i] * points[i].a;
            b[j] += weights[i] * points[i].b;
        }
        // The error belongs to the entries as they stood before this round's move. Leaving the
        // loop at this point returns exactly the entries that were measured.
        const bool settled = error >= (1 - SettleShare) * last;
        last = error;
        bool full = true;
        // An inactive or empty entry keeps the rounds going even when the error has settled, so
        // that it still gets its chance to be re-seeded.
        for (size_t j = 0; j < n; ++j) full = full && active[j] && w[j] > 0;
        if (settled && full) break;
        bool changed = false;
        for (size_t j = 0; j < n; ++j) {
            // An entry without weight has no mean, and dividing by its zero sum would give NaN. It
            // keeps its colour until the next loop replaces it.
            if (!active[j] || w[j] == 0) continue;
            const Rgb moved = rgbFromCielab({l[j] / w[j], a[j] / w[j], b[j] / w[j]});
            changed |= moved != entries[j];
            entries[j] = moved;
        }
        // Each unused entry takes the colour with the largest weighted squared distance, still
        // measured from the entries before they moved. When nothing was active all those products
        // are infinite, the strict comparison keeps the first one, and the entries take the first
        // colours in order.
        for (size_t j = 0; j < n; ++j) {
            if (active[j] && w[j] > 0) continue;
            size_t worst = 0;
            double most = 0;
            for (size_t i = 0; i < m; ++i) {
                if (weights[i] * distance[i] > most) {
                    most = weights[i] * distance[i];
                    worst = i;
                }
            }
            // Every colour is now matched exactly or has just become an entry, so the remaining
            // unused entries keep what they hold. This is how a palette with more entries than
            // colours ends.
            if (most == 0) break;
            entries[j] = colors[worst].color;
            active[j] = true;
            // Takes this colour out of the running, so that the next unused entry in the same
            // round gets a different one.
            distance[worst] = 0;
            changed = true;
        }
        // With no entry moved or re-seeded, another round would only repeat this one.
        if (!changed) break;
    }
    return entries;
}

std::vector<Rgb> plainRounds(const std::vector<ColorCount>& colors, std::vector<Rgb> entries,
                             int32_t filled, RefineWeight weight) {
    return plainRounds(colors, weightsOf(colors, weight), std::move(entries), filled);
}

// Colours merged into cells `shift` bits wide, each at the mean of its colours by pixels, in
// the order of the first colour of each; and each cell's sum of the square roots of its
// colours' pixels.
struct PlainCells {
    std::vector<ColorCount> counts;
    // Not the root of the cell's count: colours of 9 and 16 pixels in one cell give 3 + 4 = 7,
    // where the root of 25 would be 5.
    std::vector<double> roots;
};
PlainCells plainCells(const std::vector<ColorCount>& colors, int shift) {
    std::map<uint32_t, size_t> cellOf;
    std::vector<double> red, green, blue;
    PlainCells cells;
    for (const ColorCount& c : colors) {
        const uint32_t key = uint32_t(c.color.red >> shift) << 16 |
                             uint32_t(c.color.green >> shift) << 8 | (c.color.blue >> shift);
        // emplace leaves an existing key alone, so a known cell returns its old index and a new
        // one gets the next. An index equal to red.size() therefore marks a new cell, whose sums
        // are added just below. The order matters because plainRounds settles ties by position.
        const size_t k = cellOf.emplace(key, cellOf.size()).first->second;
        if (k == red.size()) {
            red.push_back(0), green.push_back(0), blue.push_back(0);
            cells.counts.push_back({Rgb{}, 0});
            cells.roots.push_back(0);
        }
        const double n = double(c.count);
        red[k] += n * c.color.red, green[k] += n * c.color.green, blue[k] += n * c.color.blue;
        cells.counts[k].count += c.count;
        cells.roots[k] += std::sqrt(n);
    }
    // The sums become means: 3 pixels of value 10 and 1 of value 14 give 44 / 4 = 11.
    for (size_t k = 0; k < red.size(); ++k) {
        const double n = double(cells.counts[k].count);
        cells.counts[k].color = {uint8_t(std::lround(red[k] / n)),
                                 uint8_t(std::lround(green[k] / n)),
                                 uint8_t(std::lround(blue[k] / n))};
    }
    return cells;
}

// Pixels of a small picture: a few clusters of colours of different sizes, plus noise, so
// that clusters are shared, emptied and re-seeded along the way.
std::vector<uint32_t> picture(uint32_t seed, int32_t pixels) {
    std::mt19937 rng(seed);
    const uint32_t centres[] = {0x203040, 0xE0C020, 0x10A050, 0xF0F0F0, 0x802080};
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < pixels; ++i) {
        // Remainders 4 to 8 all fall on the last centre, so it gets five ninths of the clustered
        // pixels and each of the other four gets one ninth.
        const uint32_t c = centres[std::min<uint32_t>(rng() % 9, 4)];
        auto jitter = [&](int shift) {
            // Shifts the channel by -20 to 20; the clamp below keeps a bright channel such as 0xF0
            // from spilling over into its neighbour.
            const int v = int((c >> shift) & 0xFF) + int(rng() % 41) - 20;
            return uint32_t(std::clamp(v, 0, 255)) << shift;
        };
        out.push_back(rng() % 10 == 0 ? rng() & 0xFFFFFF : jitter(16) | jitter(8) | jitter(0));
    }
    countImageColors(out);
    return out;
}

// The palettes must agree exactly, so refineByKMeans has to follow the transcription in its ties
// and its order of re-seeding too, not merely reach a similar error.
TEST(BestColorsTest, RoundsAreThoseOfThePlainTranscription) {
    struct Case {
        uint32_t seed;
        int32_t pixels, entries, filled;
    };
    // The last has colours enough to be shared among threads, where there are processors; the
    // one before it has more entries than an entry's order of neighbours holds.
    const Case cases[] = {{1, 3000, 8, 8},   {2, 3000, 16, 5},   {3, 500, 32, 1},
                          {4, 4000, 3, 0},   {6, 600, 256, 256}, {8, 12000, 64, 64},
                          {7, 90000, 12, 12}};
    for (const Case& c : cases) {
        const auto colors = colorHistogram(picture(c.seed, c.pixels));
        // Makes sure that the large case really has as many distinct colours as it is there to
        // supply.
        if (c.pixels > 50000) {
            ASSERT_GT(colors.size(), 40000u);
        }
        // Entries past `filled` start as this filler. The others take every 37th colour of the
        // histogram, wrapping round at its end, so they are spread over it.
        std::vector<Rgb> start(size_t(c.entries), Rgb{7, 7, 7});
        for (int32_t j = 0; j < c.filled; ++j)
            start[j] = colors[size_t(j) * 37 % colors.size()].color;
        for (const RefineWeight weight : {RefineWeight::Pixels, RefineWeight::Flatter}) {
            SCOPED_TRACE(::testing::Message() << "seed " << c.seed << " weight " << int(weight));
            EXPECT_EQ(refineByKMeans(colors, start, c.filled, weight),
                      plainRounds(colors, start, c.filled, weight));
        }
    }
}

// The mean and the 95th percentile of the difference per pixel, every colour looking at every
// entry.
std::pair<double, double> plainDifference(const std::vector<ColorCount>& colors,
                                          const std::vector<Rgb>& entries) {
    // Pairs of a colour's difference from its nearest entry and its pixel count; sorted, they give
    // the percentile by pixels rather than by colours.
    std::vector<std::pair<double, uint64_t>> each;
    uint64_t total = 0;
    double sum = 0;
    std::vector<LabColor> labs;
    for (const Rgb& e : entries) labs.push_back(cielab(e));
    for (const ColorCount& c : colors) {
        double best = INFINITY;
        const LabColor point = cielab(c.color);
        for (const LabColor& e : labs)
            best = std::min(best, std::sqrt(squaredDifference(point, e)));
        each.push_back({best, c.count});
        sum += best * double(c.count);
        total += c.count;
    }
    std::sort(each.begin(), each.end());
    uint64_t seen = 0;
    // Walks up the differences until 95% of the pixels are covered. With 90 pixels at 1 and 10 at
    // 5, the first step reaches only 90, so the percentile is 5, while the mean is 1.4.
    for (const auto& [d, k] : each)
        if (double(seen += k) >= 0.95 * double(total)) return {sum / double(total), d};
    // Reached only when there are no colours, since otherwise the last step covers all the pixels.
    return {INFINITY, INFINITY};
}

// Lower is better. It adds up plain differences where the rounds work on squared ones, so more
// rounds can raise it; that is why callers compare scores instead of taking the latest palette.
double plainScore(const std::vector<ColorCount>& colors, const std::vector<Rgb>& entries) {
    const auto [mean, p95] = plainDifference(colors, entries);
    return mean + p95;
}

// Repeatedly moves an entry that is cheap to lose onto the worst-served colour, refines, and keeps
// the result only if the score falls. After each gain all the figures are computed afresh. Fewer
// than two entries leave no second-nearest to fall back on, and too much work skips the swaps
// altogether.
std::vector<Rgb> plainSwaps(const std::vector<ColorCount>& colors, std::vector<Rgb> entries) {
    const size_t n = entries.size(), m = colors.size();
    if (n < 2 || m * n > SwapWork) return entries;
    double best = plainScore(colors, entries);
    int32_t tries = 0;
    for (;;) {
        std::vector<double> loss(n, 0), cluster(n, 0), apart(m);
        std::vector<size_t> nearest(m);
        for (size_t i = 0; i < m; ++i) {
            std::vector<double> d;
            for (const Rgb& e : entries)
                d.push_back(squaredDifference(cielab(colors[i].color), cielab(e)));
            nearest[i] = size_t(std::min_element(d.begin(), d.end()) - d.begin());
            double second = INFINITY;
            for (size_t j = 0; j < n; ++j)
                if (j != nearest[i]) second = std::min(second, d[j]);
            apart[i] = std::sqrt(d[nearest[i]]);
            // `loss` is what removing the entry would cost, `cluster` what it costs now. A colour
            // of 10 pixels at 2 from its nearest entry and 5 from the second adds 30 to the loss
            // and 20 to the cluster.
            loss[nearest[i]] += double(colors[i].count) * (std::sqrt(second) - apart[i]);
            cluster[nearest[i]] += double(colors[i].count) * apart[i];
        }
        const size_t worst =
            size_t(std::max_element(cluster.begin(), cluster.end()) - cluster.begin());
        size_t farthest = 0;
        double far = -1;
        for (size_t i = 0; i < m; ++i) {
            if (nearest[i] == worst && apart[i] > far) {
                far = apart[i];
                farthest = i;
            }
        }
        // If even the costliest cluster has no colour away from its entry, every colour is matched
        // exactly and no swap can help.
        if (far <= 0) return entries;
        std::vector<size_t> order(n);
        for (size_t j = 0; j < n; ++j) order[j] = j;
        // Cheapest entries first, with equal losses in index order so that the sequence of tries
        // is fixed. Entries that no colour uses have a loss of 0.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t x, size_t y) { return loss[x] < loss[y]; });
        bool gained = false;
        for (size_t t = 0; t < std::min(n, MaxSwapsAtOnce) && !gained; ++t) {
            // `tries` runs on across passes, so this bounds the whole search, while the loop's own
            // limit bounds a single pass.
            if (tries++ == MaxSwapTries) return entries;
            std::vector<Rgb> moved = entries;
            moved[order[t]] = colors[farthest].color;
            moved = plainRounds(colors, moved, int32_t(n), RefineWeight::Pixels);
            const double score = plainScore(colors, moved);
            // Only a strict improvement counts, so the score falls with every accepted swap and
            // the search can't circle back.
            if (score < best) {
                best = score;
                entries = moved;
                gained = true;
            }
        }
        if (!gained) return entries;
    }
}

// Every colour of a block `reds` x 32 x 32 wide once: more colours than are reduced as they
// are, and close together, so that a palette of a hundred or so comes near PolishBelow.
std::vector<uint32_t> block(uint32_t reds) {
    // 32 reds make 32 x 32 x 32 = 32768 colours, 48 make 49152. `reds` must stay at or below 156
    // for red to fit in its byte.
    std::vector<uint32_t> pixels;
    for (uint32_t r = 100; r < 100 + reds; ++r)
        for (uint32_t g = 100; g < 132; ++g)
            for (uint32_t b = 100; b < 132; ++b) pixels.push_back(r << 16 | g << 8 | b);
    countImageColors(pixels);
    return pixels;
}

// The whole method: median cut, rounds by the square root of the pixels, rounds by pixels
// from there, the palette with the smaller mean plus 95th percentile, then the swaps; with
// many colours all of that on cells, and perhaps the finer rounds after.
TEST(BestColorsTest, PaletteIsTheMedianCutRefinedAsDescribed) {
    struct Case {
        std::vector<uint32_t> pixels;
        int32_t entries;
        // The path each case must take, checked against the limits along the way, so that a
        // changed constant shows up as a failure instead of quietly leaving a branch untested.
        bool swaps, merged, polished;
    };
    const Case cases[] = {
        {picture(9, 5000), 4, true, false, false},   {picture(10, 1200), 16, true, false, false},
        {picture(9, 5000), 64, false, false, false}, {picture(7, 90000), 12, false, true, false},
        {block(32), 140, false, true, true},         {block(48), 110, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "colours " << c.pixels.size() << " entries " << c.entries);
        const int32_t n = c.entries;
        std::vector<uint32_t> pixels = c.pixels;
        const auto colors = colorHistogram(pixels);
        ASSERT_EQ(colors.size() > MergeAbove, c.merged);
        const PlainCells cells = c.merged
                                     ? plainCells(colors, CellShift)
                                     : PlainCells{colors, weightsOf(colors, RefineWeight::Flatter)};
        // The same limit at which plainSwaps gives up, so `swaps` tells whether the swap search
        // runs for this case.
        EXPECT_EQ(cells.counts.size() * size_t(n) <= SwapWork, c.swaps);
        // reduceInto works on a copy, so nothing it does to its pixels can reach bestColors below.
        std::vector<uint32_t> copy = pixels;
        Palette cut(n, Rgb{1, 2, 3});
        const int32_t filled = reduceInto(cut, copy);
        std::vector<Rgb> start;
        for (int32_t j = 0; j < n; ++j) start.push_back(cut.color(j));
        const auto flatter = plainRounds(cells.counts, cells.roots, start, filled);
        // All n entries count as filled from here on, and the start is the flatter result rather
        // than the median cut.
        const auto byPixels = plainRounds(cells.counts, flatter, n, RefineWeight::Pixels);
        // An equal score goes to the palette refined by pixels.
        const auto chosen = plainScore(cells.counts, flatter) < plainScore(cells.counts, byPixels)
                                ? flatter
                                : byPixels;
        auto expected = plainSwaps(cells.counts, chosen);
        // Only the mean decides here, not the percentile, and it is measured on the cells, not on
        // the original colours.
        const bool polish = c.merged && plainDifference(cells.counts, expected).first < PolishBelow;
        EXPECT_EQ(polish, c.polished);
        if (polish)
            expected = plainRounds(plainCells(colors, CellShift - 1).counts, expected, n,
                                   RefineWeight::Pixels);

        const auto palette = bestColors(n, pixels, Rgb{1, 2, 3});
        ASSERT_EQ(palette->size(), n);
        for (int32_t j = 0; j < n; ++j) EXPECT_EQ(palette->color(j), expected[j]) << j;
        // And it is better than the median cut it starts from.
        EXPECT_LT(plainScore(colors, expected), plainScore(colors, start));
    }
}

// Colours along a line, crowded at one end: the rounds alone leave the sparse end far from
// any entry, and the swaps must find a palette no worse, and here better.
TEST(BestColorsTest, SwapsSpreadEntriesAlongAGradient) {
    std::vector<uint32_t> pixels;
    for (uint32_t v = 0; v < 256; ++v) {
        // Falls from 255 copies at v = 0 through 64 at v = 128 to a single one at v = 255.
        const uint32_t copies = 1 + (255 - v) * (255 - v) / 256;
        for (uint32_t k = 0; k < copies; ++k) pixels.push_back(v << 16 | (v / 2 + 64) << 8 | v);
    }
    countImageColors(pixels);
    const auto colors = colorHistogram(pixels);
    std::vector<uint32_t> copy = pixels;
    Palette cut(8, Rgb{});
    const int32_t filled = reduceInto(cut, copy);
    std::vector<Rgb> start;
    for (int32_t j = 0; j < 8; ++j) start.push_back(cut.color(j));
    const auto flatter = plainRounds(colors, start, filled, RefineWeight::Flatter);
    const auto byPixels = plainRounds(colors, flatter, 8, RefineWeight::Pixels);
    // The best that the rounds reach without swaps, which the finished palette must beat strictly.
    const double rounds = std::min(plainScore(colors, flatter), plainScore(colors, byPixels));
    const auto palette = bestColors(8, pixels, Rgb{});
    std::vector<Rgb> entries;
    for (int32_t j = 0; j < 8; ++j) entries.push_back(palette->color(j));
    EXPECT_LT(plainScore(colors, entries), rounds);
}

TEST(BestColorsTest, FewColoursAreAllKept) {
    std::vector<uint32_t> pixels = {0x0000FF, 0x00FF00, 0x00FF00, 0xFF0000, 0x0000FF};
    countImageColors(pixels);
    // Three distinct colours for five entries: useAllColors sets the expected order, and the last
    // entry must keep the filler.
    const auto all = useAllColors(5, pixels, Rgb{9, 9, 9});
    const auto best = bestColors(5, pixels, Rgb{9, 9, 9});
    ASSERT_EQ(best->size(), 5);
    for (int32_t j = 0; j < 5; ++j) EXPECT_EQ(best->color(j), all->color(j));
    EXPECT_EQ(best->color(4), (Rgb{9, 9, 9}));
}

TEST(BestColorsTest, MedianCutStaysTheDefault) {
    // Each call gets its own copy of the same pixels, so the first can't influence the second.
    std::vector<uint32_t> a = picture(5, 2000), b = a;
    const auto plain = reduceColors(16, a, Rgb{});
    const auto chosen = reduceColors(16, b, Rgb{}, ReduceMethod::MedianCut);
    for (int32_t j = 0; j < 16; ++j) EXPECT_EQ(plain->color(j), chosen->color(j));
}

}  // namespace
}  // namespace tintwell
