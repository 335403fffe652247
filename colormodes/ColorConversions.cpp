/*
 * Converts colours to and from five channel models in whole-number arithmetic, with functions that
 * share no state. The hue models start from the largest and smallest channel and use one hue
 * formula; the luma models are weighted sums. The inverses first limit their channels, then either
 * pick one of six 60-degree hue sectors or add chroma terms to the luma. Since each division
 * truncates, rearranging a formula changes its results.
 */
#include "colormodes/ColorConversions.h"

#include <algorithm>

namespace tintwell {

namespace {

int32_t clampByte(int32_t x) {
    return std::clamp(x, 0, 255);
}
Rgb makeRgb(int32_t r, int32_t g, int32_t b) {
    // Limits before narrowing, because a bare cast keeps the low eight bits and would turn 256
    // into 0.
    return {static_cast<uint8_t>(clampByte(r)), static_cast<uint8_t>(clampByte(g)),
            static_cast<uint8_t>(clampByte(b))};
}

int32_t limitHue(int32_t h) {
    return std::clamp(h, 0, 359);
}
int32_t limitByte(int32_t v) {
    return std::clamp(v, 0, 255);
}
// 128 is reachable through YDbDr, whose shown Dr of -128 is stored as V = 128.
int32_t limitChroma(int32_t v) {
    return std::clamp(v, -128, 128);
}

struct Extremes {
    int32_t r, g, b, max, min;
};
Extremes extremesOf(Rgb c) {
    const int32_t r = c.red, g = c.green, b = c.blue;
    return {r, g, b, std::max({r, g, b}), std::min({r, g, b})};
}

// Hue 0 ... 359 shared by HSI, HSL and HSV. A tie for the maximum between red and another
// channel counts as red; a tie between green and blue counts as green.
int32_t hueOf(const Extremes& e) {
    // Greys have no hue and take 0; leaving here also keeps d above zero for the divisions below.
    if (e.max == e.min) return 0;
    const int32_t d = e.max - e.min;
    // The quotient runs from -60 to 60, hence the added 360 and the wrap: magenta (255, 0, 255)
    // gives -60 + 360 = 300, and pure red's 360 becomes 0.
    if (e.r == e.max) return ((e.g - e.b) * 60 / d + 360) % 360;
    // Ties with red were settled above, so red is below green and the result stays within 61 ...
    // 180 without a wrap.
    if (e.g == e.max) return (e.b - e.r) * 60 / d + 120;
    return ((e.r - e.g) * 60 / d + 240) % 360;
}

}  // namespace

Channels hsvFromRgb(Rgb color) {
    const Extremes e = extremesOf(color);
    // Black skips the division. (200, 100, 50) gives 150 * 255 / 200 = 191, in all {20, 191, 200}.
    const int32_t s = e.max == 0 ? 0 : ((e.max - e.min) * 255) / e.max;
    return {hueOf(e), s, e.max};
}

Channels hslFromRgb(Rgb color) {
    const Extremes e = extremesOf(color);
    const int32_t l = (e.max + e.min) / 2;
    if (e.max == e.min) return {0, 0, l};
    // n cannot be zero: the channels differ here, so max + min lies above 0 and below 510. (200,
    // 100, 50) has n = 250 and saturation 150 * 255 / 250 = 153.
    const int32_t n = l > 127 ? 510 - (e.max + e.min) : e.max + e.min;
    return {hueOf(e), ((e.max - e.min) * 255) / n, l};
}

Channels hsiFromRgb(Rgb color) {
    const Extremes e = extremesOf(color);
    const int32_t i = (e.r + e.g + e.b) / 3;
    // The test is on the truncated mean, so near-blacks such as (2, 0, 0) get saturation 0 too.
    // (200, 100, 50) has i = 116 and s = 255 - 12750 / 116 = 146.
    const int32_t s = i == 0 ? 0 : 255 - (255 * e.min) / i;
    return {hueOf(e), s, i};
}

Channels yiqFromRgb(Rgb color) {
    const int32_t r = color.red, g = color.green, b = color.blue;
    return {(299 * r + 587 * g + 114 * b) / 1000, (595716 * r - 274453 * g - 321263 * b) / 1191400,
            (211456 * r - 522591 * g + 311135 * b) / 1045200};
}

Channels yuvFromRgb(Rgb color) {
    const int32_t r = color.red, g = color.green, b = color.blue;
    return {(299 * r + 587 * g + 114 * b) / 1000, (-14713 * r - 28886 * g + 43600 * b) / 87200,
            (61500 * r - 51499 * g - 10001 * b) / 123000};
}

Rgb rgbFromHsv(Channels hsv) {
    const int32_t h = limitHue(hsv.left), s = limitByte(hsv.middle), v = limitByte(hsv.right);
    const int32_t k = h / 60;
    // How far h lies into its sector, 0 ... 250. For {20, 191, 200} f is 85, p is 50 and t is 100,
    // which gives (200, 100, 50) in sector 0.
    const int32_t f = (255 * h) / 60 - 255 * k;
    const int32_t p = ((255 - s) * v) / 255;
    const int32_t q = ((255 - (s * f) / 255) * v) / 255;
    const int32_t t = ((255 - (s * (255 - f)) / 255) * v) / 255;
    switch (k) {
        case 0:
            return makeRgb(v, t, p);
        case 1:
            return makeRgb(q, v, p);
        case 2:
            return makeRgb(p, v, t);
        case 3:
            return makeRgb(p, q, v);
        case 4:
            return makeRgb(t, p, v);
        default:
            return makeRgb(v, p, q);
    }
}

Rgb rgbFromHsl(Channels hsl) {
    const int32_t h = limitHue(hsl.left), s = limitByte(hsl.middle), l = limitByte(hsl.right);
    // m2 is the largest channel and m1 the smallest. {20, 153, 125} gives m2 = 408 * 125 / 255 =
    // 200 and m1 = 50, and rise(20) = 50 + 18000 / 359 = 100.
    const int32_t m2 = l < 128 ? ((s + 255) * l) / 255 : ((255 - s) * l) / 255 + s;
    const int32_t m1 = 2 * l - m2;
    // The divisor is 359, not 360: the editor's hue sweep has always used it.
    auto rise = [&](int32_t x) { return m1 + (6 * (m2 - m1) * x) / 359; };
    // Each result keeps its low eight bits; within the ranges they already lie in 0 ... 255.
    auto byte = [](int32_t x) { return static_cast<uint8_t>(x & 0xFF); };
    auto rgb = [&](int32_t r, int32_t g, int32_t b) { return Rgb{byte(r), byte(g), byte(b)}; };
    switch (h / 60) {
        case 0:
            return rgb(m2, rise(h), m1);
        case 1:
            // At h = 60 rise gets 60, and 360/359 of the spread truncates to the spread itself, so
            // this channel starts exactly at m2.
            return rgb(rise(120 - h), m2, m1);
        case 2:
            return rgb(m1, m2, rise(h - 120));
        case 3:
            return rgb(m1, rise(240 - h), m2);
        case 4:
            return rgb(rise(h - 240), m1, m2);
        default:
            return rgb(m2, m1, rise(360 - h));
    }
}

Rgb rgbFromHsi(Channels hsi) {
    const int32_t h = limitHue(hsi.left), s = limitByte(hsi.middle), i = limitByte(hsi.right);
    const int32_t x = s * i;
    const int32_t m = i - x / 255;
    // Bright saturated colours overshoot and need the limit: {0, 255, 255} makes red 180 * 65025 /
    // 15300 = 765.
    auto a = [&](int32_t n, int32_t q) { return clampByte(m + n / q); };
    switch (h / 60) {
        case 0: {
            // q is 255 * (60 + h); in each sector the divisor stays between 255 * 60 and 255 *
            // 120, never zero. {20, 146, 116} has x = 16936, m = 50 and q = 20400, giving (199,
            // 99, 50).
            const int32_t q = 255 * h + 15300;
            return makeRgb(a(180 * x, q), a(3 * h * x, q), m);
        }
        case 1: {
            const int32_t q = 45900 - 255 * h;
            return makeRgb(a(3 * (120 - h) * x, q), a(180 * x, q), m);
        }
        case 2: {
            const int32_t q = 255 * (h - 120) + 15300;
            return makeRgb(m, a(180 * x, q), a(3 * (h - 120) * x, q));
        }
        case 3: {
            const int32_t q = 76500 - 255 * h;
            return makeRgb(m, a(3 * (240 - h) * x, q), a(180 * x, q));
        }
        case 4: {
            const int32_t q = 255 * (h - 240) + 15300;
            return makeRgb(a(3 * (h - 240) * x, q), m, a(180 * x, q));
        }
        default: {
            const int32_t q = 45900 - 255 * (h - 240);
            return makeRgb(a(180 * x, q), m, a(3 * (360 - h) * x, q));
        }
    }
}

Rgb rgbFromYiq(Channels yiq) {
    const int32_t y = limitByte(yiq.left), i = limitChroma(yiq.middle), q = limitChroma(yiq.right);
    // The inner division comes before the outer multiplication, as the editor always did.
    auto ti = [&](int32_t c) { return ((i * c) / 10000 * 11914) / 10000; };
    // Dividing early also keeps the products within 32 bits: 128 * 17046 * 10452 at once would
    // overflow. It costs precision: for i = 10, ti(9563) is 9 * 11914 / 10000 = 10, where one
    // final division gives 11.
    auto tq = [&](int32_t c) { return ((q * c) / 10000 * 10452) / 10000; };
    return makeRgb(y + ti(9563) + tq(6210), y + ti(-2721) + tq(-6474), y + ti(-11070) + tq(17046));
}

Rgb rgbFromYuv(Channels yuv) {
    const int32_t y = limitByte(yuv.left), u = limitChroma(yuv.middle), v = limitChroma(yuv.right);
    auto tu = [&](int32_t c) { return ((u * c) / 100000 * 872) / 1000; };
    auto tv = [&](int32_t c) { return ((v * c) / 100000 * 1230) / 1000; };
    // Red takes nothing from U and blue nothing from V. {128, 100, 0} adds 203 * 872 / 1000 = 177
    // to blue, and makeRgb limits the 305 to 255.
    return makeRgb(y + tv(113983), y + tu(-39465) + tv(-58060), y + tu(203211));
}

}  // namespace tintwell
