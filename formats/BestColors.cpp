// The best method of reducing an image's colours: k-means rounds in CIELAB from the median
// cut's palette (TrueColor.h says what a round does).
//
// The rounds give every colour to its nearest entry. Looking at every entry for every colour
// would cost the image's colours times the palette's size each round; instead a colour starts
// from the entry it had last round (in the first, the one its neighbour in the list got) and
// looks at the other entries in order of their distance from that one, stopping at the first
// that lies too far from it to be nearer than the best found (the triangle inequality, with a
// margin far above the doubles' rounding). Every entry that could be as near is still looked
// at, and its distance is computed as a plain look at all entries would, so the outcome is
// exactly that of the plain look, ties included.

#include <algorithm>
#include <cmath>
#include <numeric>

#include "formats/TrueColor.h"
#include "model/ColorDifference.h"

namespace tintwell {
namespace {

constexpr double Margin = 1e-7;

// A colour's weight in the rounds: its pixel count, or that to the power 3/4 (from square
// roots alone, which every machine rounds alike).
double weightOf(uint64_t count, RefineWeight weight) {
    const double c = static_cast<double>(count);
    return weight == RefineWeight::Pixels ? c : std::sqrt(c) * std::sqrt(std::sqrt(c));
}

struct Point {
    LabColor lab;
    double weight;
};

class Rounds {
  public:
    Rounds(const std::vector<ColorCount>& colors, std::vector<Rgb> entries, int32_t filled,
           RefineWeight weight)
        : colors_(colors), entries_(std::move(entries)) {
        points_.reserve(colors.size());
        for (const ColorCount& c : colors)
            points_.push_back({cielab(c.color), weightOf(c.count, weight)});
        const size_t n = entries_.size();
        active_.assign(n, false);
        labs_.resize(n);
        for (size_t j = 0; j < n && j < static_cast<size_t>(std::max(filled, 0)); ++j) {
            active_[j] = true;
            labs_[j] = cielab(entries_[j]);
        }
        assigned_.assign(colors.size(), -1);
        distance_.assign(colors.size(), 0);
    }

    std::vector<Rgb> run(const std::function<void(int32_t round)>& eachRound) {
        if (points_.empty()) return entries_;
        for (int32_t round = 0; round < MaxRefineRounds; ++round) {
            assign();
            const bool changed = update();
            if (eachRound) eachRound(changed ? round + 1 : MaxRefineRounds);
            if (!changed) break;
        }
        return entries_;
    }

    // The CIE76 differences per pixel between each colour and its nearest entry now.
    Difference difference() {
        if (points_.empty()) return {};
        assign();
        std::vector<std::pair<double, uint64_t>> each(points_.size());
        double sum = 0;
        uint64_t pixels = 0;
        for (size_t i = 0; i < points_.size(); ++i) {
            each[i] = {std::sqrt(distance_[i]), colors_[i].count};
            sum += static_cast<double>(colors_[i].count) * each[i].first;
            pixels += colors_[i].count;
        }
        std::sort(each.begin(), each.end());
        // The first difference at or past 95% of the pixels.
        const double needed = 0.95 * static_cast<double>(pixels);
        uint64_t seen = 0;
        double p95 = each.back().first;
        for (const auto& [d, n] : each) {
            seen += n;
            if (static_cast<double>(seen) >= needed) {
                p95 = d;
                break;
            }
        }
        return {sum / static_cast<double>(pixels), p95};
    }

  private:
    // Every colour to its nearest active entry.
    void assign() {
        const size_t n = entries_.size();
        std::vector<int32_t> live;
        for (size_t j = 0; j < n; ++j)
            if (active_[j]) live.push_back(static_cast<int32_t>(j));
        // Each live entry's distances to the others, and the others nearest first.
        apart_.assign(n * n, 0);
        order_.assign(n, {});
        for (int32_t j : live) {
            auto& o = order_[j];
            for (int32_t k : live) {
                if (k == j) continue;
                apart_[j * n + k] = std::sqrt(squaredDifference(labs_[j], labs_[k]));
                o.push_back(k);
            }
            std::sort(o.begin(), o.end(), [&](int32_t a, int32_t b) {
                const double da = apart_[j * n + a], db = apart_[j * n + b];
                return da != db ? da < db : a < b;
            });
        }
        if (live.empty()) {
            // Nothing to go to: every colour is infinitely far, so the empty entries are given
            // the first colours of the list.
            std::fill(assigned_.begin(), assigned_.end(), -1);
            std::fill(distance_.begin(), distance_.end(), INFINITY);
            return;
        }
        int32_t guess = live.front();
        for (size_t i = 0; i < points_.size(); ++i) {
            if (assigned_[i] >= 0 && active_[assigned_[i]]) guess = assigned_[i];
            const LabColor& p = points_[i].lab;
            int32_t best = guess;
            double bestD = squaredDifference(p, labs_[guess]);
            const double fromGuess = std::sqrt(bestD);
            for (int32_t k : order_[guess]) {
                if (apart_[guess * n + k] > fromGuess + std::sqrt(bestD) + Margin) break;
                const double d = squaredDifference(p, labs_[k]);
                if (d < bestD || (d == bestD && k < best)) {
                    best = k;
                    bestD = d;
                }
            }
            assigned_[i] = best;
            distance_[i] = bestD;
            guess = best;
        }
    }

