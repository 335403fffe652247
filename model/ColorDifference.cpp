#include "model/ColorDifference.h"

#include <algorithm>
#include <cmath>

namespace tintwell {
namespace {

// The tables were made with Python's own arithmetic:
//   lin = lambda c: c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
//   LinearOf[v] = lin(v / 255).hex(); RoundingEdge[k] = lin((k + 0.5) / 255).hex();
//   Linear16Of[v] = round(65535 * lin(v / 255))
#include "model/SrgbTables.inc"

// D65 white and the sRGB primaries, in CIE XYZ.
constexpr double WhiteX = 0.95047, WhiteZ = 1.08883;
constexpr double ToXyz[3][3] = {{0.4124564, 0.3575761, 0.1804375},
                                {0.2126729, 0.7151522, 0.0721750},
                                {0.0193339, 0.1191920, 0.9503041}};
constexpr double FromXyz[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                  {-0.9692660, 1.8760108, 0.0415560},
                                  {0.0556434, -0.2040259, 1.0572252}};

// CIELAB's companding function and its inverse; below (6/29)^3 it is a straight line.
constexpr double Delta = 6.0 / 29.0;
double labF(double t) {
    return t > Delta * Delta * Delta ? cubeRoot(t) : t / (3 * Delta * Delta) + 4.0 / 29.0;
}
double labFInverse(double t) {
    return t > Delta ? t * t * t : 3 * Delta * Delta * (t - 4.0 / 29.0);
}

constexpr double LinearToCones[3][3] = {{0.4122214708, 0.5363325363, 0.0514459929},
                                        {0.2119034982, 0.6806995451, 0.1073969566},
                                        {0.0883024619, 0.2817188376, 0.6299787005}};
constexpr double ConesToLab[3][3] = {{0.2104542553, 0.7936177850, -0.0040720468},
                                     {1.9779984951, -2.4285922050, 0.4505937099},
                                     {0.0259040371, 0.7827717662, -0.8086757660}};

double row(const double m[3], double x, double y, double z) {
    return m[0] * x + m[1] * y + m[2] * z;
}

}  // namespace

double linearFromSrgb(uint8_t v) {
    return LinearOf[v];
}

uint8_t srgbFromLinear(double v) {
    // Exactly half-way rounds up, as the edges are the half-way points.
    return static_cast<uint8_t>(
        std::upper_bound(std::begin(RoundingEdge), std::end(RoundingEdge), v) -
        std::begin(RoundingEdge));
}

double cubeRoot(double x) {
    if (!(x > 0)) return 0;
    // x = m 2^e with m in [0.5, 1); with e = 3q + k, the root is that of m 2^k (in [0.5, 4))
    // times 2^q. A straight line through the ends of that range starts Newton's steps within
    // a tenth, and five steps take it to the last bits.
    int e = 0;
    const double m = std::frexp(x, &e);
    int q = e >= 0 ? e / 3 : -((-e + 2) / 3);
    const int k = e - 3 * q;
    const double z = std::ldexp(m, k);
    double y = 0.681 + 0.2266 * z;
    for (int i = 0; i < 5; ++i) y = (2 * y + z / (y * y)) / 3;
    return std::ldexp(y, q);
}

LabColor cielab(Rgb c) {
    const double r = LinearOf[c.red], g = LinearOf[c.green], b = LinearOf[c.blue];
    const double fx = labF(row(ToXyz[0], r, g, b) / WhiteX);
    const double fy = labF(row(ToXyz[1], r, g, b));
    const double fz = labF(row(ToXyz[2], r, g, b) / WhiteZ);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Rgb rgbFromCielab(const LabColor& c) {
    const double fy = (c.l + 16) / 116;
    const double x = WhiteX * labFInverse(fy + c.a / 500);
    const double y = labFInverse(fy);
    const double z = WhiteZ * labFInverse(fy - c.b / 200);
    return {srgbFromLinear(row(FromXyz[0], x, y, z)), srgbFromLinear(row(FromXyz[1], x, y, z)),
            srgbFromLinear(row(FromXyz[2], x, y, z))};
}

LabColor oklab(Rgb c) {
    const double r = LinearOf[c.red], g = LinearOf[c.green], b = LinearOf[c.blue];
    const double l = cubeRoot(row(LinearToCones[0], r, g, b));
    const double m = cubeRoot(row(LinearToCones[1], r, g, b));
    const double s = cubeRoot(row(LinearToCones[2], r, g, b));
    return {row(ConesToLab[0], l, m, s), row(ConesToLab[1], l, m, s), row(ConesToLab[2], l, m, s)};
}

double squaredDifference(const LabColor& x, const LabColor& y) {
    const double dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return dl * dl + da * da + db * db;
}

namespace oklab_grid {

const std::array<uint16_t, ConeSteps + 1>& cubeRoots() {
    // floor(cbrt(c / 65535) * 32768), found exactly in integers; the library's root only
    // gives the first guess.
    static const std::array<uint16_t, ConeSteps + 1> table = [] {
        std::array<uint16_t, ConeSteps + 1> t{};
        for (uint32_t c = 0; c <= ConeSteps; ++c) {
            const uint64_t n = (uint64_t{c} << 45) / ConeSteps;
            uint64_t y = static_cast<uint64_t>(std::cbrt(static_cast<double>(n)));
            while ((y + 1) * (y + 1) * (y + 1) <= n) ++y;
            while (y * y * y > n) --y;
            t[c] = static_cast<uint16_t>(y);
        }
        return t;
    }();
    return table;
}

uint16_t linear16(uint8_t v) {
    return Linear16Of[v];
}

}  // namespace oklab_grid

void oklabBounds(const int32_t lo[3], const int32_t hi[3], OklabPoint& least, OklabPoint& most) {
    using namespace oklab_grid;
    const auto& roots = cubeRoots();
    int32_t low[3], high[3];
    for (int k = 0; k < 3; ++k) {
        low[k] = roots[cone(ToCones[k], linear16(static_cast<uint8_t>(lo[0])),
                            linear16(static_cast<uint8_t>(lo[1])),
                            linear16(static_cast<uint8_t>(lo[2])))];
        high[k] = roots[cone(ToCones[k], linear16(static_cast<uint8_t>(hi[0])),
                             linear16(static_cast<uint8_t>(hi[1])),
                             linear16(static_cast<uint8_t>(hi[2])))];
    }
    int32_t out[2][3];
    for (int k = 0; k < 3; ++k) {
        int32_t atLeast[3], atMost[3];
        for (int j = 0; j < 3; ++j) {
            const bool rising = ToLab[k][j] >= 0;
            atLeast[j] = rising ? low[j] : high[j];
            atMost[j] = rising ? high[j] : low[j];
        }
        out[0][k] = labOf(ToLab[k], atLeast[0], atLeast[1], atLeast[2]);
        out[1][k] = labOf(ToLab[k], atMost[0], atMost[1], atMost[2]);
    }
    least = {out[0][0], out[0][1], out[0][2]};
    most = {out[1][0], out[1][1], out[1][2]};
}

}  // namespace tintwell
