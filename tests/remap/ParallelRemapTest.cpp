// Re-mapping on several threads must give exactly the bytes of the one-thread run: the rows
// between two progress steps are shared out, and a dither runs its rows as a wavefront.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <random>
#include <string>

#include "remap/Remap.h"
#include "remap/RemapTestSupport.h"
#include "support/CaseNames.h"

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
    testing::CaseName());

// rowsDone must not throw; one that runs out of memory all the same ends the run as out of
// memory, on every path the rows take, and no worker is left waiting on rows that will not come.
TEST(ParallelRemapHookTest, RowsDoneOutOfMemoryEndsTheRunOutOfMemory) {
    auto doc = documentOf(randomColors(64, 21));
    const Image image = randomImage(301, 160, 22);
    for (const RemapMode mode : {NearestMatch, Dither}) {
        for (const int32_t threads : {1, 3, 8}) {
            for (const bool withSteps : {false, true}) {
                SCOPED_TRACE(std::to_string(mode) + " mode, " + std::to_string(threads) +
                             " threads" + (withSteps ? ", with steps" : ""));
                std::atomic<int32_t> calls{0};
                RemapHooks hooks;
                hooks.rowsDone = [&](int32_t first, int32_t) {
                    ++calls;
                    if (first >= 40) throw std::bad_alloc();
                };
                if (withSteps) hooks.progress = [](int32_t) { return true; };
                RemapSettings s = testing::remapSettings(mode, false, 0, 0, 0);
                s.threads = threads;
                RemapResult result;
                EXPECT_EQ(process(*doc, image, result, s, hooks), ProcessOutcome::OutOfMemory);
                EXPECT_GT(calls.load(), 0);
            }
        }
    }
}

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

// Beside the steps the workers go on with later rows while a step runs, as the page has it.
struct BesideCase {
    std::string name;
    std::function<Image()> image;
    RemapSettings settings;
};

std::vector<BesideCase> besideCases() {
    return {
        {"Nearest", [] { return gradientImage(480, 256); },
         testing::remapSettings(NearestMatch, false, 0, 0, 0)},
        {"Dither", [] { return gradientImage(480, 256); },
         testing::remapSettings(Dither, false, 0, 0, 0)},
        {"DitherProtectedGrid",
         [] { return withColor(randomImage(400, 208, 31), randomColors(256, 32)[3]); },
         testing::remapSettings(Dither, true, 3, 7, 5)},
        {"IndexedDither", [] { return indexedRandom(360, 200, 33); },
         testing::remapSettings(Dither, false, 0, 0, 0)},
    };
}

// Rows [0, rows) of two results are the same.
bool sameRows(const RemapResult& a, const RemapResult& b, int32_t rows) {
    const size_t n = size_t(rows) * size_t(a.stride);
    return a.pixels.size() >= n && b.pixels.size() >= n &&
           std::equal(a.pixels.begin(), a.pixels.begin() + std::ptrdiff_t(n), b.pixels.begin());
}

TEST(BesideStepsTest, EachStepFindsItsRowsFinishedAndTheBytesAreTheOneThreadBytes) {
    for (const BesideCase& c : besideCases()) {
        SCOPED_TRACE(c.name);
        auto doc = documentOf(randomColors(256, 32));
        const Image image = c.image();
        const RemapResult single = run(*doc, image, c.settings, 1);
        for (int32_t threads : {2, 3, 8}) {
            for (int repeat = 0; repeat < 2; ++repeat) {
                RemapResult result;
                std::vector<int32_t> steps;
                bool rowsSeen = true;
                RemapHooks hooks;
                hooks.stepsAlongside = true;
                hooks.progress = [&](int32_t row) {
                    steps.push_back(row);
                    rowsSeen = rowsSeen && sameRows(result, single, row + 1);
                    return true;
                };
                RemapSettings settings = c.settings;
                settings.threads = threads;
                ASSERT_EQ(process(*doc, image, result, settings, hooks), ProcessOutcome::Finished);
                EXPECT_EQ(result.pixels, single.pixels) << threads << " threads";
                EXPECT_TRUE(rowsSeen) << threads << " threads";
                ASSERT_FALSE(steps.empty());
                EXPECT_EQ(steps.front() % 16, 0);
                for (size_t i = 1; i < steps.size(); ++i) {
                    EXPECT_EQ(steps[i] % 16, 0) << steps[i];
                    EXPECT_GT(steps[i], steps[i - 1]);
                }
            }
        }
    }
}

