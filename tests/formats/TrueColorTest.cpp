#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "formats/PaletteFixtures.h"
#include "formats/TrueColor.h"

namespace tintwell {
namespace {

using testing::Triple;
using testing::triplesOf;

uint32_t rgb(int r, int g, int b) {
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}
Triple tripleOf(uint32_t v) {
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
}

// `count` copies of each value, shuffled so that the sort has work to do.
std::vector<uint32_t> image(const std::vector<std::pair<uint32_t, int>>& colors,
                            unsigned seed = 1) {
    std::vector<uint32_t> pixels;
    for (const auto& [value, count] : colors) pixels.insert(pixels.end(), count, value);
    std::shuffle(pixels.begin(), pixels.end(), std::mt19937(seed));
    return pixels;
}

// ---- counting ------------------------------------------------------------------------------

TEST(CountImageColors, CountsColoursIgnoringTheFourthByte) {
    const struct {
        const char* name;
        std::vector<uint32_t> pixels;
        int32_t count;
    } cases[] = {
        {"empty", {}, 0},
        {"one pixel", {rgb(1, 2, 3)}, 1},
        {"one colour many times", std::vector<uint32_t>(1000, rgb(9, 9, 9)), 1},
        {"32-bit pixels differing only in the fourth byte",
         {0x00102030, 0x80102030, 0xFF102030, 0x01102030},
         1},
        {"three colours", {rgb(1, 0, 0), rgb(0, 1, 0), rgb(0, 0, 1), rgb(0, 1, 0)}, 3},
        {"colours that share a key byte",
         {rgb(5, 0, 0), rgb(5, 0, 1), rgb(5, 1, 0), rgb(6, 0, 0)},
         4},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countImageColors(c.pixels), c.count);
    }
}

TEST(CountImageColors, SortsByGreenThenBlueThenRedWithEqualValuesTogether) {
    // Large lists (with some fourth bytes set) against a plain comparison sort on the same
    // order, value for value: one of mostly different values (the radix passes), one of few
    // values in runs (counted instead), and one whose values are few at first and then many,
    // so that the counting gives up part of the way through.
    std::mt19937 random(7);
    const auto many = [&](size_t n) {
        std::vector<uint32_t> pixels(n);
        for (auto& p : pixels) {
            p = random() & 0x3F7F1FFF;          // keep a few key bits unused on purpose
            if (random() % 4) p &= 0x00FFFFFF;  // most pixels without a fourth byte
            if (random() % 3 == 0) p = pixels[random() % pixels.size()];  // repeated values
        }
        return pixels;
    };
    const auto few = [&](size_t n, uint32_t values) {
        std::vector<uint32_t> pixels;
        while (pixels.size() < n) {
            const uint32_t v = (random() % values) * 0x010305u | (random() % 2 ? 0x80000000u : 0);
            pixels.insert(pixels.end(), std::min<size_t>(1 + random() % 40, n - pixels.size()), v);
        }
        return pixels;
    };
    std::vector<uint32_t> thenMany = few(100000, 300);
    for (uint32_t v : many(100000)) thenMany.push_back(v);
    const struct {
        const char* name;
        std::vector<uint32_t> pixels;
    } cases[] = {{"many values", many(200000)},
                 {"few values", few(200000, 700)},
                 {"few, then many", thenMany}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels = c.pixels;
        auto expected = pixels;
        std::sort(expected.begin(), expected.end(), [](uint32_t a, uint32_t b) {
            const auto key = [](uint32_t v) { return uint64_t(colorSortKey(v)) << 8 | (v >> 24); };
            return key(a) < key(b);
        });
        std::set<uint32_t> distinct;
        for (uint32_t p : pixels) distinct.insert(p & 0xFFFFFF);

        EXPECT_EQ(countImageColors(pixels), int32_t(distinct.size()));
        EXPECT_EQ(pixels, expected);
    }
}

TEST(ColorCountLine, PluralUnlessOne) {
    EXPECT_EQ(colorCountLine(1), "1 different color found in the image.");
    EXPECT_EQ(colorCountLine(0), "0 different colors found in the image.");
    EXPECT_EQ(colorCountLine(300), "300 different colors found in the image.");
}

// ---- use all colours -----------------------------------------------------------------------

TEST(UseAllColors, DifferentColoursInKeyOrderThenBlank) {
    // Ten colours: the order must be by green, then blue, then red.
    std::vector<uint32_t> pixels = image({{rgb(9, 0, 0), 5},
                                          {rgb(0, 0, 9), 3},
                                          {rgb(0, 9, 0), 1},
                                          {rgb(1, 0, 0), 2},
                                          {rgb(0, 0, 1), 1},
                                          {rgb(0, 1, 0), 1},
                                          {rgb(255, 255, 255), 4},
                                          {rgb(0, 0, 0), 1},
                                          {rgb(200, 1, 0), 1},
                                          {0x80010100, 2}});
    ASSERT_EQ(countImageColors(pixels), 10);
    const Rgb blank{7, 7, 7};
    auto palette = useAllColors(1024, pixels, blank);
    ASSERT_EQ(palette->size(), 1024);
    const auto t = triplesOf(*palette);
    const std::vector<Triple> first = {{0, 0, 0}, {1, 0, 0},      {9, 0, 0}, {0, 0, 1},
                                       {0, 0, 9}, {0, 1, 0},      {1, 1, 0}, {200, 1, 0},
                                       {0, 9, 0}, {255, 255, 255}};
    EXPECT_EQ(std::vector<Triple>(t.begin(), t.begin() + 10), first);
    for (int i = 10; i < 1024; ++i) ASSERT_EQ(t[i], (Triple{7, 7, 7})) << i;
}

TEST(UseAllColors, OneColourInOneEntryAndTruncationAtTheSize) {
    std::vector<uint32_t> single(50, rgb(4, 5, 6));
    ASSERT_EQ(countImageColors(single), 1);
    EXPECT_EQ(triplesOf(*useAllColors(1, single, {})), (std::vector<Triple>{{4, 5, 6}}));

    // The dialog never asks for fewer entries than colours, but the call must stay in bounds.
    std::vector<uint32_t> three = {rgb(0, 3, 0), rgb(0, 1, 0), rgb(0, 2, 0)};
    countImageColors(three);
    EXPECT_EQ(triplesOf(*useAllColors(2, three, {})), (std::vector<Triple>{{0, 1, 0}, {0, 2, 0}}));
}

// ---- reduce colours ------------------------------------------------------------------------

std::vector<Triple> reduced(int32_t n, std::vector<uint32_t> pixels, Rgb blank = {}) {
    countImageColors(pixels);
    return triplesOf(*reduceColors(n, pixels, blank));
}

TEST(ReduceColors, KnownCuts) {
    const struct {
        const char* name;
        int32_t n;
        std::vector<uint32_t> pixels;
        std::vector<Triple> palette;
    } cases[] = {
        // Red spreads widest; the halves' upper medians are 10 and 30.
        {"upper medians",
         2,
         image({{rgb(0, 0, 0), 1}, {rgb(10, 0, 0), 1}, {rgb(20, 0, 0), 1}, {rgb(30, 0, 0), 1}}),
         {{10, 0, 0}, {30, 0, 0}}},
        // Without thinning the 30 copies of (100, 0, 0) would fill both halves' medians and
        // (0, 0, 0) would be lost; capped at 40 / 2 = 20 copies, both colours survive.
        {"thinning",
         2,
         image({{rgb(0, 0, 0), 10}, {rgb(100, 0, 0), 30}}),
         {{0, 0, 0}, {100, 0, 0}}},
        // Green spreads widest here even though red and blue vary too.
        {"channel of widest spread",
         2,
         image({{rgb(5, 0, 9), 1}, {rgb(0, 100, 0), 1}, {rgb(9, 200, 5), 1}, {rgb(1, 250, 1), 1}}),
         {{0, 100, 0}, {1, 250, 1}}},
        {"one entry",
         1,
         image({{rgb(1, 1, 1), 1}, {rgb(2, 2, 2), 1}, {rgb(3, 3, 3), 1}}),
         {{2, 2, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reduced(c.n, c.pixels), c.palette);
    }
}

TEST(ReduceColors, FewerColoursThanEntriesKeepsEveryColourThenBlank) {
    const Rgb blank{1, 2, 3};
    const struct {
        const char* name;
        int32_t n;
        std::vector<std::pair<uint32_t, int>> colors;
    } cases[] = {
        {"fewer pixels than entries",
         256,
         {{rgb(255, 0, 0), 3}, {rgb(0, 255, 0), 2}, {rgb(0, 0, 255), 1}}},
        {"many pixels, equal shares",
         8,
         {{rgb(0, 0, 0), 100}, {rgb(100, 0, 0), 100}, {rgb(200, 0, 0), 100}}},
        {"one colour", 16, {{rgb(40, 50, 60), 1000}}},
        {"colours alike in two channels",
         64,
         {{rgb(0, 7, 7), 20},
          {rgb(1, 7, 7), 20},
          {rgb(2, 7, 7), 20},
          {rgb(3, 7, 7), 20},
          {rgb(4, 7, 7), 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto palette = reduced(c.n, image(c.colors), blank);
        ASSERT_EQ(int32_t(palette.size()), c.n);
        const size_t k = c.colors.size();
        std::set<Triple> expected, found(palette.begin(), palette.begin() + k);
        for (const auto& color : c.colors) expected.insert(tripleOf(color.first));
        EXPECT_EQ(found, expected);
        for (size_t i = k; i < palette.size(); ++i) ASSERT_EQ(palette[i], (Triple{1, 2, 3})) << i;
    }
}

TEST(ReduceColors, ManyColoursGiveDistinctImageColours) {
    std::mt19937 random(3);
    std::vector<uint32_t> pixels(50000);
    for (auto& p : pixels) p = random() & 0xFFFFFF;
    const std::set<uint32_t> source(pixels.begin(), pixels.end());

    for (int32_t n : {1, 2, 3, 17, 256, 1024}) {
        SCOPED_TRACE(n);
        const auto palette = reduced(n, pixels, {0, 0, 0});
        ASSERT_EQ(int32_t(palette.size()), n);
        // On an image this varied every cut finds a colour of its own.
        std::set<Triple> distinct(palette.begin(), palette.end());
        EXPECT_EQ(int32_t(distinct.size()), n);
        for (const Triple& t : palette)
            ASSERT_TRUE(source.count(rgb(t[0], t[1], t[2]))) << t[0] << " " << t[1] << " " << t[2];
    }
}

TEST(ReduceColors, ThinningKeepsEachValueAtMostMOverNTimes) {
    // 90 of one value, 10 of another, n = 4: q = 25.
    auto pixels = image({{rgb(1, 1, 1), 90}, {rgb(2, 2, 2), 10}});
    countImageColors(pixels);
    reduceColors(4, pixels, {});
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), rgb(1, 1, 1)), 25);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), rgb(2, 2, 2)), 10);
    EXPECT_EQ(pixels.size(), 35u);
}

