// The best method of reducing an image's colours: k-means rounds in CIELAB from the median
// cut's palette (TrueColor.h says what a round does).
//
// The rounds give every colour to its nearest entry. Looking at every entry for every colour
// would cost the image's colours times the palette's size each round, so each colour keeps
// bounds from round to round instead: its distance to its entry, computed anew, and a lower
// bound on its distance to every other entry, lowered each round by the farthest any entry
// moved. While the first is below the second (or below half the distance from its entry to
// the nearest other one), no other entry can be as near and the colour keeps its entry
// without a search. A colour that must search starts from its entry and looks at the entries
// nearest to it in order of their distance, stopping at the first that lies too far to be
// nearer than the best found (the triangle inequality); when it runs past them all, it looks
// at every entry. Those orders are kept over some rounds and corrected by how far the entries
// have moved since. Every test has a margin far above the doubles' rounding, every entry that
// could be as near is still looked at, and its distance is computed as a plain look at all
// entries would compute it, so the outcome is exactly that of the plain look, ties included,
// on any number of threads.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <system_error>
#include <thread>

#include "formats/TrueColor.h"
#include "io/Processors.h"
#include "model/ColorDifference.h"

namespace tintwell {
namespace {

constexpr double Margin = 1e-7;
// Below this many colours per entry a plain look at every entry costs less than keeping the
// orders.
constexpr size_t ScanColorsPerEntry = 16;
// The orders are made anew once an entry has moved this far since they were made; beyond it
// the corrections let too many entries through.
constexpr double RebuildDrift = 1.5;
// Fewer entries than this per thread cost more to hand out than their orders take to make.
constexpr size_t EntriesPerThread = 64;
// How many neighbours of each entry its order keeps.
constexpr int32_t NearestKept = 48;
// Fewer colours than this per thread cost more to hand out than they save.
constexpr size_t ColorsPerThread = 16384;

inline double apart2(const LabColor& x, const LabColor& y) {
    // As squaredDifference computes it, inline: it is the inner loop.
    const double dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return dl * dl + da * da + db * db;
}

// Runs work(begin, end) over 0..count in parts, on as many threads as pay. The parts are
// independent, so the outcome is the same for any number of them.
template <class Work>
void inParts(size_t count, const Work& work, size_t leastPart = ColorsPerThread) {
    static const int32_t cores = availableCores();
    const size_t parts =
        std::min<size_t>(static_cast<size_t>(cores), std::max<size_t>(1, count / leastPart));
    if (parts <= 1) {
        work(size_t{0}, count);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    const auto begin = [&](size_t p) { return count * p / parts; };
    try {
        for (size_t p = 1; p < parts; ++p)
            threads.emplace_back([&, p] { work(begin(p), begin(p + 1)); });
    } catch (const std::system_error&) {
        // No more threads to be had: this one does the rest.
        for (size_t p = threads.size() + 1; p < parts; ++p) work(begin(p), begin(p + 1));
    }
    work(size_t{0}, begin(1));
    for (std::thread& t : threads) t.join();
}

// A colour's weight in the rounds: its pixel count, or the square root of that.
double weightOf(uint64_t count, RefineWeight weight) {
    const double c = static_cast<double>(count);
    return weight == RefineWeight::Pixels ? c : std::sqrt(c);
}

std::vector<LabColor> labsOf(const std::vector<ColorCount>& colors) {
    std::vector<LabColor> labs(colors.size());
    inParts(colors.size(), [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) labs[i] = cielab(colors[i].color);
    });
    return labs;
}

std::vector<double> weightsOf(const std::vector<ColorCount>& colors, RefineWeight weight) {
    std::vector<double> weights(colors.size());
    for (size_t i = 0; i < colors.size(); ++i) weights[i] = weightOf(colors[i].count, weight);
    return weights;
}

struct Neighbour {
    double apart;  // when the order was made
    int32_t entry;
};

class Rounds {
  public:
    // `weights` may be empty when the rounds are not run, only the nearest entries found.
    Rounds(const std::vector<Rgb>& colors, const std::vector<LabColor>& points,
           const std::vector<double>& weights, std::vector<Rgb> entries, int32_t filled)
        : colors_(colors), points_(points), weights_(&weights), entries_(std::move(entries)) {
        const size_t n = entries_.size(), m = points_.size();
        scan_ = m <= ScanColorsPerEntry * n;
        active_.assign(n, false);
        labs_.resize(n);
        for (size_t j = 0; j < n && j < static_cast<size_t>(std::max(filled, 0)); ++j) {
            active_[j] = true;
            labs_[j] = cielab(entries_[j]);
        }
        assigned_.assign(m, -1);
        distance_.assign(m, 0);
        lower_.assign(m, 0);
        drift_.assign(n, 0);
    }

