// Re-mapping on several threads must give exactly the bytes of the one-thread run: the rows
// between two progress steps are shared out, and a dither runs its rows as a wavefront.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>

#include "remap/Remap.h"
#include "remap/RemapTestSupport.h"

namespace tintwell {
namespace {

using testing::documentOf;
using testing::gradientImage;
using testing::indexedRandom;
using testing::randomColors;
using testing::randomImage;
using testing::withColor;

RemapResult run(const PaletteDocument& doc, const Image& image, RemapSettings settings,
                int32_t threads, const RemapHooks& hooks = {}) {
    settings.threads = threads;
    RemapResult result;
    EXPECT_EQ(process(doc, image, result, settings, hooks), ProcessOutcome::Finished);
    return result;
}

struct Case {
    std::string name;
    std::function<Image()> image;
    RemapMode mode;
    bool protect = false;
    int32_t cellWidth = 0, cellHeight = 0;  // 0: no grid
    size_t paletteSize = 256;
};

// A case's document, image and settings.
struct Prepared {
    std::unique_ptr<PaletteDocument> doc;
    Image image;
    RemapSettings settings;
    explicit Prepared(const Case& c) {
        auto colors = randomColors(c.paletteSize, 99);
        doc = documentOf(colors);
        image = c.image();
        if (c.protect) image = withColor(std::move(image), colors[3]);
        settings = testing::remapSettings(c.mode, c.protect, 3, c.cellWidth, c.cellHeight);
    }
};

class ParallelRemapTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParallelRemapTest, EveryThreadCountGivesTheOneThreadBytes) {
    const Prepared setup(GetParam());
    const PaletteDocument* doc = setup.doc.get();
    const Image& image = setup.image;
    const RemapSettings& settings = setup.settings;
    const RemapResult single = run(*doc, image, settings, 1);
    // 0 is the automatic choice; the others are forced whatever the machine has. Rows race
    // each other, so each count runs a few times to give a wrong order the chance to show.
    for (int32_t threads : {0, 2, 3, 8}) {
        for (int repeat = 0; repeat < 3; ++repeat) {
            const RemapResult parallel = run(*doc, image, settings, threads);
            ASSERT_EQ(parallel.pixels, single.pixels) << threads << " threads";
        }
    }
}

// Each row is reported finished once, and when it is, its bytes are already the final ones.
TEST_P(ParallelRemapTest, EveryRowIsReportedOnceWhenFinished) {
    const Prepared setup(GetParam());
    const Image& image = setup.image;
    for (int32_t threads : {1, 3}) {
        std::vector<std::atomic<int32_t>> times(size_t(image.height));
        std::vector<std::vector<uint8_t>> seen(size_t(image.height));
        RemapResult result;
        RemapHooks hooks;
        hooks.rowsDone = [&](int32_t first, int32_t count) {
            for (int32_t y = first; y < first + count; ++y) {
                if (times[size_t(y)]++ != 0) continue;
                const uint8_t* row = result.pixels.data() + size_t(y) * result.stride;
                seen[size_t(y)].assign(row, row + result.width);
            }
        };
        RemapSettings s = setup.settings;
        s.threads = threads;
        ASSERT_EQ(process(*setup.doc, image, result, s, hooks), ProcessOutcome::Finished);
        for (int32_t y = 0; y < image.height; ++y) {
            ASSERT_EQ(times[size_t(y)].load(), 1) << threads << " threads, row " << y;
            const uint8_t* row = result.pixels.data() + size_t(y) * result.stride;
            ASSERT_EQ(seen[size_t(y)], std::vector<uint8_t>(row, row + result.width))
                << threads << " threads, row " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, ParallelRemapTest,
    ::testing::Values(
        Case{"RandomNearest", [] { return randomImage(307, 251, 1); }, NearestMatch},
        Case{"RandomDither", [] { return randomImage(307, 251, 1); }, Dither},
        Case{"GradientNearest", [] { return gradientImage(513, 130); }, NearestMatch},
        Case{"GradientDither", [] { return gradientImage(513, 130); }, Dither},
        Case{"GradientDitherFewColours", [] { return gradientImage(513, 130); }, Dither, false, 0,
             0, 5},
        Case{"IndexedDither", [] { return indexedRandom(301, 219, 5); }, Dither},
        Case{"IndexedNearest", [] { return indexedRandom(301, 219, 5); }, NearestMatch},
        Case{"DitherProtected", [] { return randomImage(301, 233, 7); }, Dither, true},
        Case{"DitherGrid32", [] { return gradientImage(301, 233); }, Dither, false, 32, 32},
        Case{"DitherGrid7x5Protected", [] { return randomImage(301, 233, 8); }, Dither, true, 7, 5},
        Case{"DitherGrid1x1", [] { return randomImage(257, 260, 9); }, Dither, false, 1, 1},
        Case{"DitherGrid100x3", [] { return gradientImage(301, 233); }, Dither, false, 100, 3},
        Case{"DitherGridWiderThanImage", [] { return randomImage(130, 520, 10); }, Dither, false,
             1000, 17},
        Case{"OnePixelWideDither", [] { return randomImage(1, 5000, 11); }, Dither},
        Case{"OnePixelWideNearest", [] { return randomImage(1, 70000, 11); }, NearestMatch},
        Case{"OneRowDither", [] { return randomImage(70001, 1, 12); }, Dither},
        Case{"TwoRowsDither", [] { return randomImage(35001, 2, 13); }, Dither},
        // A dither far from the palette piles errors up beyond the colour cube.
        Case{"DitherOneEntry", [] { return gradientImage(400, 170); }, Dither, false, 0, 0, 1}),
    [](const ::testing::TestParamInfo<Case>& test) { return test.param.name; });

// The progress step sees the rows up to its own and may change the document; the rows after
// it then use the new colours. Run with the same step, every thread count must agree, and
// the rows seen at each step must be the same.
TEST(ParallelRemapHookTest, ColourChangedInTheProgressStepGivesTheOneThreadBytes) {
    const Image image = gradientImage(411, 190);
    for (RemapMode mode : {NearestMatch, Dither}) {
        auto runWithHook = [&](int32_t threads, std::vector<std::vector<uint8_t>>& seen) {
            auto doc = documentOf(randomColors(64, 4));
            RemapResult result;
            RemapHooks hooks;
            hooks.progress = [&](int32_t row) {
                seen.push_back(result.pixels);
                if (row == 16) {
                    doc->setColor(0, 255, 255, 255);
                    doc->setColor(7, 0, 0, 0);
                }
                if (row == 48) doc->setColor(9, 128, 0, 128);
                return true;
            };
            RemapSettings settings;
            settings.mode = mode;
            settings.threads = threads;
            EXPECT_EQ(process(*doc, image, result, settings, hooks), ProcessOutcome::Finished);
            return result.pixels;
        };
        std::vector<std::vector<uint8_t>> seenSingle;
        const auto single = runWithHook(1, seenSingle);
        for (int32_t threads : {2, 5, 8}) {
            std::vector<std::vector<uint8_t>> seen;
            EXPECT_EQ(runWithHook(threads, seen), single) << "mode " << mode << ", " << threads;
            EXPECT_EQ(seen, seenSingle) << "mode " << mode << ", " << threads;
        }
    }
}

TEST(ParallelRemapHookTest, StoppingLeavesTheSameUnfinishedResult) {
    const Image image = randomImage(300, 300, 21);
    auto doc = documentOf(randomColors(256, 22));
    for (RemapMode mode : {NearestMatch, Dither}) {
        auto runStopped = [&](int32_t threads) {
            RemapResult result;
            RemapHooks hooks;
            hooks.progress = [](int32_t row) { return row < 32; };
            RemapSettings settings;
            settings.mode = mode;
            settings.threads = threads;
            EXPECT_EQ(process(*doc, image, result, settings, hooks), ProcessOutcome::Stopped);
            return result.pixels;
        };
        const auto single = runStopped(1);
        EXPECT_EQ(runStopped(4), single) << "mode " << mode;
    }
}

}  // namespace
}  // namespace tintwell
