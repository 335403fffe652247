// The dither is checked against a plain transcription of its rules: 64-bit errors, the
// defining scan, one pixel at a time. The engine keeps errors in 32-bit lanes where that is
// exact and runs rows interleaved, so the same bytes here mean those shortcuts change nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "remap/Dither.h"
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
using testing::resultPixels;
using testing::uniformImage;
using testing::withColor;

std::vector<uint8_t> referenceDither(const PaletteDocument& doc, const Image& image,
                                     const RemapSettings& s) {
    const int32_t w = image.width, h = image.height;
    const int32_t count = colorCount(doc);
    const bool protect = s.protectColor && s.protectIndex >= 0 && s.protectIndex < count;
    const Rgb kept = protect ? doc.color(s.protectIndex) : Rgb{};
    const int32_t cellW = s.protectGrid ? s.cellWidth : w;
    const int32_t cellH = s.protectGrid ? s.cellHeight : h;
    std::vector<uint8_t> out(size_t(w) * h);
    std::vector<std::array<int64_t, 3>> above(w), below(w);
    for (int32_t y = 0; y < h; ++y) {
        std::fill(below.begin(), below.end(), std::array<int64_t, 3>{});
        std::array<int64_t, 3> carry{};
        for (int32_t x = 0; x < w; ++x) {
            const auto src = testing::pixelColor(image, x, y);
            std::array<int64_t, 3> e{};
            int32_t index;
            if (protect && src[0] == kept.red && src[1] == kept.green && src[2] == kept.blue) {
                index = s.protectIndex;
            } else {
                if (x % cellW != 0) e = carry;
                if (y % cellH != 0)
                    for (int c = 0; c < 3; ++c) e[c] += above[x][c];
                const int64_t t[3] = {src[0] + (e[0] >> 4), src[1] + (e[1] >> 4),
                                      src[2] + (e[2] >> 4)};
                index = testing::nearestScan(doc, s, t[0], t[1], t[2]);
            }
            out[size_t(y) * w + x] = uint8_t(index);
            const Rgb p = doc.color(index);
            const int64_t pc[3] = {p.red, p.green, p.blue};
            for (int c = 0; c < 3; ++c) {
                const int64_t err = e[c] + 16 * (src[c] - pc[c]);
                carry[c] = (7 * err) >> 4;
                if (x % cellW != 0) below[x - 1][c] += (3 * err) >> 4;
                below[x][c] += (5 * err) >> 4;
                if (x + 1 < w && (x + 1) % cellW != 0) below[x + 1][c] += err >> 4;
            }
        }
        std::swap(above, below);
    }
    return out;
}

struct Case {
    std::string name;
    std::function<Image()> image;
    size_t paletteSize = 256;
    bool protect = false;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t threads = 1;
    RemapDistance distance = RemapDistance::Rgb;
};

class DitherReferenceTest : public ::testing::TestWithParam<Case> {};

TEST_P(DitherReferenceTest, SameBytesAsTheRules) {
    const Case& c = GetParam();
    auto colors = randomColors(c.paletteSize, 5);
    auto doc = documentOf(colors);
    Image image = c.image();
    if (c.protect) image = withColor(std::move(image), colors[2]);
    RemapSettings s = testing::remapSettings(Dither, c.protect, 2, c.cellWidth, c.cellHeight);
    s.threads = c.threads;
    s.distance = c.distance;
    const std::vector<uint8_t> expected = referenceDither(*doc, image, s);
    // The rows this processor runs, the plain ones, which an AVX2 machine would otherwise
    // never run, and the wide rows, which all but the tallest images would never run.
    for (const VectorLevel level : {vectorLevel(), VectorLevel::Plain}) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(level == VectorLevel::Plain ? "plain" : "this processor's") +
                         (wide ? " wide rows" : " rows"));
            RemapResult result = testing::blankResult(image);
            ASSERT_EQ(ditherImage(*doc, image, result, s, {}, c.threads, {level, wide}),
                      ProcessOutcome::Finished);
            EXPECT_EQ(resultPixels(result), expected);
        }
    }
    // And process, which picks its own.
    RemapResult result;
    ASSERT_EQ(process(*doc, image, result, s), ProcessOutcome::Finished);
    EXPECT_EQ(resultPixels(result), expected);
}

// White under a palette that cannot come near it, so errors grow row after row. Images of up
// to 32768 rows are dithered with 32-bit errors and taller ones with 64-bit errors; both must
// follow the rules.
Image tallWhite(int32_t height) {
    return uniformImage(2, height, {255, 255, 255});
}

INSTANTIATE_TEST_SUITE_P(
    Images, DitherReferenceTest,
    ::testing::Values(
        Case{"Random", [] { return randomImage(67, 45, 1); }},
        Case{"Gradient", [] { return gradientImage(129, 70); }},
        Case{"GradientFewColours", [] { return gradientImage(129, 70); }, 5},
        Case{"OneEntry", [] { return gradientImage(90, 60); }, 1},
        Case{"Indexed", [] { return indexedRandom(61, 43, 3); }},
        Case{"IndexedShortPalette",
             [] {
                 Image i = indexedRandom(61, 43, 4);
                 i.palette = std::make_unique<Palette>(7);
                 return i;
             }},
        Case{"ProtectedOnAGrid", [] { return randomImage(71, 53, 6); }, 256, true, 7, 5},
        Case{"Grid1x1", [] { return gradientImage(40, 30); }, 16, false, 1, 1},
        Case{"OneColumn", [] { return gradientImage(1, 300); }, 9},
        Case{"OneRow", [] { return gradientImage(300, 1); }, 9},
        Case{"ThreadsOnAGrid", [] { return gradientImage(301, 97); }, 12, true, 100, 3, 3},
        Case{"ThreadsInFours", [] { return gradientImage(301, 97); }, 12, false, 0, 0, 3},
        Case{"IndexedThreadsInFours", [] { return indexedRandom(257, 131, 8); }, 256, false, 0, 0,
             8},
        Case{"TallNarrowErrors", [] { return tallWhite(32768); }, 2},
        Case{"TallWideErrors", [] { return tallWhite(40000); }, 2},
        Case{"OklabRandom", [] { return randomImage(67, 45, 1); }, 256, false, 0, 0, 1,
             RemapDistance::Oklab},
        Case{"OklabProtectedOnAGrid", [] { return randomImage(71, 53, 6); }, 16, true, 7, 5, 1,
             RemapDistance::Oklab},
        Case{"OklabIndexedThreads", [] { return indexedRandom(257, 131, 8); }, 256, false, 0, 0, 3,
             RemapDistance::Oklab},
        Case{"OklabFarErrors", [] { return tallWhite(300); }, 2, false, 0, 0, 1,
             RemapDistance::Oklab}),
    testing::CaseName());

}  // namespace
}  // namespace tintwell