    // Later runs weigh the colours anew and start from where the last one ended.
    void reweigh(const std::vector<double>& weights) { weights_ = &weights; }

    std::vector<Rgb> run(const std::function<void(int32_t round)>& eachRound) {
        if (points_.empty()) return entries_;
        double last = INFINITY;
        for (int32_t round = 0; round < MaxRefineRounds; ++round) {
            assign();
            const bool changed = update(last);
            if (eachRound) eachRound(changed ? round + 1 : MaxRefineRounds);
            if (!changed) break;
        }
        return entries_;
    }

    // The CIE76 differences per pixel between each colour and its nearest entry now.
    Difference difference(const std::vector<ColorCount>& colors) {
        if (points_.empty()) return {};
        // The last assignment still holds when nothing changed after it.
        if (!current_) assign();
        std::vector<std::pair<double, uint64_t>> each(points_.size());
        double sum = 0;
        uint64_t pixels = 0;
        for (size_t i = 0; i < points_.size(); ++i) {
            each[i] = {std::sqrt(distance_[i]), colors[i].count};
            sum += static_cast<double>(colors[i].count) * each[i].first;
            pixels += colors[i].count;
        }
        return {sum / static_cast<double>(pixels), percentile95(each, pixels)};
    }

  private:
    // The first difference at or past 95% of the pixels, in the order of the differences;
    // found by selection rather than a whole sort.
    static double percentile95(std::vector<std::pair<double, uint64_t>>& each, uint64_t pixels) {
        const double needed = 0.95 * static_cast<double>(pixels);
        uint64_t below = 0;  // pixels of differences already known to lie below the range
        auto first = each.begin(), last = each.end();
        while (last - first > 1) {
            const double pivot = first[(last - first) / 2].first;
            auto less = std::partition(first, last, [&](const auto& e) { return e.first < pivot; });
            auto equal =
                std::partition(less, last, [&](const auto& e) { return e.first == pivot; });
            uint64_t lessPixels = 0, equalPixels = 0;
            for (auto it = first; it != less; ++it) lessPixels += it->second;
            for (auto it = less; it != equal; ++it) equalPixels += it->second;
            if (static_cast<double>(below + lessPixels) >= needed) {
                last = less;
            } else if (static_cast<double>(below + lessPixels + equalPixels) >= needed) {
                return pivot;
            } else {
                below += lessPixels + equalPixels;
                first = equal;
            }
        }
        return first != each.end() ? first->first : each.back().first;
    }

