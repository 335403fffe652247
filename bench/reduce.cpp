// Counting the colours of a true-colour image and reducing them to 256 entries, on pixel lists
// where nearly every pixel has a colour of its own: the worst case for both the sort and the
// median cut.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "formats/TrueColor.h"

namespace {

std::vector<uint32_t> nearlyDistinctPixels(int64_t side) {
    const size_t n = static_cast<size_t>(side * side);
    std::vector<uint32_t> pixels(n);
    for (size_t i = 0; i < n; ++i) {
        // An odd multiplier permutes the 24-bit colours, so values repeat only through the
        // copies below (one pixel in 64 repeats its neighbour, as flat areas of photos do).
        pixels[i] = (static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFFu;
        if (i % 64 == 63) pixels[i] = pixels[i - 1];
    }
    return pixels;
}

void BM_CountColors(benchmark::State& state) {
    const auto source = nearlyDistinctPixels(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto pixels = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(tintwell::countImageColors(pixels));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}

void BM_CountAndReduceTo256(benchmark::State& state) {
    const auto source = nearlyDistinctPixels(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto pixels = source;
        state.ResumeTiming();
        const int32_t count = tintwell::countImageColors(pixels);
        auto palette = tintwell::reduceColors(256, pixels, tintwell::Rgb{0, 0, 0});
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(palette.get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}

BENCHMARK(BM_CountColors)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountAndReduceTo256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