TEST(ReduceColors, EmptyListGivesBlankPalette) {
    std::vector<uint32_t> none;
    EXPECT_EQ(triplesOf(*reduceColors(3, none, {9, 9, 9})), (std::vector<Triple>(3, {9, 9, 9})));
    EXPECT_EQ(triplesOf(*useAllColors(2, none, {9, 9, 9})), (std::vector<Triple>(2, {9, 9, 9})));
}

// The cut done literally: every range sorted by its channel in full, split by position. On
// images whose colours never share a value in any channel the sorted order is unique, so
// this must give exactly the same palette.
int32_t literalCut(std::vector<uint32_t>& list, size_t begin, size_t end, int32_t target,
                   std::vector<uint32_t>& palette) {
    int32_t added = 0;
    for (;;) {
        int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        const int shifts[3] = {8, 16, 0};  // green, red, blue
        for (size_t i = begin; i < end; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], int(list[i] >> shifts[k] & 255));
                hi[k] = std::max(hi[k], int(list[i] >> shifts[k] & 255));
            }
        int best = 0;
        for (int k = 1; k < 3; ++k)
            if (hi[k] - lo[k] > hi[best] - lo[best]) best = k;
        const int shift = shifts[best];
        std::sort(list.begin() + begin, list.begin() + end,
                  [&](uint32_t a, uint32_t b) { return (a >> shift & 255) < (b >> shift & 255); });
        const size_t length = end - begin;
        if (target < 2 || length < 2) {
            const auto tryAdd = [&](uint32_t c) {
                if (std::find(palette.begin(), palette.end(), c) != palette.end()) return false;
                palette.push_back(c);
                return true;
            };
            if (tryAdd(list[begin + length / 2] & 0xFFFFFF)) return added + 1;
            if (length % 2 == 1) return added;
            return added + (tryAdd(list[begin + (length - 1) / 2] & 0xFFFFFF) ? 1 : 0);
        }
        const int32_t a = literalCut(list, begin, begin + length / 2, target / 2, palette);
        added += a;
        target -= a;
        begin += length / 2;
    }
}