    // Every colour to its nearest active entry.
    void assign() {
        const size_t n = entries_.size();
        live_.clear();
        for (size_t j = 0; j < n; ++j)
            if (active_[j]) live_.push_back(static_cast<int32_t>(j));
        if (live_.empty()) {
            // Nothing to go to: every colour is infinitely far, so the empty entries are given
            // the first colours of the list.
            std::fill(assigned_.begin(), assigned_.end(), -1);
            std::fill(distance_.begin(), distance_.end(), INFINITY);
            return;
        }
        if (!scan_ && (!ordered_ || grown_ || maxDrift_ > RebuildDrift)) makeOrders();
        halfGap_.assign(n, 0);
        if (!scan_) {
            for (int32_t g : live_) {
                const auto& first = neighbours_[static_cast<size_t>(g) * n];
                if (count_[g] > 0) halfGap_[g] = (first.apart - drift_[g] - maxDrift_) / 2;
            }
        }
        inParts(points_.size(), [&](size_t begin, size_t end) { assignPart(begin, end); });
        current_ = true;
        fresh_.clear();
        moved1_ = moved2_ = 0;
        movedMost_ = -1;
    }

    void assignPart(size_t begin, size_t end) {
        int32_t guess = live_.front();
        for (size_t i = begin; i < end; ++i) {
            const LabColor& p = points_[i];
            const int32_t a = assigned_[i];
            double d2;
            if (a >= 0) {
                d2 = apart2(p, labs_[a]);
                double lower = lower_[i] - (a == movedMost_ ? moved2_ : moved1_);
                for (int32_t f : fresh_) lower = std::min(lower, std::sqrt(apart2(p, labs_[f])));
                const double u = std::sqrt(d2);
                if (u + Margin < std::max(lower, halfGap_[a])) {
                    distance_[i] = d2;
                    lower_[i] = lower;
                    continue;
                }
                guess = a;
            } else {
                d2 = apart2(p, labs_[guess]);
            }
            search(i, guess, d2);
            guess = assigned_[i];
        }
    }

    // The nearest entry to colour i, from `guess` at squared distance d2, and a lower bound
    // on the distance to every other entry.
    void search(size_t i, int32_t guess, double d2) {
        const LabColor& p = points_[i];
        int32_t best;
        double bestD, secondD = INFINITY, rest = INFINITY;
        // Every live entry, in the order of their indices.
        const auto scan = [&] {
            best = -1;
            bestD = secondD = INFINITY;
            for (int32_t k : live_) {
                const double d = apart2(p, labs_[k]);
                if (d < bestD) {
                    secondD = bestD;
                    bestD = d;
                    best = k;
                } else if (d < secondD) {
                    secondD = d;
                }
            }
        };
        if (scan_) {
            scan();
        } else {
            const size_t n = entries_.size();
            best = guess;
            bestD = d2;
            double bestRoot = std::sqrt(d2);
            const double fromGuess = bestRoot, slack = drift_[guess] + maxDrift_;
            const Neighbour* nb = &neighbours_[static_cast<size_t>(guess) * n];
            int32_t t = 0;
            for (; t < count_[guess]; ++t) {
                const double far = nb[t].apart - slack;
                if (far > fromGuess + bestRoot + Margin) {
                    rest = far - fromGuess;
                    break;
                }
                const int32_t k = nb[t].entry;
                const double d = apart2(p, labs_[k]);
                if (d < bestD || (d == bestD && k < best)) {
                    secondD = bestD;
                    best = k;
                    bestD = d;
                    bestRoot = std::sqrt(d);
                } else if (d < secondD) {
                    secondD = d;
                }
            }
            // The order holds only the nearest entries; past them anything may be nearer.
            if (t == count_[guess] && static_cast<size_t>(t) + 1 < live_.size()) scan();
        }
        assigned_[i] = best;
        distance_[i] = bestD;
        lower_[i] = std::min(std::sqrt(secondD), rest);
    }

