// The dithers beside the default Floyd-Steinberg are checked against plain transcriptions of
// their kernels, written here from the kernels as they are published (the rows after the
// pixel X, weights over a divisor) and the Bayer matrices' recursive definition: whole-image
// arrays, the defining scan, one pixel at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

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
using testing::withColor;

// A kernel as it is usually drawn: three rows of five places, X the pixel itself, digits the
// weights, the divisor beside.
struct DrawnKernel {
    DitherKind kind;
    int64_t divisor;
    std::array<const char*, 3> rows;
};
constexpr DrawnKernel Kernels[] = {
    {DitherKind::FloydSteinberg, 16, {"  X7 ", " 351 ", "     "}},
    {DitherKind::Atkinson, 8, {"  X11", " 111 ", "  1  "}},
    {DitherKind::Sierra, 32, {"  X53", "24542", " 232 "}},
    {DitherKind::SierraLite, 4, {"  X2 ", " 11  ", "     "}},
    {DitherKind::JarvisJudiceNinke, 48, {"  X75", "35753", "13531"}},
    {DitherKind::Stucki, 42, {"  X84", "24842", "12421"}},
    {DitherKind::Burkes, 32, {"  X84", "24842", "     "}},
};

int64_t floorDiv(int64_t a, int64_t d) {
    return a >= 0 ? a / d : -((-a + d - 1) / d);
}

struct Cells {
    int32_t width, height;
    bool same(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        return x0 / width == x1 / width && y0 / height == y1 / height;
    }
};

Cells cellsOf(const RemapSettings& s, const Image& image) {
    return s.protectGrid ? Cells{s.cellWidth, s.cellHeight} : Cells{image.width, image.height};
}

// Error diffusion: 4 fractional bits; each pixel gives weight times its error to its
// neighbours in the same cell, and takes the sum it was given divided by the divisor,
// rounded down. A protected pixel takes nothing and gives nothing.
std::vector<uint8_t> referenceDiffusion(const PaletteDocument& doc, const Image& image,
                                        const RemapSettings& s, const DrawnKernel& k) {
    const int32_t w = image.width, h = image.height;
    const bool protect = s.protectColor && s.protectIndex < colorCount(doc);
    const Rgb kept = protect ? doc.color(s.protectIndex) : Rgb{};
    const Cells cells = cellsOf(s, image);
    std::vector<std::array<int64_t, 3>> given(size_t(w) * h);
    std::vector<uint8_t> out(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        const bool leftwards = s.serpentine && y % 2 == 1;
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x = leftwards ? w - 1 - i : i;
            const auto src = testing::pixelColor(image, x, y);
            if (protect && src[0] == kept.red && src[1] == kept.green && src[2] == kept.blue) {
                out[size_t(y) * w + x] = uint8_t(s.protectIndex);
                continue;
            }
            std::array<int64_t, 3> e{}, err{};
            for (int c = 0; c < 3; ++c) e[c] = floorDiv(given[size_t(y) * w + x][c], k.divisor);
            const int32_t index =
                testing::nearestScan(doc, s, src[0] + floorDiv(e[0], 16),
                                     src[1] + floorDiv(e[1], 16), src[2] + floorDiv(e[2], 16));
            out[size_t(y) * w + x] = uint8_t(index);
            const Rgb p = doc.color(index);
            const int64_t pc[3] = {p.red, p.green, p.blue};
            for (int c = 0; c < 3; ++c) err[c] = e[c] + 16 * (src[c] - pc[c]);
            for (int32_t dy = 0; dy < 3; ++dy) {
                for (int32_t col = 0; col < 5; ++col) {
                    const char d = k.rows[size_t(dy)][col];
                    if (d < '1' || d > '9') continue;
                    const int32_t tx = x + (leftwards ? -(col - 2) : col - 2), ty = y + dy;
                    if (tx < 0 || tx >= w || ty >= h || !cells.same(x, y, tx, ty)) continue;
                    for (int c = 0; c < 3; ++c) given[size_t(ty) * w + tx][c] += (d - '0') * err[c];
                }
            }
        }
    }
    return out;
}