// A change in a step is taken at a row 16k + 1 after it, the bytes then those of one thread
// with the same change in the step for row 16k.
TEST(BesideStepsTest, ColoursChangedInAStepAreTakenFromALaterStepsRowOn) {
    auto change = [](PaletteDocument& doc) {
        doc.setColor(0, 255, 255, 255);
        doc.setColor(7, 0, 0, 0);
        doc.resize(40, {});
    };
    for (const BesideCase& c : besideCases()) {
        SCOPED_TRACE(c.name);
        const Image image = c.image();
        // One thread with the change in each step from row 16 on; and without it, for a
        // change that comes when every row is started.
        std::vector<std::vector<uint8_t>> changedAt;
        changedAt.push_back(run(*documentOf(randomColors(64, 4)), image, c.settings, 1).pixels);
        for (int32_t step = 16; step < image.height; step += 16) {
            auto doc = documentOf(randomColors(64, 4));
            RemapHooks hooks;
            hooks.progress = [&](int32_t row) {
                if (row == step) change(*doc);
                return true;
            };
            changedAt.push_back(run(*doc, image, c.settings, 1, hooks).pixels);
        }
        for (int32_t threads : {2, 5, 8}) {
            auto doc = documentOf(randomColors(64, 4));
            bool changed = false;
            RemapHooks hooks;
            hooks.stepsAlongside = true;
            hooks.progress = [&](int32_t row) {
                if (!changed && row >= 16) {
                    change(*doc);
                    changed = true;
                }
                return true;
            };
            const RemapResult result = run(*doc, image, c.settings, threads, hooks);
            ASSERT_TRUE(changed);
            EXPECT_NE(std::find(changedAt.begin(), changedAt.end(), result.pixels), changedAt.end())
                << threads << " threads";
        }
    }
}

// Stopped by the step's answer or by the stopper inside a step, the run leaves the rows up to
// the step finished, and after the stopper has returned nothing is written any more.
TEST(BesideStepsTest, StoppingInAStepLeavesItsRowsAndTheStopperEndsAllWriting) {
    for (const BesideCase& c : besideCases()) {
        SCOPED_TRACE(c.name);
        auto doc = documentOf(randomColors(256, 32));
        const Image image = c.image();
        const RemapResult single = run(*doc, image, c.settings, 1);
        for (const bool byStopper : {false, true}) {
            RemapResult result;
            RemapStopper stopper;
            std::vector<uint8_t> afterStop;
            bool rowsSeen = false;
            RemapHooks hooks;
            hooks.stepsAlongside = true;
            hooks.stopper = &stopper;
            hooks.progress = [&](int32_t row) {
                if (row < 32) return true;
                rowsSeen = sameRows(result, single, row + 1);
                if (!byStopper) return false;
                EXPECT_TRUE(static_cast<bool>(stopper.stop));
                stopper.stop();
                afterStop = result.pixels;
                // As the page's step does once the page is gone.
                return false;
            };
            RemapSettings settings = c.settings;
            settings.threads = 4;
            EXPECT_EQ(process(*doc, image, result, settings, hooks), ProcessOutcome::Stopped);
            EXPECT_TRUE(rowsSeen);
            if (byStopper) {
                EXPECT_EQ(result.pixels, afterStop);
            }
            EXPECT_FALSE(static_cast<bool>(stopper.stop)) << "left set after the run";
        }
    }
}

}  // namespace
}  // namespace tintwell
