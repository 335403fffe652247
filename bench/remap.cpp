// Re-mapping speed: the nearest-entry search against the defining scan, and whole re-maps of
// an image in which every pixel has its own colour. bench/compare_remap.sh times the CLI
// against other programs on real files.

#include <benchmark/benchmark.h>

#include <random>

#include "RandomPalette.h"
#include "remap/NearestSearch.h"
#include "remap/Remap.h"

namespace {

using namespace tintwell;

using bench::randomPalette;

// Smooth colours, all different: the top six bits of red and green follow x and y, and the
// low bits and blue spread the rest.
Image distinctColours(int32_t side) {
    Image image;
    image.width = image.height = side;
    image.pixels.resize(size_t(side) * side * 3);
    const int shift = side > 1024 ? 4 : 2;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            uint8_t* p = image.pixels.data() + (size_t(y) * side + x) * 3;
            const int low = ((x & ((1 << shift) - 1)) << shift) | (y & ((1 << shift) - 1));
            p[2] = uint8_t(x >> shift);
            p[1] = uint8_t(y >> shift);
            p[0] = uint8_t(low * 256 >> (2 * shift));
        }
    }
    return image;
}

std::vector<std::array<int32_t, 3>> targets(int lo, int hi) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<std::array<int32_t, 3>> out(1 << 16);
    for (auto& t : out) t = {d(rng), d(rng), d(rng)};
    return out;
}

void BM_NearestEntryScan(benchmark::State& state) {
    auto doc = randomPalette(256, 1);
    const auto points = targets(0, 255);
    size_t i = 0;
    for (auto _ : state) {
        const auto& t = points[i++ & 0xFFFF];
        benchmark::DoNotOptimize(nearestEntryScan(*doc, t[0], t[1], t[2]));
    }
}
BENCHMARK(BM_NearestEntryScan);

void BM_NearestSearch(benchmark::State& state) {
    auto doc = randomPalette(256, 1);
    const auto points = targets(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    NearestSearch search(*doc);
    size_t i = 0;
    for (auto _ : state) {
        const auto& t = points[i++ & 0xFFFF];
        benchmark::DoNotOptimize(search.find(t[0], t[1], t[2]));
    }
}
// In the cube (nearest match), around it (dither), far outside (piled-up errors).
BENCHMARK(BM_NearestSearch)->Args({0, 255})->Args({-100, 355})->Args({-5000, 5000});

void BM_Process(benchmark::State& state) {
    auto doc = randomPalette(256, 2);
    const Image image = distinctColours(static_cast<int32_t>(state.range(1)));
    RemapSettings settings;
    settings.mode = static_cast<RemapMode>(state.range(0));
    settings.threads = static_cast<int32_t>(state.range(2));
    RemapResult result;
    for (auto _ : state) {
        process(*doc, image, result, settings);
        benchmark::DoNotOptimize(result.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * image.width * image.height);
}
BENCHMARK(BM_Process)
    ->ArgNames({"mode", "side", "threads"})
    // threads 1: the calling thread alone; 0: as many as process chooses.
    ->ArgsProduct({{NearestMatch, Dither}, {1024, 4096}, {1, 2, 3, 4, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Nearest match by each distance (0 RGB, 1 OKLab) at the same side and threads: the OKLab
// search is held to twice the RGB search's time.
void BM_Distance(benchmark::State& state) {
    auto doc = randomPalette(256, 2);
    const Image image = distinctColours(static_cast<int32_t>(state.range(1)));
    RemapSettings settings;
    settings.mode = static_cast<RemapMode>(state.range(3));
    settings.distance = state.range(0) != 0 ? RemapDistance::Oklab : RemapDistance::Rgb;
    settings.threads = static_cast<int32_t>(state.range(2));
    RemapResult result;
    for (auto _ : state) {
        process(*doc, image, result, settings);
        benchmark::DoNotOptimize(result.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * image.width * image.height);
}
BENCHMARK(BM_Distance)
    ->ArgNames({"oklab", "side", "threads", "mode"})
    ->ArgsProduct({{0, 1}, {1024, 4096}, {1, 2}, {NearestMatch, Dither}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The dither kinds beside the default: each error-diffusion kind against Floyd-Steinberg
// (kind 0, the default's rows; kind 0 serpentine, the kinds' own rows) and ordered against
// nearest match (BM_Process mode 1), at the same side and threads.
void BM_DitherKind(benchmark::State& state) {
    auto doc = randomPalette(256, 2);
    const Image image = distinctColours(static_cast<int32_t>(state.range(2)));
    RemapSettings settings;
    settings.mode = Dither;
    settings.ditherKind = static_cast<DitherKind>(state.range(0));
    settings.serpentine = state.range(1) != 0;
    settings.threads = static_cast<int32_t>(state.range(3));
    RemapResult result;
    for (auto _ : state) {
        process(*doc, image, result, settings);
        benchmark::DoNotOptimize(result.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * image.width * image.height);
}
BENCHMARK(BM_DitherKind)
    ->ArgNames({"kind", "serpentine", "side", "threads"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}, {1024, 4096}, {1, 2}})
    ->ArgsProduct({{7, 8, 9}, {0}, {1024, 4096}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
