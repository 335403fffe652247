/*
 * Measures how far two equally sized pictures lie apart in colour, as a mean, a 95th percentile
 * and a maximum in both CIELAB and OKLab, plus a count of changed pixels. Both entry points check
 * the sizes, wrap each side in a reader that yields blue, green, red rows, and hand the readers to
 * one comparison loop. That loop groups equal neighbouring pairs into runs, looks their Lab values
 * up in a cache for each side, and feeds one tally per colour space. The summaries are taken once
 * the last row is in, and can then be printed as text.
 */
#include "remap/ImageDifference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "model/ColorDifference.h"
#include "remap/RemapParts.h"

namespace tintwell {
namespace {

// The differences of all pixels in fine steps: the 95th percentile needs their order, and a
// count per step keeps that to a fixed size whatever the image's.
class Tally {
  public:
    // The two extra counts leave room for a difference of exactly `top` and for larger ones, which
    // add() puts into the last bin.
    explicit Tally(double step, double top) : step_(step), counts_(size_t(top / step) + 2, 0) {}
    void add(double d, int64_t n = 1) {
        // Exact zeros are also counted apart because bin 0 holds small non-zero differences too,
        // and summary() must tell them from none.
        if (d == 0) zeros_ += n;
        const size_t bin = std::min(static_cast<size_t>(d / step_), counts_.size() - 1);
        counts_[bin] += n;
        sum_ += d * static_cast<double>(n);
        max_ = std::max(max_, d);
    }
    // `pixels` must equal the sum of all n given to add(), or the mean and the percentile's
    // threshold are off.
    DifferenceSummary summary(int64_t pixels) const {
        DifferenceSummary s;
        if (pixels == 0) return s;
        s.mean = sum_ / static_cast<double>(pixels);
        s.max = max_;
        const double needed = 0.95 * static_cast<double>(pixels);
        // With 96 of 100 pixels unchanged the percentile is exactly 0; the bins alone could only
        // give the upper edge of bin 0.
        if (static_cast<double>(zeros_) >= needed) return s;
        int64_t seen = 0;
        for (size_t bin = 0; bin < counts_.size(); ++bin) {
            seen += counts_[bin];
            if (static_cast<double>(seen) >= needed) {
                // A bin answers with its upper edge, never above the true maximum: with step
                // 0.001, a largest difference of 2.3456 falls in bin 2345, whose edge 2.346 is cut
                // back to 2.3456.
                s.p95 = std::min(max_, static_cast<double>(bin + 1) * step_);
                break;
            }
        }
        return s;
    }