// The Bayer matrix of side n: M1 = (0), and M2n has the blocks 4Mn, 4Mn + 2 over
// 4Mn + 3, 4Mn + 1.
std::vector<int32_t> bayer(int32_t n) {
    std::vector<int32_t> m = {0};
    for (int32_t side = 1; side < n; side *= 2) {
        std::vector<int32_t> next(size_t(4 * side * side));
        const int32_t add[2][2] = {{0, 2}, {3, 1}};
        for (int32_t y = 0; y < 2 * side; ++y)
            for (int32_t x = 0; x < 2 * side; ++x)
                next[size_t(y * 2 * side + x)] =
                    4 * m[size_t((y % side) * side + x % side)] + add[y / side][x / side];
        m = next;
    }
    return m;
}

// Ordered: each channel moved by strength (2M + 1 - n^2) / 2n^2 rounded down and kept within
// 0 to 255, M the matrix at the pixel's place counted from its cell's corner.
std::vector<uint8_t> referenceOrdered(const PaletteDocument& doc, const Image& image,
                                      const RemapSettings& s, int32_t n) {
    const int32_t w = image.width, h = image.height;
    const bool protect = s.protectColor && s.protectIndex < colorCount(doc);
    const Rgb kept = protect ? doc.color(s.protectIndex) : Rgb{};
    const Cells cells = cellsOf(s, image);
    const std::vector<int32_t> m = bayer(n);
    std::vector<uint8_t> out(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const auto src = testing::pixelColor(image, x, y);
            int32_t index;
            if (protect && src[0] == kept.red && src[1] == kept.green && src[2] == kept.blue) {
                index = s.protectIndex;
            } else {
                const int64_t v = m[size_t((y % cells.height % n) * n + x % cells.width % n)];
                const int64_t o = floorDiv(s.strength * (2 * v + 1 - n * n), 2 * n * n);
                auto moved = [o](int64_t c) { return std::clamp<int64_t>(c + o, 0, 255); };
                index = testing::nearestScan(doc, s, moved(src[0]), moved(src[1]), moved(src[2]));
            }
            out[size_t(y) * w + x] = uint8_t(index);
        }
    }
    return out;
}

struct Case {
    std::string name;
    std::function<Image()> image;
    size_t paletteSize = 16;
    bool protect = false;
    int32_t cellWidth = 0, cellHeight = 0;
    RemapDistance distance = RemapDistance::Rgb;
    int32_t strength = DefaultOrderedStrength;
};

class DitherKindsTest : public ::testing::TestWithParam<Case> {};