    // For each live entry, the NearestKept other live entries nearest to it, nearest first.
    // A search seldom goes further, and sorting them all was most of the work of a round.
    void makeOrders() {
        const size_t n = entries_.size();
        neighbours_.resize(n * n);
        count_.assign(n, 0);
        const auto nearer = [](const Neighbour& x, const Neighbour& y) {
            return x.apart != y.apart ? x.apart < y.apart : x.entry < y.entry;
        };
        inParts(
            live_.size(),
            [&](size_t begin, size_t end) {
                for (size_t e = begin; e < end; ++e) {
                    const int32_t g = live_[e];
                    Neighbour* nb = &neighbours_[static_cast<size_t>(g) * n];
                    int32_t c = 0;
                    for (int32_t k : live_)
                        if (k != g) nb[c++] = {std::sqrt(apart2(labs_[g], labs_[k])), k};
                    if (c > NearestKept) {
                        std::nth_element(nb, nb + NearestKept, nb + c, nearer);
                        c = NearestKept;
                    }
                    std::sort(nb, nb + c, nearer);
                    count_[g] = c;
                }
            },
            EntriesPerThread);
        std::fill(drift_.begin(), drift_.end(), 0);
        maxDrift_ = 0;
        ordered_ = true;
        grown_ = false;
    }

    // Moves the entries to their colours' means and fills empty ones; whether anything
    // changed.
    // `last` is the weighted error of the round before, and becomes this round's: once it
    // falls by less than SettleShare and every entry has colours, the rounds have settled.
    bool update(double& last) {
        const size_t n = entries_.size();
        std::vector<double> weight(n, 0);
        std::vector<LabColor> sum(n);
        double error = 0;
        for (size_t i = 0; i < points_.size(); ++i) {
            const int32_t j = assigned_[i];
            if (j < 0) continue;
            const double w = (*weights_)[i];
            error += w * distance_[i];
            weight[j] += w;
            sum[j].l += w * points_[i].l;
            sum[j].a += w * points_[i].a;
            sum[j].b += w * points_[i].b;
        }
        const bool settled = error >= (1 - SettleShare) * last;
        last = error;
        if (settled) {
            bool full = true;
            for (size_t j = 0; j < n; ++j) full = full && active_[j] && weight[j] > 0;
            if (full) return false;
        }
        bool changed = false;
        for (size_t j = 0; j < n; ++j) {
            if (!active_[j] || weight[j] == 0) continue;
            const Rgb moved =
                rgbFromCielab({sum[j].l / weight[j], sum[j].a / weight[j], sum[j].b / weight[j]});
            if (moved == entries_[j]) continue;
            const LabColor lab = cielab(moved);
            const double step = std::sqrt(apart2(lab, labs_[j]));
            entries_[j] = moved;
            labs_[j] = lab;
            changed = true;
            current_ = false;
            noteMove(static_cast<int32_t>(j), step);
        }
        for (size_t j = 0; j < n; ++j) {
            if (active_[j] && weight[j] > 0) continue;
            // The colour adding most to the error; one already exact adds nothing.
            size_t worst = 0;
            double most = 0;
            for (size_t i = 0; i < points_.size(); ++i) {
                const double e = (*weights_)[i] * distance_[i];
                if (e > most) {
                    most = e;
                    worst = i;
                }
            }
            if (most == 0) break;
            // No colour has this entry, so only the lower bounds must learn where it went.
            if (active_[j]) {
                drift_[j] += std::sqrt(apart2(points_[worst], labs_[j]));
                maxDrift_ = std::max(maxDrift_, drift_[j]);
            } else {
                grown_ = true;
            }
            entries_[j] = colors_[worst];
            labs_[j] = points_[worst];
            active_[j] = true;
            distance_[worst] = 0;
            fresh_.push_back(static_cast<int32_t>(j));
            changed = true;
            current_ = false;
        }
        return changed;
    }

    void noteMove(int32_t j, double step) {
        drift_[j] += step;
        maxDrift_ = std::max(maxDrift_, drift_[j]);
        if (step > moved1_) {
            moved2_ = moved1_;
            moved1_ = step;
            movedMost_ = j;
        } else if (step > moved2_) {
            moved2_ = step;
        }
    }

