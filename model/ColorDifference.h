#pragma once

// How far apart two sRGB colours look: CIELAB (the CIE76 difference, with D65 white) and
// OKLab, in doubles for measuring, and OKLab on an integer grid for matching. Every number
// here is computed from tables and the four basic operations only, so that each machine and
// build gives the same bits: palettes chosen with them are the same bytes everywhere.

#include <array>
#include <cstdint>

#include "model/Rgb.h"

namespace tintwell {

struct LabColor {
    double l = 0, a = 0, b = 0;
};

// Linear light (0..1) of an 8-bit sRGB value.
double linearFromSrgb(uint8_t v);
// The 8-bit sRGB value whose encoding is nearest to linear light v; below 0 gives 0, above 1
// gives 255.
uint8_t srgbFromLinear(double v);

// CIELAB (L 0..100) of an sRGB colour, and back: the in-gamut colour nearest to a CIELAB
// colour channel by channel, each rounded in the sRGB encoding.
LabColor cielab(Rgb c);
Rgb rgbFromCielab(const LabColor& c);

// OKLab (L 0..1) of an sRGB colour.
LabColor oklab(Rgb c);

double squaredDifference(const LabColor& x, const LabColor& y);

// The cube root in the basic operations alone, for 0 <= x <= 2.
double cubeRoot(double x);

// OKLab on a grid of 1/4096: the space in which re-mapping's "oklab" distance is measured.
// Linear light goes in 1/65535 steps, the cone responses are rounded to 1/65535, their cube
// roots (from a table of exact integer roots) are whole 1/32768 steps, and L, a and b are
// rounded down to 1/4096. L lies in 0..4096 and a and b within +-1400, so squared distances
// stay far below 2^31.
struct OklabPoint {
    int32_t l = 0, a = 0, b = 0;
    friend bool operator==(const OklabPoint&, const OklabPoint&) = default;
};

namespace oklab_grid {
inline constexpr int32_t ConeSteps = 65535;
// Cone response (0..65535) to the cube root in 1/32768 steps.
const std::array<uint16_t, ConeSteps + 1>& cubeRoots();
// Linear light of an 8-bit value in 1/65535 steps.
uint16_t linear16(uint8_t v);
// Rows of the matrices, scaled by 65536 (linear light to cone responses) and by 4096 (cube
// roots to L, a, b), each rounded so that white is exactly (4096, 0, 0).
inline constexpr int32_t ToCones[3][3] = {
    {27015, 35149, 3372}, {13887, 44611, 7038}, {5787, 18463, 41286}};
inline constexpr int32_t ToLab[3][3] = {{862, 3251, -17}, {8102, -9948, 1846}, {106, 3206, -3312}};

inline int32_t cone(const int32_t row[3], int32_t r, int32_t g, int32_t b) {
    const int64_t sum = int64_t{row[0]} * r + int64_t{row[1]} * g + int64_t{row[2]} * b;
    const int64_t c = (sum + 32768) >> 16;
    return static_cast<int32_t>(c < ConeSteps ? c : ConeSteps);
}
// A whole 1/4096 step, rounded down (arithmetic shift).
inline int32_t labOf(const int32_t row[3], int32_t l, int32_t m, int32_t s) {
    return (row[0] * l + row[1] * m + row[2] * s) >> 15;
}
}  // namespace oklab_grid

// Each channel 0..255.
inline OklabPoint oklabPoint(int32_t r, int32_t g, int32_t b) {
    using namespace oklab_grid;
    const auto& roots = cubeRoots();
    const int32_t lr = linear16(static_cast<uint8_t>(r)), lg = linear16(static_cast<uint8_t>(g)),
                  lb = linear16(static_cast<uint8_t>(b));
    const int32_t l = roots[cone(ToCones[0], lr, lg, lb)];
    const int32_t m = roots[cone(ToCones[1], lr, lg, lb)];
    const int32_t s = roots[cone(ToCones[2], lr, lg, lb)];
    return {labOf(ToLab[0], l, m, s), labOf(ToLab[1], l, m, s), labOf(ToLab[2], l, m, s)};
}

inline int32_t squaredDistance(const OklabPoint& p, const OklabPoint& q) {
    const int32_t dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
    return dl * dl + da * da + db * db;
}

// The smallest and largest grid coordinates of any colour in the box of colours with each
// channel from lo to hi (0..255): every step above is monotonic in each channel, and the
// matrices to cone responses have no negative coefficient, so the corners give them.
void oklabBounds(const int32_t lo[3], const int32_t hi[3], OklabPoint& least, OklabPoint& most);

}  // namespace tintwell
