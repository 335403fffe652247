// The progress told while a palette is made from an image's colours: it must change nothing in
// the palette, and what it tells must make a sensible bar (each stage going forward to its end,
// at a coarse rate).

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "formats/PaletteFixtures.h"
#include "formats/TrueColor.h"

namespace tintwell {
namespace {

using testing::triplesOf;

struct Told {
    ColorStage stage;
    int64_t done, total;
};

// Checks what one piece of work told: stages in `order`, each with one total, its steps never
// going back, and ending at the total.
void expectStages(const std::vector<Told>& told, const std::vector<ColorStage>& order) {
    std::vector<ColorStage> seen;
    for (size_t i = 0; i < told.size(); ++i) {
        const Told& t = told[i];
        const bool first = i == 0 || told[i - 1].stage != t.stage;
        if (first) seen.push_back(t.stage);
        SCOPED_TRACE("call " + std::to_string(i) + " of stage " + std::to_string(int(t.stage)));
        EXPECT_GT(t.total, 0);
        EXPECT_GE(t.done, 0);
        EXPECT_LE(t.done, t.total);
        if (!first) {
            EXPECT_EQ(t.total, told[i - 1].total);
            EXPECT_GE(t.done, told[i - 1].done);
        }
        const bool last = i + 1 == told.size() || told[i + 1].stage != t.stage;
        if (last) {
            EXPECT_EQ(t.done, t.total);
        }
    }
    EXPECT_EQ(seen, order);
    // Coarse: a bar needs no more than a few hundred steps a stage.
    EXPECT_LT(told.size(), 2000u * order.size());
}

TEST(ColorProgress, ChangesNothingAndEachStageRunsToItsEnd) {
    // Enough pixels for several slices of the sort, some with a fourth byte, and far more
    // colours than entries so that the cut and the rounds have work.
    std::mt19937 random(7);
    std::vector<uint32_t> pixels(300000);
    for (uint32_t& p : pixels) {
        p = random() & 0x3F3F3Fu;
        if (random() % 8 == 0) p |= 0xFF000000u;
    }
    using S = ColorStage;
    struct Case {
        const char* name;
        int32_t n;
        ReduceMethod method;
        bool all;  // use all colours instead of reducing
        std::vector<S> stages;
    } cases[] = {
        {"median cut", 64, ReduceMethod::MedianCut, false, {S::Counting, S::Cutting}},
        {"best", 16, ReduceMethod::Best, false, {S::Counting, S::Cutting, S::Refining}},
        {"use all", 1024, ReduceMethod::MedianCut, true, {S::Counting, S::Listing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> plain = pixels, told = pixels;
        if (c.all) {
            // Few enough colours for the palette.
            for (size_t i = 0; i < plain.size(); ++i) plain[i] = told[i] = pixels[i] & 0xFF070707u;
        }
        std::vector<Told> calls;
        const ColorProgress record = [&](S stage, int64_t done, int64_t total) {
            calls.push_back({stage, done, total});
        };

        EXPECT_EQ(countImageColors(told, record), countImageColors(plain));
        EXPECT_EQ(told, plain);
        const auto withHook = c.all ? useAllColors(c.n, told, Rgb{1, 2, 3}, record)
                                    : reduceColors(c.n, told, Rgb{1, 2, 3}, c.method, record);
        const auto without = c.all ? useAllColors(c.n, plain, Rgb{1, 2, 3})
                                   : reduceColors(c.n, plain, Rgb{1, 2, 3}, c.method);
        EXPECT_EQ(triplesOf(*withHook), triplesOf(*without));
        expectStages(calls, c.stages);
    }
}

}  // namespace
}  // namespace tintwell
