#include "formats/TrueColor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>

namespace tintwell {
namespace {

constexpr uint32_t RgbMask = 0xFFFFFFu;

// The full order used for the pixel list: the colour key first, the fourth byte last.
inline uint64_t fullKey(uint32_t v) {
    return (uint64_t{colorSortKey(v)} << 8) | (v >> 24);
}

// Radix sort on the four bytes of the full key. One value per pixel and up to 2^28 pixels
// make a comparison sort the slow part of building a palette. The first pass deals the values
// out by green, the key's top byte; each of those 256 groups is then small enough to stay in
// the cache while it is sorted by blue, red and the fourth byte, least significant first. A
// byte that never varies costs no pass. Falls back to a comparison sort when the second
// buffer cannot be had. `progress` is told of 2n steps: the values dealt out, then those in
// the groups sorted.
// `told` steps are already reported; none is reported below it again.
void sortByColorKey(std::vector<uint32_t>& values, const ColorProgress& progress,
                    int64_t told = 0) {
    const size_t n = values.size();
    if (n < 2) return;
    std::vector<uint32_t> other;
    try {
        other.resize(n);
    } catch (const std::bad_alloc&) {
        std::sort(values.begin(), values.end(),
                  [](uint32_t a, uint32_t b) { return fullKey(a) < fullKey(b); });
        return;
    }

    std::array<size_t, 256> groupSize{};
    uint32_t fourthBytes = 0;
    for (uint32_t v : values) {
        ++groupSize[(v >> 8) & 0xFF];
        fourthBytes |= v;
    }
    std::array<size_t, 257> groupStart{};
    for (int g = 0; g < 256; ++g) groupStart[g + 1] = groupStart[g] + groupSize[g];
    {
        std::array<size_t, 256> next;
        std::copy(groupStart.begin(), groupStart.end() - 1, next.begin());
        // In slices, so that the progress is told between them and not once per value.
        constexpr size_t Slice = size_t{1} << 16;
        for (size_t from = 0; from < n; from += Slice) {
            const size_t to = std::min(n, from + Slice);
            for (size_t i = from; i < to; ++i) {
                const uint32_t v = values[i];
                other[next[(v >> 8) & 0xFF]++] = v;
            }
            if (progress)
                progress(ColorStage::Counting, std::max(told, static_cast<int64_t>(to)),
                         2 * int64_t(n));
        }
    }

    const bool withFourth = (fourthBytes >> 24) != 0;
    const int passes = withFourth ? 3 : 2;
    const int shifts[3] = {withFourth ? 24 : 16, withFourth ? 16 : 0, 0};
    for (int g = 0; g < 256; ++g) {
        const size_t size = groupSize[g];
        uint32_t* home = values.data() + groupStart[g];
        uint32_t* from = other.data() + groupStart[g];
        uint32_t* to = home;
        if (size < 2) {
            if (size == 1) *home = *from;
            continue;
        }
        std::array<std::array<size_t, 256>, 3> counts{};
        for (size_t i = 0; i < size; ++i) {
            for (int p = 0; p < passes; ++p) ++counts[p][(from[i] >> shifts[p]) & 0xFF];
        }
        for (int p = 0; p < passes; ++p) {
            const int shift = shifts[p];
            if (counts[p][(from[0] >> shift) & 0xFF] == size) continue;
            std::array<size_t, 256> next;
            size_t sum = 0;
            for (int b = 0; b < 256; ++b) {
                next[b] = sum;
                sum += counts[p][b];
            }
            for (size_t i = 0; i < size; ++i) to[next[(from[i] >> shift) & 0xFF]++] = from[i];
            std::swap(from, to);
        }
        if (from != home) std::copy(from, from + size, home);
        if (progress)
            progress(ColorStage::Counting,
                     std::max(told, static_cast<int64_t>(n + groupStart[g + 1])), 2 * int64_t(n));
    }
}

// The different values of a list and how often each occurs, in an open-addressed table.
class ValueCounts {
  public:
    struct Slot {
        uint32_t value, count;  // a count of 0 marks an empty slot
    };

