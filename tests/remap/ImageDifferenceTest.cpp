// The difference between two images against a plain count over their pixels.

#include "remap/ImageDifference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "model/ColorDifference.h"
#include "remap/Remap.h"
#include "remap/RemapTestSupport.h"

namespace tintwell {
namespace {

using testing::directImage;
using testing::documentOf;
using testing::gradientImage;
using testing::indexedImage;
using testing::randomColors;
using testing::randomImage;

// Direct pixels are stored blue, green, red with no gap between rows, so pixel p starts at byte 3p
// and its red is the third byte.
Rgb pixelOf(const Image& image, size_t p) {
    if (!image.indexed())
        return {image.pixels[3 * p + 2], image.pixels[3 * p + 1], image.pixels[3 * p]};
    const uint8_t i = image.pixels[p];
    // An index past the end of the palette reads as Rgb{}: the short image palette case has index
    // 9 with only two entries.
    return i < image.palette->size() ? image.palette->color(i) : Rgb{};
}

struct Plain {
    int64_t changed = 0;
    DifferenceSummary cie, ok;
};

// Takes its own copy because it sorts it. The list must not be empty: the mean divides by its size
// and back() needs an element.
DifferenceSummary summary(std::vector<double> d) {
    DifferenceSummary s;
    for (double v : d) s.mean += v;
    s.mean /= double(d.size());
    std::sort(d.begin(), d.end());
    s.max = d.back();
    // Nearest rank, the smallest value with at least 95% of the list at or below it. For 407
    // values, 386.65 rounds up to 387, so index 386; for 3 values, 2.85 gives index 2, the
    // maximum.
    s.p95 = d[size_t(std::ceil(0.95 * double(d.size()))) - 1];
    return s;
}

// Both images must have the same size, since one p walks both and the bound comes from a alone.
Plain plainDifference(const Image& a, const Image& b) {
    Plain out;
    std::vector<double> cie, ok;
    for (size_t p = 0; p < size_t(a.width) * size_t(a.height); ++p) {
        const Rgb x = pixelOf(a, p), y = pixelOf(b, p);
        // Colours are compared, not indices, so an indexed image can equal a direct one.
        out.changed += x != y;
        cie.push_back(std::sqrt(squaredDifference(cielab(x), cielab(y))));
        ok.push_back(std::sqrt(squaredDifference(oklab(x), oklab(y))));
    }
    out.cie = summary(cie);
    out.ok = summary(ok);
    return out;
}

void expectSame(const ImageDifference& d, const Plain& p, int64_t pixels) {
    EXPECT_EQ(d.pixels, pixels);
    EXPECT_EQ(d.changed, p.changed);
    // The mean gets a tolerance because rounding in a sum depends on how it is added up; the
    // maximum is a single pixel's value.
    EXPECT_NEAR(d.cie76.mean, p.cie.mean, 1e-9);
    EXPECT_DOUBLE_EQ(d.cie76.max, p.cie.max);
    // The percentile is found in steps of 1/1000 (1/100000) and given at the step's top.
    EXPECT_GE(d.cie76.p95, p.cie.p95 - 1e-12);
    EXPECT_LE(d.cie76.p95, p.cie.p95 + 0.001);
    EXPECT_NEAR(d.oklab.mean, p.ok.mean, 1e-12);
    EXPECT_DOUBLE_EQ(d.oklab.max, p.ok.max);
    EXPECT_GE(d.oklab.p95, p.ok.p95 - 1e-12);
    EXPECT_LE(d.oklab.p95, p.ok.p95 + 0.00001);
}

TEST(ImageDifferenceTest, SameFiguresAsAPlainCount) {
    struct Case {
        const char* name;
        Image a, b;
    };
    std::vector<Rgb> half = randomColors(60 * 40, 3);
    // Odd entries keep the colours of the direct image built from the same draw, so only even
    // pixels can differ.
    for (size_t i = 0; i < half.size(); i += 2) half[i] = randomColors(1, unsigned(i))[0];
    Case cases[] = {
        {"unrelated", randomImage(60, 40, 1), randomImage(60, 40, 2)},
        {"every other pixel", directImage(60, 40, randomColors(60 * 40, 3)),
         directImage(60, 40, half)},
        {"runs", gradientImage(90, 20),
         indexedImage(90, 20, std::vector<uint8_t>(1800, 1), {{0, 0, 0}, {120, 60, 30}})},
        {"short image palette", indexedImage(3, 1, {0, 1, 9}, {{10, 20, 30}, {200, 0, 0}}),
         directImage(3, 1, {{10, 20, 30}, {0, 0, 0}, {0, 0, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = imageDifference(c.a, c.b);
        ASSERT_TRUE(d);
        expectSame(*d, plainDifference(c.a, c.b), int64_t(c.a.width) * c.a.height);
    }
}

TEST(ImageDifferenceTest, IdenticalImagesDifferNowhere) {
    const Image a = randomImage(30, 7, 4), b = randomImage(30, 7, 4);
    const auto d = imageDifference(a, b);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->changed, 0);
    // Exactly zero, not the top of a first step of 0.001.
    EXPECT_EQ(d->cie76.p95, 0);
    EXPECT_EQ(d->cie76.max, 0);
    EXPECT_EQ(differenceReport(*d),
              "pixels: 210\nchanged: 0 (0.00%)\ndeltaE76: mean 0.000 p95 0.000 max 0.000\n"
              "deltaEOK: mean 0.00000 p95 0.00000 max 0.00000\n");
}

// A result is compared through the palette its indices name, padding bytes left out.
TEST(ImageDifferenceTest, ResultAgainstItsOriginal) {
    const Image image = gradientImage(37, 11);
    const auto colours = randomColors(16, 8);
    auto doc = documentOf(colours);
    RemapResult result;
    ASSERT_EQ(process(*doc, image, result, testing::remapSettings(Dither, false, 0, 0, 0)),
              ProcessOutcome::Finished);
    std::vector<uint8_t> indices;
    for (int32_t y = 0; y < result.height; ++y)
        for (int32_t x = 0; x < result.width; ++x)
            indices.push_back(result.pixels[size_t(y) * result.stride + x]);
    const Image mapped = indexedImage(37, 11, indices, colours);
    const auto d = resultDifference(image, result, doc->palette());
    ASSERT_TRUE(d);
    expectSame(*d, plainDifference(image, mapped), 37 * 11);
}

TEST(ImageDifferenceTest, SizesMustAgree) {
    // Both sizes hold 12 pixels, so comparing pixel counts alone would let this pair through.
    const auto d = imageDifference(randomImage(4, 3, 1), randomImage(3, 4, 1));
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error(), "The two images are not of the same size.");
}

}  // namespace
}  // namespace tintwell