    const std::vector<Rgb>& colors_;
    const std::vector<LabColor>& points_;
    const std::vector<double>* weights_;
    std::vector<Rgb> entries_;
    std::vector<bool> active_;
    std::vector<LabColor> labs_;
    std::vector<int32_t> assigned_;
    std::vector<double> distance_;  // squared, to the entry assigned
    std::vector<double> lower_;     // to any other entry
    std::vector<int32_t> live_;
    std::vector<int32_t> fresh_;  // entries re-seeded since the last assignment
    // The largest and second largest step of an entry since the last assignment.
    double moved1_ = 0, moved2_ = 0;
    int32_t movedMost_ = -1;
    bool scan_ = false;
    bool current_ = false;  // the assignment is that of the entries as they are
    bool ordered_ = false, grown_ = false;
    std::vector<Neighbour> neighbours_;
    std::vector<int32_t> count_;
    std::vector<double> drift_;  // how far each entry moved since the orders were made
    double maxDrift_ = 0;
    std::vector<double> halfGap_;
};

}  // namespace

std::vector<ColorCount> colorHistogram(const std::vector<uint32_t>& sorted) {
    std::vector<ColorCount> out;
    for (size_t i = 0; i < sorted.size();) {
        const size_t end = runEnd(sorted, i, 0xFFFFFFu);
        const uint32_t v = sorted[i];
        out.push_back({{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}, end - i});
        i = end;
    }
    return out;
}

namespace {

std::vector<Rgb> rgbsOf(const std::vector<ColorCount>& colors) {
    std::vector<Rgb> out(colors.size());
    for (size_t i = 0; i < colors.size(); ++i) out[i] = colors[i].color;
    return out;
}

// An image's colours, as the rounds look at them, with the weight of each in both kinds of run.
struct Colors {
    const std::vector<ColorCount>& counts;
    std::vector<Rgb> rgbs;
    std::vector<LabColor> labs;
    std::vector<double> pixels, flatter;

    Colors(const std::vector<ColorCount>& colors, std::vector<double> flatterWeights)
        : counts(colors),
          rgbs(rgbsOf(colors)),
          labs(labsOf(colors)),
          pixels(weightsOf(colors, RefineWeight::Pixels)),
          flatter(std::move(flatterWeights)) {}
    explicit Colors(const std::vector<ColorCount>& colors)
        : Colors(colors, weightsOf(colors, RefineWeight::Flatter)) {}

    const std::vector<double>& weights(RefineWeight weight) const {
        return weight == RefineWeight::Pixels ? pixels : flatter;
    }

    std::vector<Rgb> refine(std::vector<Rgb> entries, int32_t filled, RefineWeight weight,
                            const std::function<void(int32_t round)>& eachRound = {}) const {
        return Rounds(rgbs, labs, weights(weight), std::move(entries), filled).run(eachRound);
    }

    Difference difference(const std::vector<Rgb>& entries) const {
        const std::vector<double> none;
        return Rounds(rgbs, labs, none, entries, static_cast<int32_t>(entries.size()))
            .difference(counts);
    }