    explicit ValueCounts(size_t slots) : slots_(slots, Slot{0, 0}) {}
    size_t size() const { return size_; }
    const std::vector<Slot>& slots() const { return slots_; }

    void add(uint32_t value, uint32_t count) {
        Slot& s = find(value);
        if (s.count == 0) {
            s.value = value;
            if (2 * ++size_ > slots_.size()) {
                s.count = count;
                grow();
                return;
            }
        }
        s.count += count;
    }
    uint32_t countOf(uint32_t value) { return find(value).count; }

  private:
    Slot& find(uint32_t value) {
        const size_t mask = slots_.size() - 1;
        size_t i = (value * 0x9E3779B1u) >> 7 & mask;
        while (slots_[i].count != 0 && slots_[i].value != value) i = (i + 1) & mask;
        return slots_[i];
    }
    void grow() {
        std::vector<Slot> old(2 * slots_.size(), Slot{0, 0});
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.count != 0) find(s.value) = s;
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
};

// Sorts a list with few different values by counting them: each value is looked at once in
// a small table and the list is then written out in order, where the radix sort moves every
// value through a second buffer as large as the list, three or four times. Neighbouring
// pixels are mostly the same, so a run costs one look. Gives up, leaving the list as it was,
// once the values are more than an eighth of the list read (and so the table, with its random
// looks, no longer small), or when the table cannot be had; `told` is then the steps
// reported. The test is made as the list is read, so that a photo, whose values are mostly
// different, gives up within its first rows.
bool sortByCounting(std::vector<uint32_t>& values, const ColorProgress& progress, int64_t& told) {
    const size_t n = values.size();
    const int64_t total = 2 * static_cast<int64_t>(n);
    try {
        ValueCounts counts(1024);
        constexpr size_t Piece = 4096, PiecesASlice = 16;
        for (size_t from = 0; from < n; from += Piece) {
            const size_t to = std::min(n, from + Piece);
            uint32_t run = values[from], length = 0;
            for (size_t i = from; i < to; ++i) {
                if (values[i] == run) {
                    ++length;
                    continue;
                }
                counts.add(run, length);
                run = values[i];
                length = 1;
            }
            counts.add(run, length);
            if (counts.size() > std::min<size_t>(to / 8 + 512, size_t{1} << 20)) return false;
            if (to % (Piece * PiecesASlice) == 0 || to == n) {
                told = static_cast<int64_t>(to);
                if (progress) progress(ColorStage::Counting, told, total);
            }
        }
        std::vector<uint32_t> distinct;
        distinct.reserve(counts.size());
        for (const ValueCounts::Slot& s : counts.slots())
            if (s.count != 0) distinct.push_back(s.value);
        sortByColorKey(distinct, {});
        uint32_t* out = values.data();
        for (uint32_t v : distinct) out = std::fill_n(out, counts.countOf(v), v);
    } catch (const std::bad_alloc&) {
        return false;
    }
    told = total;
    if (progress) progress(ColorStage::Counting, told, total);
    return true;
}

inline uint32_t channelOf(uint32_t rgb, int shift) {
    return (rgb >> shift) & 0xFF;
}

// Channels in the order that settles ties of the widest spread: green, red, blue.
constexpr int ChannelShift[3] = {8, 16, 0};

// The weight of every channel value over one range, for each of the three channels.
struct Histograms {
    std::array<std::array<uint64_t, 256>, 3> weight{};

    void add(uint32_t rgb, uint64_t w) {
        weight[0][(rgb >> 8) & 0xFF] += w;
        weight[1][(rgb >> 16) & 0xFF] += w;
        weight[2][rgb & 0xFF] += w;
    }
    void subtract(const Histograms& part) {
        for (int k = 0; k < 3; ++k)
            for (int v = 0; v < 256; ++v) weight[k][v] -= part.weight[k][v];
    }
};

// The colours of a palette as an open-addressed table, at least twice as large as the palette.
// A bit per 24-bit colour would be 2 MB, and a short-lived process pays more for touching that
// much fresh memory than for the whole cut of a small image.
struct ColorSet {
    static constexpr uint32_t Empty = 0xFFFFFFFFu;  // no 24-bit colour

