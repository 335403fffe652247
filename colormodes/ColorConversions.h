#pragma once

// The integer conversions between RGB and the channel triples of the converting colour models.
// Every formula works on signed 32-bit integers and divides (truncating toward zero) exactly
// where the model's definition divides: the rounding is part of what the user sees, so a
// colour taken into a model and back need not come back unchanged.

#include <cstdint>

#include "model/Rgb.h"

namespace tintwell {

// Left, middle and right channel of a model, as the Edit Values page shows them.
struct Channels {
    int32_t left = 0;
    int32_t middle = 0;
    int32_t right = 0;

    friend bool operator==(const Channels&, const Channels&) = default;
};

// Forward conversions (colour to channels).
Channels hsvFromRgb(Rgb color);
Channels hslFromRgb(Rgb color);
Channels hsiFromRgb(Rgb color);
Channels yiqFromRgb(Rgb color);
Channels yuvFromRgb(Rgb color);

// Inverse conversions (channels to colour). Channels outside their model's range (hue
// 0 ... 359, the others 0 ... 255, chroma -128 ... 127; YUV's V also 128, which the reversed
// axis of YDbDr reaches) are first limited to it, so that no input selects a sector or a
// divisor the formulas were not made for.
Rgb rgbFromHsv(Channels hsv);
Rgb rgbFromHsl(Channels hsl);
Rgb rgbFromHsi(Channels hsi);
Rgb rgbFromYiq(Channels yiq);
Rgb rgbFromYuv(Channels yuv);

}  // namespace tintwell
