// The sorts by hue, saturation, lightness and similarity, held to plain references: the
// textbook formulas in the library's floating point, and the nearest-neighbour chain by
// brute force.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "generate/PaletteOperations.h"
#include "model/CommandIds.h"

namespace tintwell {
namespace {

// Selects every entry, so a sort with the full mask reorders the whole palette. The flags are set
// on the palette before the document takes ownership of it, so the setup is not an undo step.
std::unique_ptr<PaletteDocument> documentOf(const std::vector<Rgb>& colors) {
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i) {
        palette->setColor(static_cast<int32_t>(i), colors[i]);
        palette->selected()[i] = 1;
    }
    return std::make_unique<PaletteDocument>(std::move(palette), false, std::nullopt, 0);
}

std::vector<Rgb> colorsOf(const PaletteDocument& d) {
    std::vector<Rgb> out;
    for (int32_t i = 0; i < d.size(); ++i) out.push_back(d.color(i));
    return out;
}

// The standard fixes the output of mt19937 for a given seed, so a failing seed gives the same
// colours again on any platform. Each draw supplies one colour: its lowest byte is red, the next
// green, the third blue.
std::vector<Rgb> randomColors(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Rgb> colors;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = random();
        colors.push_back({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
    }
    return colors;
}

// The published OKLab formulas, with the library's pow and cbrt.
struct Lab {
    // The lightness test takes l alone as its key, while the similarity chain uses all three as
    // coordinates of a point.
    double l, a, b;
};
Lab referenceOklab(Rgb c) {
    const auto linear = [](uint8_t v) {
        const double x = v / 255.0;
        // Dark values lie on a straight line and the rest on a power curve. The switch falls
        // between 10 (10/255 = 0.039, divided by 12.92) and 11 (11/255 = 0.043, raised to 2.4).
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    const double r = linear(c.red), g = linear(c.green), b = linear(c.blue);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// HSV hue in degrees (greys -1) and saturation, as colour pickers show them.
double referenceHue(Rgb c) {
    // A grey has no hue; -1 puts it ahead of pure red, whose hue is 0.
    const double r = c.red, g = c.green, b = c.blue;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    if (max == min) return -1;
    // Red is tested first, so yellow (red and green both 255) takes the red branch: 255/255 = 1,
    // or 60 degrees. fmod keeps the sign, so magenta gives -1, or -60, and the last line turns
    // that into 300.
    double h = max == r   ? std::fmod((g - b) / (max - min), 6.0)
               : max == g ? (b - r) / (max - min) + 2
                          : (r - g) / (max - min) + 4;
    h *= 60;
    return h < 0 ? h + 360 : h;
}
double referenceSaturation(Rgb c) {
    // Stored as double, so the division below keeps its fraction. Black is caught before it would
    // divide by zero and ties with the greys at 0.
    const double max = std::max({c.red, c.green, c.blue});
    const double min = std::min({c.red, c.green, c.blue});
    return max == 0 ? 0 : (max - min) / max;
}

// Selection sort: the smallest key left, the lower index on a tie.
template <class Key>
std::vector<Rgb> sortedBy(std::vector<Rgb> colors, Key key) {
    std::vector<Rgb> out;
    while (!colors.empty()) {
        size_t best = 0;
        for (size_t k = 1; k < colors.size(); ++k)
            if (key(colors[k]) < key(colors[best])) best = k;
        out.push_back(colors[best]);
        // Erasing, rather than swapping with the last element, keeps the remaining colours in
        // their input order; the tie rule depends on that.
        colors.erase(colors.begin() + std::ptrdiff_t(best));
    }
    return out;
}

TEST(LookSortsTest, EachSortMatchesItsReferenceOnRandomPalettes) {
    const struct {
        int command;
        const char* what;
        // A plain function pointer is enough, because the lightness lambda captures nothing and
        // converts to one.
        double (*key)(Rgb);
    } sorts[] = {
        {CommandId::SortByHue, "hue", referenceHue},
        {CommandId::SortBySaturation, "saturation", referenceSaturation},
        {CommandId::SortByLightness, "lightness", [](Rgb c) { return referenceOklab(c).l; }},
    };
    for (const auto& sort : sorts) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            std::vector<Rgb> colors = randomColors(200, seed);
            // Greys and repeats, whose keys tie.
            colors.insert(colors.end(), {{9, 9, 9}, {0, 0, 0}, colors[5], {200, 200, 200}});
            auto d = documentOf(colors);
            // Goes through the command id instead of sortByLook, so the mapping from id to key is
            // checked as well.
            ASSERT_TRUE(runPaletteCommand(*d, sort.command, AllChannels, 0));
            EXPECT_EQ(colorsOf(*d), sortedBy(colors, sort.key)) << sort.what << " seed " << seed;
            d->undo();
            EXPECT_EQ(colorsOf(*d), colors) << sort.what << ": one undo step";
        }
    }
}

TEST(LookSortsTest, HueRunsAroundTheWheelWithGreysFirstInTheirOrder) {
    // The keys of the non-greys, in the expected order, are 0, 60, 120, 180, 240, 300 and about
    // 359.8. The last is {255, 0, 1}: nearly red, but just short of a full turn, so it ends up
    // furthest from pure red.
    const std::vector<Rgb> colors = {{255, 0, 255}, {128, 128, 128}, {0, 0, 255},
                                     {255, 0, 0},   {0, 255, 0},     {255, 255, 0},
                                     {0, 0, 0},     {0, 255, 255},   {255, 0, 1}};
    auto d = documentOf(colors);
    sortByLook(*d, LookKey::Hue, AllChannels);
    EXPECT_EQ(colorsOf(*d), (std::vector<Rgb>{{128, 128, 128},
                                              {0, 0, 0},
                                              {255, 0, 0},
                                              {255, 255, 0},
                                              {0, 255, 0},
                                              {0, 255, 255},
                                              {0, 0, 255},
                                              {255, 0, 255},
                                              {255, 0, 1}}));
}

TEST(LookSortsTest, LightnessIsTheEyesNotTheSumOfTheValues) {
    // Pure blue has the larger sum, yet looks darker than the dark yellow.
    auto d = documentOf({{0, 0, 255}, {120, 120, 0}});
    sortByLook(*d, LookKey::Lightness, AllChannels);
    EXPECT_EQ(d->color(0), (Rgb{0, 0, 255}));
    // The same pair sorted by channel sum comes out the other way round: 240 for the yellow
    // against 255 for the blue.
    auto bySum = documentOf({{0, 0, 255}, {120, 120, 0}});
    sortSelected(*bySum, AllChannels, AllChannels);
    EXPECT_EQ(bySum->color(0), (Rgb{120, 120, 0}));
}

// Starts at the first colour and repeatedly takes the one nearest to the colour taken last, with
// the lower remaining index winning a tie. The input must not be empty, since its front is read
// unconditionally.
std::vector<Rgb> referenceChain(const std::vector<Rgb>& colors) {
    std::vector<Rgb> left(colors.begin() + 1, colors.end());
    std::vector<Rgb> out = {colors.front()};
    // Squared distance is enough here: leaving out the root does not change which colour is
    // nearest.
    const auto distance = [](Rgb x, Rgb y) {
        const Lab p = referenceOklab(x), q = referenceOklab(y);
        return (p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b);
    };
    while (!left.empty()) {
        size_t best = 0;
        for (size_t k = 1; k < left.size(); ++k)
            if (distance(left[k], out.back()) < distance(left[best], out.back())) best = k;
        out.push_back(left[best]);
        left.erase(left.begin() + std::ptrdiff_t(best));
    }
    return out;
}

TEST(LookSortsTest, SimilarityChainsNearestColoursFromTheFirstSelected) {
    // A shuffled ramp from black to orange, black first: it comes out as the ramp.
    std::vector<Rgb> ramp;
    for (int i = 0; i < 32; ++i) ramp.push_back({uint8_t(i * 8), uint8_t(i * 4), 0});
    std::vector<Rgb> shuffled = ramp;
    // Black is kept out of the shuffle because the chain starts from the first selected entry. The
    // expected ramp does not depend on how the library's shuffle orders the rest.
    std::shuffle(shuffled.begin() + 1, shuffled.end(), std::mt19937(7));
    auto d = documentOf(shuffled);
    sortBySimilarity(*d, AllChannels);
    EXPECT_EQ(colorsOf(*d), ramp);

    for (uint32_t seed : {4u, 5u}) {
        const std::vector<Rgb> colors = randomColors(64, seed);
        auto r = documentOf(colors);
        ASSERT_TRUE(runPaletteCommand(*r, CommandId::SortBySimilarity, AllChannels, 0));
        EXPECT_EQ(colorsOf(*r), referenceChain(colors)) << "seed " << seed;
    }
}

TEST(LookSortsTest, OnlyTheSelectionMovesAndOnlyInTheMaskedChannels) {
    auto d = documentOf({{250, 1, 1}, {99, 99, 99}, {10, 2, 2}, {128, 3, 3}});
    d->deselect(1);
    // By lightness the selected entries run 2, 3, 0, so their reds 10, 128 and 250 are written to
    // positions 0, 2 and 3. Greens and blues stay where they were, and the deselected entry 1 is
    // skipped.
    sortByLook(*d, LookKey::Lightness, RedChannel);
    EXPECT_EQ(colorsOf(*d), (std::vector<Rgb>{{10, 1, 1}, {99, 99, 99}, {128, 2, 2}, {250, 3, 3}}));
    // Guards: one entry selected, or no channel, record nothing.
    auto one = documentOf({{1, 2, 3}, {4, 5, 6}});
    // Deselecting directly makes no undo record; otherwise the canUndo check below would fail.
    one->deselect(1);
    sortBySimilarity(*one, AllChannels);
    sortByLook(*one, LookKey::Hue, 0);
    EXPECT_FALSE(one->canUndo());
}

}  // namespace
}  // namespace tintwell