// Every kind, serpentine or not, on one thread and on several, with and without a progress
// step, against its reference.
TEST_P(DitherKindsTest, SameBytesAsTheKernel) {
    const Case& c = GetParam();
    auto colors = randomColors(c.paletteSize, 17);
    auto doc = documentOf(colors);
    Image image = c.image();
    if (c.protect) image = withColor(std::move(image), colors[2]);
    for (int32_t kind = 0; kind < DitherKindCount; ++kind) {
        for (const bool serpentine : {false, true}) {
            RemapSettings s =
                testing::remapSettings(Dither, c.protect, 2, c.cellWidth, c.cellHeight);
            s.ditherKind = static_cast<DitherKind>(kind);
            s.distance = c.distance;
            s.strength = c.strength;
            const bool ordered = orderedDither(s.ditherKind);
            if (ordered && serpentine) continue;
            s.serpentine = serpentine;
            SCOPED_TRACE(std::string(DitherKindNames[kind]) + (serpentine ? " serpentine" : ""));
            std::vector<uint8_t> expected;
            if (ordered) {
                expected = referenceOrdered(*doc, image, s,
                                            s.ditherKind == DitherKind::Bayer2   ? 2
                                            : s.ditherKind == DitherKind::Bayer4 ? 4
                                                                                 : 8);
            } else if (s.ditherKind == DitherKind::FloydSteinberg && !serpentine) {
                continue;  // the default, which DitherReferenceTest holds to its own rules
            } else {
                const DrawnKernel* k = nullptr;
                for (const DrawnKernel& drawn : Kernels)
                    if (drawn.kind == s.ditherKind) k = &drawn;
                ASSERT_NE(k, nullptr);
                expected = referenceDiffusion(*doc, image, s, *k);
            }
            // Several threads run plain rows as a wavefront: every count must give the bytes
            // of one.
            for (const int32_t threads : {1, 2, 3, 4}) {
                for (const bool steps : {false, true}) {
                    s.threads = threads;
                    RemapHooks hooks;
                    if (steps) hooks.progress = [](int32_t) { return true; };
                    RemapResult result;
                    ASSERT_EQ(process(*doc, image, result, s, hooks), ProcessOutcome::Finished);
                    EXPECT_EQ(resultPixels(result), expected)
                        << threads << " threads" << (steps ? ", with steps" : "");
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, DitherKindsTest,
    ::testing::Values(
        Case{"Random", [] { return randomImage(37, 23, 1); }},
        Case{"Gradient", [] { return gradientImage(61, 40); }, 5},
        Case{"ProtectedOnAGrid", [] { return randomImage(41, 29, 2); }, 16, true, 7, 5},
        Case{"ProtectedOnThinCells", [] { return gradientImage(40, 30); }, 9, true, 1, 4},
        Case{"Indexed", [] { return indexedRandom(33, 21, 3); }, 256},
        Case{"OneColumn", [] { return gradientImage(1, 50); }, 4},
        // Rows shorter than the five errors a pixel below gathers from, and cells of two
        // columns, where every gathered pixel leaves out some of its five.
        Case{"TwoColumns", [] { return gradientImage(2, 45); }, 4},
        Case{"ThreeColumnsOnCells", [] { return randomImage(3, 40, 5); }, 8, true, 2, 3},
        Case{"CellsTwoWide", [] { return randomImage(23, 17, 6); }, 12, false, 2, 2},
        Case{"OneRow", [] { return gradientImage(70, 1); }, 4},
        // One entry far from a white image: errors pile up row after row.
        Case{"FarPalette",
             [] {
                 return testing::uniformImage(9, 300, {255, 255, 255});
             },
             1},
        // Taller than 32-bit sums can hold for the widest kernels, so those run in 64 bits;
        // two far entries, so that a sum that wrapped would pick the other.
        Case{"TallFarPalette",
             [] {
                 return testing::uniformImage(1, 9000, {255, 255, 255});
             },
             2},
        Case{"Oklab", [] { return randomImage(29, 19, 4); }, 16, false, 0, 0, RemapDistance::Oklab},
        Case{"StrongPattern", [] { return gradientImage(48, 20); }, 6, false, 0, 0,
             RemapDistance::Rgb, 255},
        Case{"NoPattern", [] { return gradientImage(48, 20); }, 6, true, 0, 0, RemapDistance::Rgb,
             0}),
    testing::CaseName());

// The default stays the default: Floyd-Steinberg named, not serpentine, gives the bytes of
// the settings that never name a kind.
TEST(DitherKinds, NamedFloydSteinbergIsTheDefault) {
    auto doc = documentOf(randomColors(16, 5));
    const Image image = randomImage(50, 40, 6);
    RemapSettings plain = testing::remapSettings(Dither, false, 0, 0, 0);
    RemapSettings named = plain;
    named.ditherKind = DitherKind::FloydSteinberg;
    named.strength = 200;  // for ordered kinds only
    RemapResult a, b;
    ASSERT_EQ(process(*doc, image, a, plain), ProcessOutcome::Finished);
    ASSERT_EQ(process(*doc, image, b, named), ProcessOutcome::Finished);
    EXPECT_EQ(a.pixels, b.pixels);
}

// A progress step that asks to stop ends the kinds as it ends the default, after rows 0, 16,
// 32 ...
TEST(DitherKinds, AStepStopsTheRows) {
    const Image image = gradientImage(40, 60);
    for (const DitherKind kind : {DitherKind::Stucki, DitherKind::Bayer4}) {
        SCOPED_TRACE(DitherKindNames[int(kind)]);
        RemapSettings s = testing::remapSettings(Dither, false, 0, 0, 0);
        s.ditherKind = kind;
        auto doc = documentOf(randomColors(8, 7));
        RemapHooks hooks;
        std::vector<int32_t> rows;
        hooks.progress = [&](int32_t row) {
            rows.push_back(row);
            return row < 32;
        };
        RemapResult result;
        EXPECT_EQ(process(*doc, image, result, s, hooks), ProcessOutcome::Stopped);
        EXPECT_EQ(rows, (std::vector<int32_t>{0, 16, 32}));
    }
}

}  // namespace
}  // namespace tintwell
