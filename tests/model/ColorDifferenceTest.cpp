#include "model/ColorDifference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tintwell {
namespace {

struct Known {
    Rgb rgb;
    LabColor lab;
};

// Published values for sRGB with D65 white (CIELAB) and from OKLab's own definition.
TEST(ColorDifferenceTest, KnownColours) {
    const Known cielabs[] = {{{255, 255, 255}, {100, 0, 0}},
                             {{0, 0, 0}, {0, 0, 0}},
                             {{255, 0, 0}, {53.2408, 80.0925, 67.2032}},
                             {{0, 255, 0}, {87.7347, -86.1827, 83.1793}},
                             {{0, 0, 255}, {32.2970, 79.1875, -107.8602}},
                             {{128, 128, 128}, {53.5850, 0, 0}}};
    for (const Known& k : cielabs) {
        const LabColor c = cielab(k.rgb);
        EXPECT_NEAR(c.l, k.lab.l, 2e-3);
        EXPECT_NEAR(c.a, k.lab.a, 5e-3);
        EXPECT_NEAR(c.b, k.lab.b, 5e-3);
    }
    const Known oklabs[] = {{{255, 255, 255}, {1, 0, 0}},
                            {{255, 0, 0}, {0.627955, 0.224863, 0.125846}},
                            {{0, 255, 0}, {0.866440, -0.233888, 0.179498}},
                            {{0, 0, 255}, {0.452014, -0.032457, -0.311528}}};
    for (const Known& k : oklabs) {
        const LabColor c = oklab(k.rgb);
        EXPECT_NEAR(c.l, k.lab.l, 1e-4);
        EXPECT_NEAR(c.a, k.lab.a, 1e-4);
        EXPECT_NEAR(c.b, k.lab.b, 1e-4);
    }
}

TEST(ColorDifferenceTest, ConversionsGoBackToTheSameColour) {
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(srgbFromLinear(linearFromSrgb(static_cast<uint8_t>(v))), v);
    EXPECT_EQ(srgbFromLinear(-0.5), 0);
    EXPECT_EQ(srgbFromLinear(1.5), 255);
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 7)
            for (int b = 0; b < 256; b += 3) {
                const Rgb c{uint8_t(r), uint8_t(g), uint8_t(b)};
                ASSERT_EQ(rgbFromCielab(cielab(c)), c) << r << "," << g << "," << b;
            }
    // Out of gamut: each channel is limited to what the cube holds.
    EXPECT_EQ(rgbFromCielab({100, 0, 0}), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgbFromCielab({-5, 0, 0}), (Rgb{0, 0, 0}));
}

TEST(ColorDifferenceTest, CubeRootAgreesWithTheLibrary) {
    for (double x = 1e-9; x <= 2; x *= 1.01)
        EXPECT_NEAR(cubeRoot(x), std::cbrt(x), 1e-15 * std::cbrt(x)) << x;
    EXPECT_EQ(cubeRoot(0), 0);
    EXPECT_EQ(cubeRoot(1), 1);
    EXPECT_EQ(cubeRoot(0.125), 0.5);
}

// The grid is OKLab itself to within a few steps of 1/4096 (at most 6, in the darkest blues,
// whose cone responses are only some dozens of 1/65535 steps).
TEST(ColorDifferenceTest, GridFollowsOklab) {
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                const OklabPoint p = oklabPoint(r, g, b);
                const LabColor c = oklab({uint8_t(r), uint8_t(g), uint8_t(b)});
                ASSERT_NEAR(p.l, 4096 * c.l, 6) << r << "," << g << "," << b;
                ASSERT_NEAR(p.a, 4096 * c.a, 6) << r << "," << g << "," << b;
                ASSERT_NEAR(p.b, 4096 * c.b, 6) << r << "," << g << "," << b;
            }
    EXPECT_EQ(oklabPoint(255, 255, 255), (OklabPoint{4096, 0, 0}));
    EXPECT_EQ(oklabPoint(0, 0, 0), (OklabPoint{0, 0, 0}));
}

// Every colour of a box lies within the bounds of its corners, in the darkest box (where the
// cube root is steepest), a saturated one, and one across the middle.
TEST(ColorDifferenceTest, BoundsHoldEveryColourOfTheBox) {
    const int32_t boxes[][2][3] = {{{0, 0, 0}, {7, 7, 7}},
                                   {{248, 0, 0}, {255, 7, 7}},
                                   {{0, 248, 200}, {7, 255, 207}},
                                   {{100, 60, 180}, {131, 91, 211}}};
    for (const auto& box : boxes) {
        OklabPoint least, most;
        oklabBounds(box[0], box[1], least, most);
        for (int r = box[0][0]; r <= box[1][0]; ++r)
            for (int g = box[0][1]; g <= box[1][1]; ++g)
                for (int b = box[0][2]; b <= box[1][2]; ++b) {
                    const OklabPoint p = oklabPoint(r, g, b);
                    ASSERT_TRUE(least.l <= p.l && p.l <= most.l && least.a <= p.a &&
                                p.a <= most.a && least.b <= p.b && p.b <= most.b)
                        << r << "," << g << "," << b;
                }
    }
}

}  // namespace
}  // namespace tintwell
