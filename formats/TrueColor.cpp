#include "formats/TrueColor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>

namespace tintwell {
namespace {

constexpr uint32_t RgbMask = 0xFFFFFFu;

// The full order used for the pixel list: the colour key first, the fourth byte last.
inline uint64_t fullKey(uint32_t v) { return (uint64_t{colorSortKey(v)} << 8) | (v >> 24); }

// LSD radix sort on the four bytes of the full key, least significant first: fourth byte,
// red, blue, green. One value per pixel and up to 2^28 pixels make a comparison sort the
// slow part of building a palette; four linear passes (fewer when a byte never varies) are
// not. Falls back to a comparison sort when the second buffer cannot be had.
void sortByColorKey(std::vector<uint32_t>& values) {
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
    constexpr std::array<int, 4> shifts = {24, 16, 0, 8};
    std::array<std::array<size_t, 256>, 4> counts{};
    for (uint32_t v : values) {
        ++counts[0][v >> 24];
        ++counts[1][(v >> 16) & 0xFF];
        ++counts[2][v & 0xFF];
        ++counts[3][(v >> 8) & 0xFF];
    }
    uint32_t* from = values.data();
    uint32_t* to = other.data();
    for (int pass = 0; pass < 4; ++pass) {
        auto& count = counts[pass];
        const int shift = shifts[pass];
        // A byte that is the same in every value leaves the order as it is.
        if (count[(from[0] >> shift) & 0xFF] == n) continue;
        std::array<size_t, 256> start;
        size_t sum = 0;
        for (int b = 0; b < 256; ++b) {
            start[b] = sum;
            sum += count[b];
        }
        for (size_t i = 0; i < n; ++i) {
            const uint32_t v = from[i];
            to[start[(v >> shift) & 0xFF]++] = v;
        }
        std::swap(from, to);
    }
    if (from != values.data()) values.swap(other);
}

inline uint32_t channelOf(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

constexpr int RedShift = 16, GreenShift = 8, BlueShift = 0;

// The median cut over one list, with the palette it fills and a set of the colours already
// in it (one bit per 24-bit colour), so that a leaf's test costs the same however many
// entries are filled.
class MedianCut {
public:
    MedianCut(std::vector<WeightedColor>& colors, Palette& palette, int32_t filled)
        : colors_(colors), palette_(palette), filled_(filled), present_(size_t{1} << 18, 0) {
        for (int32_t i = 0; i < filled; ++i) {
            const Rgb c = palette.color(i);
            mark((uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue);
        }
    }

    int32_t run(size_t begin, size_t end, int32_t target) {
        int32_t added = 0;
        for (;;) {
            const Survey s = survey(begin, end);
            if (target < 2 || s.length < 2 || s.singleColor) return added + leaf(begin, end, s);

            // The first half is the first floor(length / 2) list values in the order of the
            // channel. A colour whose values straddle the cut is shared: one copy with part of
            // its weight ends the first half, another with the rest starts the second.
            const uint64_t half = s.length / 2;
            const Split split = partition(begin, end, s.shift, half);
            const size_t leftEnd = split.shared ? split.index + 1 : split.index;
            const WeightedColor rest =
                split.shared ? WeightedColor{colors_[split.index].rgb,
                                             colors_[split.index].weight - split.leftWeight}
                             : WeightedColor{};
            if (split.shared) colors_[split.index].weight = split.leftWeight;

            const int32_t a = run(begin, leftEnd, target / 2);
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
        int shift = GreenShift;
        bool singleColor = false;
    };

    struct Split {
        size_t index;         // first element of the second half
        bool shared;          // colours_[index] belongs to both halves
        uint32_t leftWeight;  // its weight in the first half when shared
    };

    Survey survey(size_t begin, size_t end) const {
        uint32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        constexpr int shifts[3] = {GreenShift, RedShift, BlueShift};
        Survey s;
        for (size_t i = begin; i < end; ++i) {
            const uint32_t rgb = colors_[i].rgb;
            s.length += colors_[i].weight;
            for (int k = 0; k < 3; ++k) {
                const uint32_t c = channelOf(rgb, shifts[k]);
                lo[k] = std::min(lo[k], c);
                hi[k] = std::max(hi[k], c);
            }
        }
        // Widest spread wins; the scan order green, red, blue settles ties.
        int best = 0;
        for (int k = 1; k < 3; ++k)
            if (hi[k] - lo[k] > hi[best] - lo[best]) best = k;
        s.shift = shifts[best];
        s.singleColor = hi[best] == lo[best];
        return s;
    }

    // Weight of each channel value over the range.
    std::array<uint64_t, 256> histogram(size_t begin, size_t end, int shift) const {
        std::array<uint64_t, 256> h{};
        for (size_t i = begin; i < end; ++i) h[channelOf(colors_[i].rgb, shift)] += colors_[i].weight;
        return h;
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
    // value at list position `half`, and finds where the first `half` list values end.
    Split partition(size_t begin, size_t end, int shift, uint64_t half) {
        const auto [v, below] = valueAt(histogram(begin, end, shift), half);
        size_t lt = begin, i = begin, gt = end;
        while (i < gt) {
            const uint32_t c = channelOf(colors_[i].rgb, shift);
            if (c < v) {
                std::swap(colors_[lt++], colors_[i++]);
            } else if (c > v) {
                std::swap(colors_[i], colors_[--gt]);
            } else {
                ++i;
            }
        }
        uint64_t need = half - below;
        size_t p = lt;
        while (need > 0 && need >= colors_[p].weight) need -= colors_[p++].weight;
        if (need == 0) return {p, false, 0};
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

    int32_t leaf(size_t begin, size_t end, const Survey& s) {
        const auto h = histogram(begin, end, s.shift);
        // The upper median; with an even length the lower one is the second choice.
        if (tryAdd(colors_[elementAt(begin, end, s.shift, h, s.length / 2)].rgb)) return 1;
        if (s.length % 2 == 1) return 0;
        return tryAdd(colors_[elementAt(begin, end, s.shift, h, (s.length - 1) / 2)].rgb) ? 1 : 0;
    }

    bool tryAdd(uint32_t rgb) {
        if (present_[rgb >> 6] & (uint64_t{1} << (rgb & 63))) return false;
        if (filled_ >= palette_.size()) return false;
        mark(rgb);
        palette_.setColor(filled_++, Rgb{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
        return true;
    }

    void mark(uint32_t rgb) { present_[rgb >> 6] |= uint64_t{1} << (rgb & 63); }

    std::vector<WeightedColor>& colors_;
    Palette& palette_;
    int32_t filled_;
    std::vector<uint64_t> present_;
};

}  // namespace

int32_t countImageColors(std::vector<uint32_t>& pixels) {
    if (pixels.empty()) return 0;
    sortByColorKey(pixels);
    int32_t count = 1;
    for (size_t i = 1; i < pixels.size(); ++i) {
        if ((pixels[i] ^ pixels[i - 1]) & RgbMask) ++count;
    }
    return count;
}

std::unique_ptr<Palette> useAllColors(int32_t n, const std::vector<uint32_t>& sorted, Rgb blank) {
    auto palette = std::make_unique<Palette>(n, blank);
    if (sorted.empty()) return palette;
    int32_t f = 0;
    const auto put = [&](uint32_t v) {
        palette->setColor(f++, Rgb{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    };
    put(sorted[0]);
    for (size_t i = 1; i < sorted.size() && f < palette->size(); ++i) {
        if ((sorted[i] ^ sorted[i - 1]) & RgbMask) put(sorted[i]);
    }
    return palette;
}

std::unique_ptr<Palette> reduceColors(int32_t n, std::vector<uint32_t>& sorted, Rgb blank) {
    auto palette = std::make_unique<Palette>(n, blank);
    if (sorted.empty()) return palette;

    // Thinning: a colour that covers most of the image would otherwise claim most of the
    // cuts, so each value keeps at most max(1, m / n) of its occurrences.
    const uint64_t q = sorted.size() / static_cast<uint64_t>(palette->size());
    size_t kept = 1;
    uint64_t run = 1;
    uint32_t previous = sorted[0];
    for (size_t i = 1; i < sorted.size(); ++i) {
        const uint32_t v = sorted[i];
        if (v != previous) {
            run = 1;
            sorted[kept++] = v;
        } else if (run < q) {
            ++run;
            sorted[kept++] = v;
        }
        previous = v;
    }
    sorted.resize(kept);

    // Equal colours are neighbours in the sorted list; the cut works on each colour once,
    // with the number of values it stands for.
    std::vector<WeightedColor> colors;
    for (uint32_t v : sorted) {
        const uint32_t rgb = v & RgbMask;
        if (!colors.empty() && colors.back().rgb == rgb) {
            ++colors.back().weight;
        } else {
            colors.push_back({rgb, 1});
        }
    }
    medianCut(colors, palette->size(), *palette, 0);
    return palette;
}

int32_t medianCut(std::vector<WeightedColor>& colors, int32_t target, Palette& palette,
                  int32_t filled) {
    if (colors.empty()) return 0;
    MedianCut cut(colors, palette, filled);
    return cut.run(0, colors.size(), target);
}

std::string colorCountLine(int32_t count) {
    char text[64];
    std::snprintf(text, sizeof text, "%d different color%s found in the image.", count,
                  count == 1 ? "" : "s");
    return text;
}

}  // namespace tintwell