    // Moves the entries to their colours' means and fills empty ones; whether anything
    // changed.
    bool update() {
        const size_t n = entries_.size();
        std::vector<double> weight(n, 0);
        std::vector<LabColor> sum(n);
        for (size_t i = 0; i < points_.size(); ++i) {
            const int32_t j = assigned_[i];
            if (j < 0) continue;
            const double w = points_[i].weight;
            weight[j] += w;
            sum[j].l += w * points_[i].lab.l;
            sum[j].a += w * points_[i].lab.a;
            sum[j].b += w * points_[i].lab.b;
        }
        bool changed = false;
        for (size_t j = 0; j < n; ++j) {
            if (!active_[j] || weight[j] == 0) continue;
            const Rgb moved =
                rgbFromCielab({sum[j].l / weight[j], sum[j].a / weight[j], sum[j].b / weight[j]});
            if (moved == entries_[j]) continue;
            entries_[j] = moved;
            labs_[j] = cielab(moved);
            changed = true;
        }
        for (size_t j = 0; j < n; ++j) {
            if (active_[j] && weight[j] > 0) continue;
            // The colour adding most to the error; one already exact adds nothing.
            size_t worst = 0;
            double most = 0;
            for (size_t i = 0; i < points_.size(); ++i) {
                const double e = points_[i].weight * distance_[i];
                if (e > most) {
                    most = e;
                    worst = i;
                }
            }
            if (most == 0) break;
            entries_[j] = colors_[worst].color;
            labs_[j] = points_[worst].lab;
            active_[j] = true;
            distance_[worst] = 0;
            changed = true;
        }
        return changed;
    }

    const std::vector<ColorCount>& colors_;
    std::vector<Rgb> entries_;
    std::vector<Point> points_;
    std::vector<bool> active_;
    std::vector<LabColor> labs_;
    std::vector<int32_t> assigned_;
    std::vector<double> distance_;
    std::vector<double> apart_;
    std::vector<std::vector<int32_t>> order_;
};

}  // namespace

std::vector<ColorCount> colorHistogram(const std::vector<uint32_t>& sorted) {
    std::vector<ColorCount> out;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const uint32_t v = sorted[i] & 0xFFFFFFu;
        if (i > 0 && v == (sorted[i - 1] & 0xFFFFFFu)) {
            ++out.back().count;
        } else {
            out.push_back({{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}, 1});
        }
    }
    return out;
}

std::vector<Rgb> refineByKMeans(const std::vector<ColorCount>& colors, std::vector<Rgb> entries,
                                int32_t filled, RefineWeight weight,
                                const std::function<void(int32_t round)>& eachRound) {
    return Rounds(colors, std::move(entries), filled, weight).run(eachRound);
}

Difference paletteDifference(const std::vector<ColorCount>& colors,
                             const std::vector<Rgb>& entries) {
    return Rounds(colors, entries, static_cast<int32_t>(entries.size()), RefineWeight::Pixels)
        .difference();
}

std::unique_ptr<Palette> bestColors(int32_t n, std::vector<uint32_t>& sorted, Rgb blank,
                                    const ColorProgress& progress) {
    const std::vector<ColorCount> colors = colorHistogram(sorted);
    if (colors.size() <= static_cast<size_t>(std::max(n, 0)))
        return useAllColors(n, sorted, blank, progress);
    auto palette = std::make_unique<Palette>(n, blank);
    const int32_t filled = reduceInto(*palette, sorted, progress);
    std::vector<Rgb> start(static_cast<size_t>(palette->size()));
    for (int32_t j = 0; j < palette->size(); ++j) start[j] = palette->color(j);
    // Weighing colours by their pixels makes the mean small where large areas hold few
    // colours (a logo); weighing them less serves colours spread thin (a photo), and the
    // worst pixels better. Both are tried; the smaller mean plus 95th percentile wins.
    // The rounds of both runs make one stage; a run that settles early skips to its end.
    const auto roundsFrom = [&](int32_t before) -> std::function<void(int32_t)> {
        if (!progress) return {};
        return [&progress, before](int32_t round) {
            progress(ColorStage::Refining, before + round, 2 * MaxRefineRounds);
        };
    };
    const std::vector<Rgb> byPixels =
        refineByKMeans(colors, start, filled, RefineWeight::Pixels, roundsFrom(0));
    const std::vector<Rgb> flatter = refineByKMeans(
        colors, std::move(start), filled, RefineWeight::Flatter, roundsFrom(MaxRefineRounds));
    const auto score = [&](const std::vector<Rgb>& entries) {
        const Difference d = paletteDifference(colors, entries);
        return d.mean + d.p95;
    };
    const bool flatterWins = score(flatter) < score(byPixels);
    const std::vector<Rgb>& entries = flatterWins ? flatter : byPixels;
    for (int32_t j = 0; j < palette->size(); ++j) palette->setColor(j, entries[j]);
    return palette;
}

std::unique_ptr<Palette> reduceColors(int32_t n, std::vector<uint32_t>& sorted, Rgb blank,
                                      ReduceMethod method, const ColorProgress& progress) {
    return method == ReduceMethod::Best ? bestColors(n, sorted, blank, progress)
                                        : reduceColors(n, sorted, blank, progress);
}

}  // namespace tintwell