    double score(const std::vector<Rgb>& entries) const {
        const Difference d = difference(entries);
        return d.mean + d.p95;
    }
};

// Rounds stop in a local optimum: where the colours lie along a line (a gradient), entries
// crowd where most pixels are and leave the rest far from any. A swap moves the entry that
// serves least (the one whose loss would add least to the pixels' summed difference) to the
// colour farthest from its entry in the cluster with the largest summed difference, runs
// the rounds again and keeps the outcome if the mean plus 95th percentile fell; the next
// least useful entries are tried in turn until one gains, and the search ends when none
// does. Each try is a whole run of rounds, so only small sets of colours are searched.
std::vector<Rgb> swapped(const Colors& colors, std::vector<Rgb> entries) {
    const size_t n = entries.size(), m = colors.rgbs.size();
    if (n < 2 || m * n > SwapWork) return entries;
    double best = colors.score(entries);
    int32_t tries = 0;
    for (;;) {
        std::vector<LabColor> labs(n);
        for (size_t j = 0; j < n; ++j) labs[j] = cielab(entries[j]);
        std::vector<double> loss(n, 0), clusterError(n, 0), apart(m);
        std::vector<size_t> nearest(m);
        for (size_t i = 0; i < m; ++i) {
            double first = INFINITY, second = INFINITY;
            for (size_t j = 0; j < n; ++j) {
                const double d = apart2(colors.labs[i], labs[j]);
                if (d < first) {
                    second = first;
                    first = d;
                    nearest[i] = j;
                } else if (d < second) {
                    second = d;
                }
            }
            const double pixels = static_cast<double>(colors.counts[i].count);
            apart[i] = std::sqrt(first);
            loss[nearest[i]] += pixels * (std::sqrt(second) - apart[i]);
            clusterError[nearest[i]] += pixels * apart[i];
        }
        const size_t worst = static_cast<size_t>(
            std::max_element(clusterError.begin(), clusterError.end()) - clusterError.begin());
        size_t farthest = 0;
        double far = -1;
        for (size_t i = 0; i < m; ++i) {
            if (nearest[i] == worst && apart[i] > far) {
                far = apart[i];
                farthest = i;
            }
        }
        if (far <= 0) return entries;
        std::vector<size_t> order(n);
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return loss[a] < loss[b]; });
        bool gained = false;
        for (size_t t = 0; t < std::min(n, MaxSwapsAtOnce) && !gained; ++t) {
            if (tries++ == MaxSwapTries) return entries;
            std::vector<Rgb> moved = entries;
            moved[order[t]] = colors.rgbs[farthest];
            Rounds rounds(colors.rgbs, colors.labs, colors.pixels, std::move(moved),
                          static_cast<int32_t>(n));
            moved = rounds.run({});
            const Difference d = rounds.difference(colors.counts);
            const double score = d.mean + d.p95;
            if (score < best) {
                best = score;
                entries = std::move(moved);
                gained = true;
            }
        }
        if (!gained) return entries;
    }
}

// Cells of colours, merged as TrueColor.h says.
struct Cells {
    std::vector<ColorCount> counts;
    std::vector<double> flatter;  // the sum of the square roots of its colours' pixels
};

// Cells `shift` bits wide, in the order of their first colours in the list.
Cells mergedIntoCells(const std::vector<ColorCount>& colors, int shift) {
    const int bits = 8 - shift;
    const auto cellOf = [shift, bits](const Rgb& c) {
        return (size_t(c.red >> shift) << (2 * bits)) | (size_t(c.green >> shift) << bits) |
               size_t(c.blue >> shift);
    };
    std::vector<int32_t> index(size_t{1} << (3 * bits), -1);
    struct Sum {
        uint64_t pixels = 0;
        double roots = 0, red = 0, green = 0, blue = 0;
    };
    std::vector<Sum> sums;
    for (const ColorCount& c : colors) {
        int32_t& slot = index[cellOf(c.color)];
        if (slot < 0) {
            slot = static_cast<int32_t>(sums.size());
            sums.emplace_back();
        }
        Sum& sum = sums[static_cast<size_t>(slot)];
        const double count = static_cast<double>(c.count);
        sum.pixels += c.count;
        sum.roots += std::sqrt(count);
        sum.red += count * c.color.red;
        sum.green += count * c.color.green;
        sum.blue += count * c.color.blue;
    }
    Cells cells;
    cells.counts.reserve(sums.size());
    cells.flatter.reserve(sums.size());
    for (const Sum& sum : sums) {
        const double pixels = static_cast<double>(sum.pixels);
        // The mean lies inside the cell, so no two cells round to the same colour.
        const auto mean = [pixels](double total) {
            return static_cast<uint8_t>(std::lround(total / pixels));
        };
        cells.counts.push_back({{mean(sum.red), mean(sum.green), mean(sum.blue)}, sum.pixels});
        cells.flatter.push_back(sum.roots);
    }
    return cells;
}

}  // namespace

