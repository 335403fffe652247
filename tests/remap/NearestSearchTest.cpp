#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "model/ColorDifference.h"
#include "remap/NearestSearch.h"
#include "remap/Remap.h"

namespace tintwell {
namespace {

std::unique_ptr<PaletteDocument> documentOf(const std::vector<Rgb>& colors) {
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i)
        palette->setColor(static_cast<int32_t>(i), colors[i]);
    return std::make_unique<PaletteDocument>(std::move(palette), false, std::nullopt, 0);
}

TEST(NearestEntryTest, EqualDistancesPickTheLowerIndex) {
    auto doc = documentOf({{10, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(nearestEntry(*doc, 1, 0, 0), 1);  // entries 1, 2 and 3 are all at distance 1
    EXPECT_EQ(nearestEntry(*doc, 6, 0, 0), 0);  // 0 and 2 are both at 16
    auto mirrored = documentOf({{2, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(nearestEntry(*mirrored, 1, 0, 0), 0);
}

TEST(NearestEntryTest, OnlyTheFirst256EntriesAreCandidates) {
    std::vector<Rgb> colors(300, Rgb{255, 255, 255});
    colors[299] = {0, 0, 0};
    colors[255] = {100, 100, 100};
    auto doc = documentOf(colors);
    EXPECT_EQ(colorCount(*doc), 256);
    EXPECT_EQ(nearestEntry(*doc, 0, 0, 0), 255);
    NearestSearch search(*doc);
    EXPECT_EQ(search.find(0, 0, 0), 255);
}

TEST(NearestEntryTest, DistancesBeyond32BitsStillOrderCorrectly) {
    // 3 * 30000^2 passes 2^31: a 32-bit sum would wrap and lose the far-away blue entry.
    auto doc = documentOf({{0, 0, 0}, {0, 0, 255}});
    EXPECT_EQ(nearestEntry(*doc, 30000, 30000, 30000), 1);
    EXPECT_EQ(nearestEntry(*doc, -30000, -30000, -30000), 0);
    EXPECT_EQ(nearestEntryScan(*doc, int64_t(1) << 40, 0, int64_t(1) << 41), 1);
}

// The fast search must agree with the scan for every target; these palettes are the ones
// where a pruned search goes wrong: ties, duplicates, a single entry, clusters, extremes.
std::vector<std::vector<Rgb>> adversarialPalettes() {
    std::mt19937 rng(12345);
    auto random = [&](int n, int lo, int hi) {
        std::uniform_int_distribution<int> d(lo, hi);
        std::vector<Rgb> v(n);
        for (auto& c : v) c = {uint8_t(d(rng)), uint8_t(d(rng)), uint8_t(d(rng))};
        return v;
    };
    std::vector<std::vector<Rgb>> out;
    out.push_back({{128, 128, 128}});
    out.push_back({{0, 0, 0}, {255, 255, 255}});
    out.push_back(random(256, 0, 255));
    out.push_back(random(256, 120, 135));  // a tight cluster: far cells see nearly all
    out.push_back(random(17, 0, 255));
    out.push_back(random(64, 0, 3));  // many exact ties and duplicates
    std::vector<Rgb> lattice;         // equal spacing: ties on every cell boundary
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b)
                lattice.push_back(
                    {uint8_t(r * 32 + 16), uint8_t(g * 32 + 16), uint8_t(b * 64 + 32)});
    out.push_back(lattice);
    std::vector<Rgb> duplicates = random(40, 0, 255);
    duplicates.insert(duplicates.end(), duplicates.begin(), duplicates.end());
    std::reverse(duplicates.begin(), duplicates.end());
    out.push_back(duplicates);
    std::vector<Rgb> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(
            {uint8_t(i & 1 ? 255 : 0), uint8_t(i & 2 ? 255 : 0), uint8_t(i & 4 ? 255 : 0)});
    out.push_back(corners);
    out.push_back(random(300, 0, 255));  // more entries than the result can use
    return out;
}

std::vector<std::array<int64_t, 3>> targets() {
    std::mt19937 rng(777);
    std::vector<std::array<int64_t, 3>> out;
    std::uniform_int_distribution<int> inCube(0, 255), wide(-400, 700), huge(-2000000, 2000000);
    for (int i = 0; i < 20000; ++i) out.push_back({inCube(rng), inCube(rng), inCube(rng)});
    for (int i = 0; i < 20000; ++i) out.push_back({wide(rng), wide(rng), wide(rng)});
    for (int i = 0; i < 2000; ++i) out.push_back({huge(rng), wide(rng), huge(rng)});
    // Piled-up dither errors: beyond the grid but within the reach of the far cells, spread
    // over all their sizes, enough of them that the far table fills and starts afresh.
    std::uniform_int_distribution<int> level(9, 14), sign(0, 1);
    auto far = [&] {
        std::uniform_int_distribution<int> d(0, (1 << level(rng)) - 1);
        return int64_t(sign(rng) ? 128 + d(rng) : 128 - d(rng));
    };
    for (int i = 0; i < 20000; ++i) out.push_back({far(), far(), far()});
    // The edges of far cells and levels on both sides of zero, and the far reach's limit.
    for (int64_t v : {-16383, -16384, -8193, -8192, -4097, -4096, -385, -384, -383, -129, 639, 640,
                      641, 1151, 1152, 4224, 8320, 16383, 16384})
        for (int64_t w : {-16383, -300, 0, 128, 255, 700, 16383}) out.push_back({v, w, 128 - w});
    // The grid's own edges and beyond.
    for (int64_t v :
         {-257, -256, -255, -129, -128, -127, -1, 0, 15, 16, 255, 256, 383, 384, 511, 512, 513})
        for (int64_t w : {-256, -129, -128, 0, 128, 383, 384, 511, 512}) out.push_back({v, w, v});
    for (int64_t v : {int64_t(INT32_MIN), int64_t(INT32_MAX), int64_t(1) << 45, -(int64_t(1) << 50),
                      int64_t(1) << 62, -(int64_t(1) << 62)})
        out.push_back({v, 7, -v});
    return out;
}

TEST(NearestSearchTest, IdenticalToTheScan) {
    const auto points = targets();
    for (const auto& colors : adversarialPalettes()) {
        auto doc = documentOf(colors);
        NearestSearch search(*doc);
        for (const auto& t : points) {
            ASSERT_EQ(search.find(t[0], t[1], t[2]), nearestEntryScan(*doc, t[0], t[1], t[2]))
                << "palette of " << colors.size() << " at " << t[0] << "," << t[1] << "," << t[2];
        }
    }
}

// In OKLab every target is limited to the cube first, so the targets beyond it try that, and
// the darkest colours, where the cube root's steps are steepest, are all tried.
TEST(NearestSearchTest, OklabIdenticalToTheOklabScan) {
    std::vector<std::array<int64_t, 3>> points;
    const auto all = targets();
    for (size_t i = 0; i < all.size(); i += 3) points.push_back(all[i]);
    for (int r = 0; r < 24; ++r)
        for (int g = 0; g < 24; ++g)
            for (int b = 0; b < 24; ++b) points.push_back({r, g, b});
    for (const auto& colors : adversarialPalettes()) {
        auto doc = documentOf(colors);
        NearestSearch search(*doc, NearestSearch::Prefault::None, RemapDistance::Oklab);
        for (const auto& t : points) {
            ASSERT_EQ(search.find(t[0], t[1], t[2]), nearestEntryOklabScan(*doc, t[0], t[1], t[2]))
                << "palette of " << colors.size() << " at " << t[0] << "," << t[1] << "," << t[2];
        }
    }
}

// The search's own conversion sums table shares in 32 bits where oklabPoint multiplies in
// 64: every colour of the cube must land on the same grid point.
TEST(NearestSearchTest, OklabSearchConvertsEveryColourAsTheGridDoes) {
    const int32_t zero[256] = {};
    const OklabSearch search(zero, zero, zero, 1);
    for (int32_t r = 0; r < 256; ++r)
        for (int32_t g = 0; g < 256; ++g)
            for (int32_t b = 0; b < 256; ++b)
                if (!(search.point(r, g, b) == oklabPoint(r, g, b)))
                    FAIL() << r << "," << g << "," << b;
}

// Answering a cell converts its 64 colours side by side: each must land where oklabPoint puts
// it, in the order the cell keeps them (4 red by 4 green by 4 blue, blue fastest), and inside
// the bounds the cell's pruning takes, which must be oklabBounds' for the cell and for the
// blocks of 8 and 16 units holding it.
TEST(NearestSearchTest, OklabCellsConvertEveryColourAsTheGridDoes) {
    const int32_t zero[256] = {};
    const OklabSearch search(zero, zero, zero, 1);
    int32_t l[64], a[64], b[64];
    auto sameBounds = [&](const int32_t lo[3], int32_t side) {
        const int32_t hi[3] = {lo[0] + side - 1, lo[1] + side - 1, lo[2] + side - 1};
        OklabPoint least, most, expectedLeast, expectedMost;
        search.bounds(lo, hi, least, most);
        oklabBounds(lo, hi, expectedLeast, expectedMost);
        return least == expectedLeast && most == expectedMost;
    };
    for (int32_t cr = 0; cr < 64; ++cr)
        for (int32_t cg = 0; cg < 64; ++cg)
            for (int32_t cb = 0; cb < 64; ++cb) {
                const int32_t lo[3] = {cr * 4, cg * 4, cb * 4};
                for (int32_t side : {4, 8, 16}) {
                    if (lo[0] % side != 0 || lo[1] % side != 0 || lo[2] % side != 0) continue;
                    if (!sameBounds(lo, side))
                        FAIL() << "bounds of " << side << " at " << lo[0] << "," << lo[1] << ","
                               << lo[2];
                }
                const int32_t hi[3] = {lo[0] + 3, lo[1] + 3, lo[2] + 3};
                OklabPoint least, most;
                search.bounds(lo, hi, least, most);
                search.cellPoints(cr, cg, cb, l, a, b);
                for (int32_t i = 0; i < 64; ++i) {
                    const int32_t r = cr * 4 + i / 16, g = cg * 4 + i / 4 % 4, bl = cb * 4 + i % 4;
                    const OklabPoint p{l[i], a[i], b[i]};
                    if (!(p == oklabPoint(r, g, bl))) FAIL() << r << "," << g << "," << bl;
                    if (p.l < least.l || p.l > most.l || p.a < least.a || p.a > most.a ||
                        p.b < least.b || p.b > most.b)
                        FAIL() << "outside its cell's bounds: " << r << "," << g << "," << bl;
                }
            }
}

// Threads that start together and walk the same colours in the same order keep meeting
// cells and lists another is still making: each must still get the scan's answer.
TEST(NearestSearchTest, OklabThreadsSharingOneSearchAllGetTheScansAnswers) {
    std::vector<std::array<int64_t, 3>> points;
    for (int r = 112; r < 144; ++r)
        for (int g = 112; g < 144; g += 2)
            for (int b = 112; b < 144; ++b) points.push_back({r, g, b});
    for (const auto& colors :
         {adversarialPalettes()[2], adversarialPalettes()[3], adversarialPalettes()[6]}) {
        auto doc = documentOf(colors);
        std::vector<int32_t> expected;
        for (const auto& t : points)
            expected.push_back(nearestEntryOklabScan(*doc, t[0], t[1], t[2]));
        NearestSearch search(*doc, NearestSearch::Prefault::Fine, RemapDistance::Oklab);
        std::atomic<size_t> wrong{0};
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        constexpr int Threads = 6;
        for (int w = 0; w < Threads; ++w) {
            threads.emplace_back([&] {
                ++ready;
                while (ready.load() < Threads) std::this_thread::yield();
                for (size_t i = 0; i < points.size(); ++i)
                    if (search.find(points[i][0], points[i][1], points[i][2]) != expected[i])
                        ++wrong;
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(wrong.load(), 0u) << "palette of " << colors.size();
    }
}

// The scan itself against OKLab in doubles: the grid is fine enough that the entry it picks
// is, in true OKLab, never more than a hair farther than the true nearest.
TEST(NearestSearchTest, OklabScanPicksTheNearestInTrueOklab) {
    auto colors = adversarialPalettes()[2];
    auto doc = documentOf(colors);
    std::vector<LabColor> entries;
    for (const Rgb& c : colors) entries.push_back(oklab(c));
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 13) {
                const LabColor t = oklab({uint8_t(r), uint8_t(g), uint8_t(b)});
                double best = 1e9;
                for (const LabColor& e : entries) best = std::min(best, squaredDifference(t, e));
                const int32_t picked = nearestEntryOklabScan(*doc, r, g, b);
                EXPECT_LE(std::sqrt(squaredDifference(t, entries[picked])), std::sqrt(best) + 1e-3);
            }
}

TEST(NearestSearchTest, EveryColourOfTheCubeOnACoarseLattice) {
    auto doc = documentOf(adversarialPalettes()[2]);
    NearestSearch search(*doc);
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 2)
                ASSERT_EQ(search.find(r, g, b), nearestEntryScan(*doc, r, g, b));
}

// A nearest match's rows: blue, green, red bytes, with runs of one colour (which take the
// entry before them) and colours that differ from the one before in one channel only.
TEST(NearestSearchTest, RowsGetTheScansAnswers) {
    std::vector<uint8_t> row;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(0, 255), run(1, 3);
    for (int i = 0; i < 3000; ++i) {
        uint8_t c[3] = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng))};
        for (int k = run(rng); k > 0; --k) row.insert(row.end(), c, c + 3);
        c[i % 3] ^= 1;
        row.insert(row.end(), c, c + 3);
    }
    const int32_t width = static_cast<int32_t>(row.size() / 3);
    for (const RemapDistance distance : {RemapDistance::Rgb, RemapDistance::Oklab}) {
        for (const auto& colors : adversarialPalettes()) {
            auto doc = documentOf(colors);
            NearestSearch search(*doc, NearestSearch::Prefault::None, distance);
            std::vector<uint8_t> out(static_cast<size_t>(width), 0xEE);
            search.findRow(row.data(), out.data(), width);
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = row.data() + 3 * static_cast<size_t>(x);
                const int32_t expected = distance == RemapDistance::Oklab
                                             ? nearestEntryOklabScan(*doc, p[2], p[1], p[0])
                                             : nearestEntryScan(*doc, p[2], p[1], p[0]);
                ASSERT_EQ(out[static_cast<size_t>(x)], expected)
                    << "palette of " << colors.size() << " at " << x;
            }
        }
    }
}

TEST(NearestSearchTest, ThreadsSharingOneSearchAllGetTheScansAnswers) {
    // Threads that meet the same unbuilt cells at once: one builds, the others must still
    // answer exactly, and no cell may come out half built.
    const auto points = targets();
    for (const auto& colors : {adversarialPalettes()[2], adversarialPalettes()[6]}) {
        auto doc = documentOf(colors);
        std::vector<int32_t> expected;
        for (const auto& t : points) expected.push_back(nearestEntryScan(*doc, t[0], t[1], t[2]));
        NearestSearch search(*doc, NearestSearch::Prefault::All);
        std::atomic<size_t> wrong{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < 6; ++w) {
            threads.emplace_back([&, w] {
                // Each thread walks the targets from its own starting point.
                for (size_t k = 0; k < points.size(); ++k) {
                    const size_t i = (k + size_t(w) * 997) % points.size();
                    if (search.find(points[i][0], points[i][1], points[i][2]) != expected[i])
                        ++wrong;
                }
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(wrong.load(), 0u) << "palette of " << colors.size();
    }
}

// A thread remembers the far cells it used last, as places in the table that every search
// has. Two searches taking turns on one thread, with targets drifting as piled-up errors do,
// keep meeting places the other filled with other boxes and other entries, and a refresh
// empties the table under the places remembered.
TEST(NearestSearchTest, FarCellsRememberedFromAnotherSearchAreNotTrusted) {
    auto first = documentOf(adversarialPalettes()[2]);
    auto second = documentOf(adversarialPalettes()[4]);
    NearestSearch a(*first), b(*second);
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> step(-40, 40);
    std::array<int64_t, 3> t = {-3000, 9000, 600};
    for (int i = 0; i < 30000; ++i) {
        for (int64_t& v : t) v = std::clamp<int64_t>(v + step(rng), -16383, 16383);
        if (i == 15000) {
            // The entry that wins here goes to the far side of the cube.
            const int32_t winner = a.find(t[0], t[1], t[2]);
            first->setColor(winner, 255 - first->red(winner), 255 - first->green(winner),
                            255 - first->blue(winner));
            a.refresh(*first);
        }
        ASSERT_EQ(a.find(t[0], t[1], t[2]), nearestEntryScan(*first, t[0], t[1], t[2]))
            << i << " at " << t[0] << "," << t[1] << "," << t[2];
        // The second search a few steps off the first's target, as the next row's would be.
        const int64_t r = t[0] + 200, g = t[1] - 300, bl = t[2] + 100;
#if defined(__SSE2__)
        const int32_t lanes = b.find(_mm_set_epi32(0, int32_t(r), int32_t(g), int32_t(bl)));
#else
        const int32_t lanes = b.find(r, g, bl);
#endif
        ASSERT_EQ(lanes, nearestEntryScan(*second, r, g, bl))
            << i << " at " << r << "," << g << "," << bl;
    }
}

TEST(NearestSearchTest, RefreshFollowsChangedAndRemovedEntries) {
    auto doc = documentOf({{0, 0, 0}, {255, 255, 255}, {200, 0, 0}});
    NearestSearch search(*doc);
    EXPECT_EQ(search.find(190, 10, 10), 2);
    doc->setColor(2, 0, 0, 200);  // the cell that answered is now wrong
    search.refresh(*doc);
    EXPECT_EQ(search.find(190, 10, 10), nearestEntryScan(*doc, 190, 10, 10));
    EXPECT_EQ(search.find(10, 10, 190), 2);
    doc->resize(2, {});
    search.refresh(*doc);
    EXPECT_EQ(search.count(), 2);
    EXPECT_EQ(search.find(10, 10, 190), 0);
}

}  // namespace
}  // namespace tintwell
