#pragma once

// How far a re-mapped image lies from its original, as a palette user judges it: the CIE76
// difference (CIELAB) and the OKLab distance of every pixel, and how many pixels changed.

#include <cstdint>
#include <string>

#include "model/Palette.h"
#include "model/Result.h"
#include "remap/Image.h"

namespace tintwell {

struct DifferenceSummary {
    double mean = 0, p95 = 0, max = 0;
};

struct ImageDifference {
    int64_t pixels = 0;
    int64_t changed = 0;      // pixels whose red, green or blue differ
    DifferenceSummary cie76;  // CIELAB units
    DifferenceSummary oklab;  // OKLab units (L from 0 to 1)
};

// The two images pixel by pixel; they must be of one size. An index past a short image
// palette stands for black, as the re-mapping reads it.
Result<ImageDifference> imageDifference(const Image& original, const Image& other);
// The original against a result of re-mapping it, whose indices are entries of `palette`.
Result<ImageDifference> resultDifference(const Image& original, const RemapResult& result,
                                         const Palette& palette);

// The lines the CLI prints:
//   pixels: N
//   changed: K (P%)
//   deltaE76: mean M p95 Q max X
//   deltaEOK: mean M p95 Q max X
// with the 95th percentile the least difference at least 95% of the pixels do not exceed,
// found to 1/1000 (deltaE76) and 1/100000 (deltaEOK) of a unit and given at that step's top.
std::string differenceReport(const ImageDifference& d);

}  // namespace tintwell