    static size_t slotsFor(int32_t entries) {
        size_t slots = 64;
        while (slots < 2 * static_cast<size_t>(std::max(entries, 1))) slots *= 2;
        return slots;
    }
    static size_t first(const std::vector<uint32_t>& slots, uint32_t rgb) {
        return (rgb * 2654435761u >> 8) & (slots.size() - 1);
    }
    static bool has(const std::vector<uint32_t>& slots, uint32_t rgb) {
        for (size_t i = first(slots, rgb);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i] == rgb) return true;
            if (slots[i] == Empty) return false;
        }
    }
    static void add(std::vector<uint32_t>& slots, uint32_t rgb) {
        size_t i = first(slots, rgb);
        while (slots[i] != Empty && slots[i] != rgb) i = (i + 1) & (slots.size() - 1);
        slots[i] = rgb;
    }
};

// The median cut over one list, with the palette it fills and a set of the colours already
// in it, so that a leaf's test costs the same however many entries are filled. Each range arrives
// with its histograms, which give its length, its spreads and its medians without another pass; the
// partition that splits a range works out the first half's histograms as it goes, and the second
// half's are what remains.
class MedianCut {
  public:
    MedianCut(std::vector<WeightedColor>& colors, Palette& palette, int32_t filled, int32_t target,
              const ColorProgress& progress)
        : colors_(colors),
          palette_(palette),
          filled_(std::clamp(filled, 0, palette.size())),
          present_(ColorSet::slotsFor(palette.size()), ColorSet::Empty),
          boxes_(std::max(target, 1)),
          progress_(progress) {
        for (int32_t i = 0; i < filled_; ++i) {
            const Rgb c = palette.color(i);
            mark((uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue);
        }
    }

    // `hist` describes [begin, end) on entry; it is used up.
    int32_t run(size_t begin, size_t end, int32_t target, Histograms& hist) {
        int32_t added = 0;
        for (;;) {
            const Survey s = survey(hist);
            if (target < 2 || s.length < 2 || s.singleColor)
                return added + leaf(begin, end, s, hist.weight[s.channel]);

            // The first half is the first floor(length / 2) list values in the order of the
            // channel. A colour whose values straddle the cut is shared: one copy with part of
            // its weight ends the first half, another with the rest starts the second.
            Histograms left;
            const Split split = partition(begin, end, s, hist, left);
            hist.subtract(left);
            const size_t leftEnd = split.shared ? split.index + 1 : split.index;
            const WeightedColor rest =
                split.shared ? WeightedColor{colors_[split.index].rgb,
                                             colors_[split.index].weight - split.leftWeight}
                             : WeightedColor{};
            if (split.shared) colors_[split.index].weight = split.leftWeight;

            const int32_t a = run(begin, leftEnd, target / 2, left);
            added += a;
            target -= a;

            // The first half is finished with, so its last slot can hold the shared colour's
            // second copy again.
            if (split.shared) colors_[split.index] = rest;
            begin = split.index;
        }
    }

  private:
    struct Survey {
        uint64_t length = 0;  // number of list values the range stands for
        int channel = 0;      // index into ChannelShift
        bool singleColor = false;
    };

    struct Split {
        size_t index;         // first element of the second half
        bool shared;          // colours_[index] belongs to both halves
        uint32_t leftWeight;  // its weight in the first half when shared
    };

    static Survey survey(const Histograms& hist) {
        Survey s;
        int spread[3];
        for (int k = 0; k < 3; ++k) {
            const auto& w = hist.weight[k];
            int lo = 0, hi = 255;
            while (lo < 255 && w[lo] == 0) ++lo;
            while (hi > lo && w[hi] == 0) --hi;
            spread[k] = hi - lo;
        }
        for (uint64_t w : hist.weight[0]) s.length += w;
        // Widest spread wins; the order green, red, blue settles ties.
        for (int k = 1; k < 3; ++k)
            if (spread[k] > spread[s.channel]) s.channel = k;
        s.singleColor = spread[s.channel] == 0;
        return s;
    }

    // The channel value of the list value at `position` in channel order, and how many list
    // values lie below that channel value.
    static std::pair<uint32_t, uint64_t> valueAt(const std::array<uint64_t, 256>& h,
                                                 uint64_t position) {
        uint64_t below = 0;
        uint32_t v = 0;
        while (v < 255 && below + h[v] <= position) below += h[v++];
        return {v, below};
    }

    // Orders the range as channel < v, channel == v, channel > v, where v is the channel
    // value at list position `half`; finds where the first `half` list values end and adds
    // them to `left`. Both passes are branch-free swaps: which side a colour falls on is as
    // good as random, and a mispredicted branch per colour costs more than the swap.
    Split partition(size_t begin, size_t end, const Survey& s, const Histograms& hist,
                    Histograms& left) {
        const uint64_t half = s.length / 2;
        const int shift = ChannelShift[s.channel];
        const auto [v, below] = valueAt(hist.weight[s.channel], half);
        WeightedColor* c = colors_.data();

        size_t lt = begin;
        for (size_t i = begin; i < end; ++i) {
            const WeightedColor e = c[i];
            const bool less = channelOf(e.rgb, shift) < v;
            left.add(e.rgb, less ? e.weight : 0);
            c[i] = c[lt];
            c[lt] = e;
            lt += less;
        }
        size_t gt = lt;
        for (size_t i = lt; i < end; ++i) {
            const WeightedColor e = c[i];
            const bool equal = channelOf(e.rgb, shift) == v;
            c[i] = c[gt];
            c[gt] = e;
            gt += equal;
        }

        uint64_t need = half - below;
        size_t p = lt;
        while (need > 0 && need >= c[p].weight) {
            left.add(c[p].rgb, c[p].weight);
            need -= c[p++].weight;
        }
        if (need == 0) return {p, false, 0};
        left.add(c[p].rgb, need);
        return {p, true, static_cast<uint32_t>(need)};
    }

    // The element holding the list value at `position` of the channel order, taking the
    // elements of one channel value in their order in the range.
    size_t elementAt(size_t begin, size_t end, int shift, const std::array<uint64_t, 256>& h,
                     uint64_t position) const {
        const auto [v, below] = valueAt(h, position);
        uint64_t left = position - below;
        for (size_t i = begin; i < end; ++i) {
            if (channelOf(colors_[i].rgb, shift) != v) continue;
            if (left < colors_[i].weight) return i;
            left -= colors_[i].weight;
        }
        return end - 1;  // not reached: the histogram counts these very elements
    }

    int32_t leaf(size_t begin, size_t end, const Survey& s, const std::array<uint64_t, 256>& h) {
        if (progress_) progress_(ColorStage::Cutting, std::min(++leaves_, boxes_), boxes_);
        const int shift = ChannelShift[s.channel];
        // The upper median; with an even length the lower one is the second choice.
        if (tryAdd(colors_[elementAt(begin, end, shift, h, s.length / 2)].rgb)) return 1;
        if (s.length % 2 == 1) return 0;
        return tryAdd(colors_[elementAt(begin, end, shift, h, (s.length - 1) / 2)].rgb) ? 1 : 0;
    }

    bool tryAdd(uint32_t rgb) {
        if (ColorSet::has(present_, rgb)) return false;
        if (filled_ >= palette_.size()) return false;
        mark(rgb);
        palette_.setColor(filled_++, Rgb{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
        return true;
    }

    void mark(uint32_t rgb) { ColorSet::add(present_, rgb); }

    std::vector<WeightedColor>& colors_;
    Palette& palette_;
    int32_t filled_;
    std::vector<uint32_t> present_;
    int64_t leaves_ = 0;
    const int64_t boxes_;
    const ColorProgress& progress_;
};

}  // namespace

int32_t countImageColors(std::vector<uint32_t>& pixels, const ColorProgress& progress) {
    if (pixels.empty()) return 0;
    int64_t told = 0;
    if (!sortByCounting(pixels, progress, told)) sortByColorKey(pixels, progress, told);
    int32_t count = 0;
    for (size_t i = 0; i < pixels.size(); i = runEnd(pixels, i, RgbMask)) ++count;
    return count;
}

std::vector<uint32_t> colorsInReadingOrder(const std::vector<uint32_t>& pixels, size_t limit) {
    // One bit for each of the 2^24 colours: 2 MB, and no hashing per pixel.
    std::vector<uint64_t> seen((RgbMask + 1) / 64, 0);
    std::vector<uint32_t> order;
    for (uint32_t p : pixels) {
        const uint32_t c = p & RgbMask;
        uint64_t& word = seen[c / 64];
        const uint64_t bit = uint64_t{1} << (c % 64);
        if (word & bit) continue;
        word |= bit;
        if (order.size() == limit) return {};
        order.push_back(c);
    }
    return order;
}

std::unique_ptr<Palette> useAllColors(int32_t n, const std::vector<uint32_t>& sorted, Rgb blank,
                                      const ColorProgress& progress) {
    auto palette = std::make_unique<Palette>(n, blank);
    if (sorted.empty()) return palette;
    int32_t f = 0;
    const auto put = [&](uint32_t v) {
        palette->setColor(f++, Rgb{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    };
    put(sorted[0]);
    const int64_t total = static_cast<int64_t>(sorted.size());
    for (size_t i = 1; i < sorted.size() && f < palette->size(); ++i) {
        if ((sorted[i] ^ sorted[i - 1]) & RgbMask) put(sorted[i]);
        if (i % 65536 == 0 && progress) progress(ColorStage::Listing, int64_t(i), total);
    }
    if (progress) progress(ColorStage::Listing, total, total);
    return palette;
}

std::unique_ptr<Palette> reduceColors(int32_t n, std::vector<uint32_t>& sorted, Rgb blank,
                                      const ColorProgress& progress) {
    auto palette = std::make_unique<Palette>(n, blank);
    reduceInto(*palette, sorted, progress);
    return palette;
}

int32_t reduceInto(Palette& palette, std::vector<uint32_t>& sorted, const ColorProgress& progress) {
    if (sorted.empty()) return 0;

    // Thinning: a colour that covers most of the image would otherwise claim most of the
    // cuts, so each value keeps at most max(1, m / n) of its occurrences.
    const uint64_t most = std::max<uint64_t>(1, sorted.size() / uint64_t(palette.size()));
    size_t kept = 0;
    for (size_t i = 0; i < sorted.size();) {
        const size_t end = runEnd(sorted, i, ~uint32_t{0});
        const uint32_t v = sorted[i];
        const size_t keep = static_cast<size_t>(std::min<uint64_t>(end - i, most));
        std::fill_n(sorted.begin() + static_cast<ptrdiff_t>(kept), keep, v);
        kept += keep;
        i = end;
    }
    sorted.resize(kept);

    // Equal colours are neighbours in the sorted list; the cut works on each colour once,
    // with the number of values it stands for.
    size_t distinct = 0;
    for (size_t i = 0; i < sorted.size(); i = runEnd(sorted, i, RgbMask)) ++distinct;
    std::vector<WeightedColor> colors;
    colors.reserve(distinct);
    for (size_t i = 0; i < sorted.size();) {
        const size_t end = runEnd(sorted, i, RgbMask);
        colors.push_back({sorted[i] & RgbMask, static_cast<uint32_t>(end - i)});
        i = end;
    }
    return medianCut(colors, palette.size(), palette, 0, progress);
}

int32_t medianCut(std::vector<WeightedColor>& colors, int32_t target, Palette& palette,
                  int32_t filled, const ColorProgress& progress) {
    if (colors.empty()) return 0;
    MedianCut cut(colors, palette, filled, target, progress);
    Histograms all;
    for (const WeightedColor& c : colors) all.add(c.rgb, c.weight);
    const int32_t added = cut.run(0, colors.size(), target, all);
    // Fewer boxes than aimed at when the colours run out first.
    if (progress) progress(ColorStage::Cutting, std::max(target, 1), std::max(target, 1));
    return added;
}

std::string colorCountLine(int32_t count) {
    char text[64];
    std::snprintf(text, sizeof text, "%d different color%s found in the image.", count,
                  count == 1 ? "" : "s");
    return text;
}

}  // namespace tintwell