TEST(ReduceColors, MatchesTheLiteralCutWhenNoChannelValueRepeats) {
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int distinct = 2 + int(random() % 120);
        std::vector<int> channel[3];
        for (auto& c : channel) {
            for (int v = 0; v < 256; ++v) c.push_back(v);
            std::shuffle(c.begin(), c.end(), random);
        }
        std::vector<std::pair<uint32_t, int>> colors;
        for (int i = 0; i < distinct; ++i)
            colors.push_back(
                {rgb(channel[0][i], channel[1][i], channel[2][i]), 1 + int(random() % 40)});
        const int32_t n = 1 + int32_t(random() % 300);

        std::vector<uint32_t> pixels = image(colors, unsigned(round));
        countImageColors(pixels);
        // Literal thinning on the sorted list, then the literal cut.
        const size_t q = pixels.size() / size_t(n);
        std::vector<uint32_t> thinned;
        size_t run = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            run = (i > 0 && pixels[i] == pixels[i - 1]) ? run + 1 : 1;
            if (run == 1 || run <= q) thinned.push_back(pixels[i]);
        }
        std::vector<uint32_t> expected;
        literalCut(thinned, 0, thinned.size(), n, expected);

        const auto palette = triplesOf(*reduceColors(n, pixels, {1, 1, 1}));
        ASSERT_EQ(int32_t(palette.size()), n);
        for (size_t i = 0; i < palette.size(); ++i) {
            const Triple want = i < expected.size() ? tripleOf(expected[i]) : Triple{1, 1, 1};
            ASSERT_EQ(palette[i], want) << "entry " << i << " of " << n;
        }
    }
}