std::vector<Rgb> refineByKMeans(const std::vector<ColorCount>& colors, std::vector<Rgb> entries,
                                int32_t filled, RefineWeight weight,
                                const std::function<void(int32_t round)>& eachRound) {
    return Colors(colors).refine(std::move(entries), filled, weight, eachRound);
}

Difference paletteDifference(const std::vector<ColorCount>& colors,
                             const std::vector<Rgb>& entries) {
    return Colors(colors).difference(entries);
}

std::unique_ptr<Palette> bestColors(int32_t n, std::vector<uint32_t>& sorted, Rgb blank,
                                    const ColorProgress& progress) {
    const std::vector<ColorCount> counts = colorHistogram(sorted);
    if (counts.size() <= static_cast<size_t>(std::max(n, 0)))
        return useAllColors(n, sorted, blank, progress);
    auto palette = std::make_unique<Palette>(n, blank);
    const int32_t filled = reduceInto(*palette, sorted, progress);
    std::vector<Rgb> start(static_cast<size_t>(palette->size()));
    for (int32_t j = 0; j < palette->size(); ++j) start[j] = palette->color(j);
    // Many colours are merged into cells first; rounds over all of them cost too much for
    // what they add.
    const Cells cells = counts.size() > MergeAbove ? mergedIntoCells(counts, CellShift) : Cells{};
    const Colors colors =
        counts.size() > MergeAbove ? Colors(cells.counts, cells.flatter) : Colors(counts);
    // Weighing colours by the square root of their pixels serves colours spread thin (a
    // photo) and the worst pixels; weighing them by their pixels makes the mean small where
    // large areas hold few colours (a logo). The second run starts where the first ended;
    // the smaller mean plus 95th percentile of the two wins. Their rounds make one stage of
    // progress, and a run that settles early skips to its end.
    const auto roundsFrom = [&](int32_t before) -> std::function<void(int32_t)> {
        if (!progress) return {};
        return [&progress, before](int32_t round) {
            progress(ColorStage::Refining, before + round, 2 * MaxRefineRounds);
        };
    };
    Rounds rounds(colors.rgbs, colors.labs, colors.flatter, std::move(start), filled);
    const std::vector<Rgb> flatter = rounds.run(roundsFrom(0));
    const Difference byRoots = rounds.difference(colors.counts);
    // With more colours than entries the first round gives every entry a colour, so the
    // second run goes on with all of them.
    rounds.reweigh(colors.pixels);
    const std::vector<Rgb> byPixels = rounds.run(roundsFrom(MaxRefineRounds));
    const Difference byCounts = rounds.difference(colors.counts);
    const bool flatterWins = byRoots.mean + byRoots.p95 < byCounts.mean + byCounts.p95;
    const std::vector<Rgb>& chosen = flatterWins ? flatter : byPixels;
    std::vector<Rgb> entries = swapped(colors, chosen);
    // Cells are about 1 unit of difference across. A palette whose mean difference comes near
    // that is held back by them, so a run by pixels on cells half as wide follows.
    if (counts.size() > MergeAbove) {
        const double mean = entries == chosen ? (flatterWins ? byRoots : byCounts).mean
                                              : colors.difference(entries).mean;
        if (mean < PolishBelow) {
            const Cells fine = mergedIntoCells(counts, CellShift - 1);
            const Colors finer(fine.counts, fine.flatter);
            entries = finer.refine(std::move(entries), n, RefineWeight::Pixels);
        }
    }
    for (int32_t j = 0; j < palette->size(); ++j) palette->setColor(j, entries[j]);
    return palette;
}

std::unique_ptr<Palette> reduceColors(int32_t n, std::vector<uint32_t>& sorted, Rgb blank,
                                      ReduceMethod method, const ColorProgress& progress) {
    return method == ReduceMethod::Best ? bestColors(n, sorted, blank, progress)
                                        : reduceColors(n, sorted, blank, progress);
}

}  // namespace tintwell