  private:
    double step_;
    std::vector<int64_t> counts_;
    double sum_ = 0, max_ = 0;
    int64_t zeros_ = 0;
};

// CIELAB and OKLab of the colours met, remembered in a small table: an image holds far fewer
// colours than pixels, and a result at most 256.
class LabCache {
  public:
    LabCache() : slots_(Size) {}
    struct Labs {
        LabColor cie, ok;
    };
    // The reference points into the table, so a later call for a colour that shares the slot
    // overwrites what it shows.
    const Labs& of(uint32_t rgb) {
        // The top 14 bits of the 32-bit product pick the slot; a colliding colour simply replaces
        // the one there and costs a recomputation.
        Slot& s = slots_[(rgb * 2654435761u) >> (32 - Bits)];
        if (s.key != rgb + 1) {
            const Rgb c{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
            s = {rgb + 1, {cielab(c), oklab(c)}};
        }
        return s.labs;
    }

  private:
    static constexpr int Bits = 14;
    static constexpr size_t Size = size_t(1) << Bits;
    struct Slot {
        uint32_t key = 0;  // the colour + 1; 0 while empty
        Labs labs;
    };
    std::vector<Slot> slots_;
};

// Blue, green, red of one row of an image, the way the re-mapping reads its pixels.
using RowReader = std::function<void(int32_t y, uint8_t* bgr)>;

// The reader keeps a reference to the image, which must outlive it.
RowReader rowsOf(const Image& image) {
    if (!image.indexed()) {
        return [&image](int32_t y, uint8_t* bgr) {
            const size_t row = 3 * static_cast<size_t>(image.width);
            std::copy_n(image.pixels.data() + row * static_cast<size_t>(y), row, bgr);
        };
    }
    // Shared, since std::function needs a copyable callable and copies can then use one table.
    auto colors = std::make_shared<SourceColors>(*image.palette);
    return [&image, colors](int32_t y, uint8_t* bgr) {
        const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width;
        for (int32_t x = 0; x < image.width; ++x) {
            bgr[3 * x] = colors->blue[in[x]];
            bgr[3 * x + 1] = colors->green[in[x]];
            bgr[3 * x + 2] = colors->red[in[x]];
        }
    };
}

ImageDifference compareRows(int32_t width, int32_t height, const RowReader& a, const RowReader& b) {
    ImageDifference d;
    d.pixels = static_cast<int64_t>(width) * height;
    Tally cie(0.001, 400), ok(0.00001, 2);
    // One cache for each side also keeps `la` valid in flush() while `lb` is looked up.
    LabCache labsA, labsB;
    std::vector<uint8_t> rowA(3 * static_cast<size_t>(width)), rowB(rowA.size());
    for (int32_t y = 0; y < height; ++y) {
        a(y, rowA.data());
        b(y, rowB.data());
        // Runs of one pair of colours, as an image's rows often hold, are measured once.
        int64_t run = 0;
        uint32_t runA = 0, runB = 0;
        // Leaves `run` as it is, so the caller starts the next one; at the first pixel of a row
        // there is nothing to add.
        auto flush = [&] {
            if (run == 0) return;
            if (runA == runB) {
                cie.add(0, run);
                ok.add(0, run);
                return;
            }
            // Counts differing colours, not indices: two palette entries of the same colour count
            // as unchanged.
            d.changed += run;
            const LabCache::Labs& la = labsA.of(runA);
            const LabCache::Labs& lb = labsB.of(runB);
            cie.add(std::sqrt(squaredDifference(la.cie, lb.cie)), run);
            ok.add(std::sqrt(squaredDifference(la.ok, lb.ok)), run);
        };
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = rowA.data() + 3 * x;
            const uint8_t* q = rowB.data() + 3 * x;
            const uint32_t ca = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            const uint32_t cb = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
            if (run > 0 && ca == runA && cb == runB) {
                ++run;
                continue;
            }
            flush();
            run = 1;
            runA = ca;
            runB = cb;
        }
        // The last run of a row is still open here, and runs do not continue into the next row.
        flush();
    }
    d.cie76 = cie.summary(d.pixels);
    d.oklab = ok.summary(d.pixels);
    return d;
}

constexpr const char* SizesDiffer = "The two images are not of the same size.";

}  // namespace

Result<ImageDifference> imageDifference(const Image& original, const Image& other) {
    if (original.width != other.width || original.height != other.height)
        return Failure{SizesDiffer};
    return compareRows(original.width, original.height, rowsOf(original), rowsOf(other));
}

Result<ImageDifference> resultDifference(const Image& original, const RemapResult& result,
                                         const Palette& palette) {
    if (original.width != result.width || original.height != result.height)
        return Failure{SizesDiffer};
    const SourceColors colors(palette);
    const RowReader mapped = [&](int32_t y, uint8_t* bgr) {
        // Result rows are `stride` bytes apart, so the padding after `width` is skipped.
        const uint8_t* in = result.pixels.data() + static_cast<size_t>(y) * result.stride;
        for (int32_t x = 0; x < result.width; ++x) {
            bgr[3 * x] = colors.blue[in[x]];
            bgr[3 * x + 1] = colors.green[in[x]];
            bgr[3 * x + 2] = colors.red[in[x]];
        }
    };
    return compareRows(original.width, original.height, rowsOf(original), mapped);
}

std::string differenceReport(const ImageDifference& d) {
    char text[512];
    // An image without pixels reports 0% instead of dividing by zero.
    const double share =
        d.pixels > 0 ? 100.0 * static_cast<double>(d.changed) / static_cast<double>(d.pixels) : 0;
    std::snprintf(text, sizeof text,
                  "pixels: %lld\nchanged: %lld (%.2f%%)\n"
                  "deltaE76: mean %.3f p95 %.3f max %.3f\n"
                  "deltaEOK: mean %.5f p95 %.5f max %.5f\n",
                  static_cast<long long>(d.pixels), static_cast<long long>(d.changed), share,
                  d.cie76.mean, d.cie76.p95, d.cie76.max, d.oklab.mean, d.oklab.p95, d.oklab.max);
    return text;
}

}  // namespace tintwell