// ---- the leaf's choice ---------------------------------------------------------------------

TEST(MedianCut, LeafFallsBackToTheLowerMedianOnlyForEvenLengths) {
    // Entry 0 already holds X; a target of 1 makes the whole range one leaf.
    const uint32_t x = rgb(50, 0, 0), below = rgb(10, 0, 0), above = rgb(90, 0, 0);
    const struct {
        const char* name;
        std::vector<WeightedColor> colors;
        int32_t added;
        Triple second;
    } cases[] = {
        {"even length, upper median taken", {{below, 1}, {x, 1}}, 1, {10, 0, 0}},
        {"even length, lower median new", {{x, 1}, {below, 1}}, 1, {10, 0, 0}},
        {"even length, both medians taken", {{x, 2}}, 0, {0, 0, 0}},
        {"odd length, median taken", {{below, 1}, {x, 1}, {above, 1}}, 0, {0, 0, 0}},
        {"odd length, median new", {{below, 2}, {above, 1}}, 1, {10, 0, 0}},
        {"weights decide the median", {{below, 1}, {above, 3}}, 1, {90, 0, 0}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        Palette palette(2);
        palette.setColor(0, Rgb{50, 0, 0});
        EXPECT_EQ(medianCut(c.colors, 1, palette, 1), c.added);
        EXPECT_EQ(triplesOf(palette)[1], c.second);
    }
}

TEST(MedianCut, SplitColourWeightIsSharedBetweenHalves) {
    // Five values 0, 10, 10, 10, 20 on red with target 2: the first half is (0, 10) and adds
    // 10; the second is (10, 10, 20), whose upper median 10 is taken already, and with an odd
    // length nothing else is tried.
    std::vector<WeightedColor> colors = {{rgb(0, 0, 0), 1}, {rgb(10, 0, 0), 3}, {rgb(20, 0, 0), 1}};
    Palette palette(2, Rgb{7, 7, 7});
    EXPECT_EQ(medianCut(colors, 2, palette, 0), 1);
    EXPECT_EQ(triplesOf(palette), (std::vector<Triple>{{10, 0, 0}, {7, 7, 7}}));
}

}  // namespace
}  // namespace tintwell
