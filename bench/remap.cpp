// Re-mapping speed: the nearest-entry search against the defining scan, and whole re-maps of
// an image in which every pixel has its own colour. bench/compare_remap.sh times the CLI
// against other programs on real files.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "RandomPalette.h"
#include "formats/TrueColor.h"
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

// The timed part every re-map benchmark shares: the whole re-map, pixels counted.
void timeProcess(benchmark::State& state, const PaletteDocument& doc, const Image& image,
                 const RemapSettings& settings) {
    RemapResult result;
    for (auto _ : state) {
        process(doc, image, result, settings);
        benchmark::DoNotOptimize(result.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * image.width * image.height);
}

void BM_Process(benchmark::State& state) {
    auto doc = randomPalette(256, 2);
    const Image image = distinctColours(static_cast<int32_t>(state.range(1)));
    RemapSettings settings;
    settings.mode = static_cast<RemapMode>(state.range(0));
    settings.threads = static_cast<int32_t>(state.range(2));
    timeProcess(state, *doc, image, settings);
}
BENCHMARK(BM_Process)
    ->ArgNames({"mode", "side", "threads"})
    // threads 1: the calling thread alone; 0: as many as process chooses.
    ->ArgsProduct({{NearestMatch, Dither}, {1024, 4096}, {1, 2, 3, 4, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Smooth waves of colour, as a plasma or a photo's sky, nearly every pixel of its own.
Image smoothColours(int32_t side) {
    Image image;
    image.width = image.height = side;
    image.pixels.resize(size_t(side) * side * 3);
    const double scale = 4096.0 / side;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            uint8_t* p = image.pixels.data() + (size_t(y) * side + x) * 3;
            const double u = x * scale, v = y * scale;
            p[2] = uint8_t(127.5 + 127 * std::sin(u / 397 + v / 531));
            p[1] = uint8_t(127.5 + 127 * std::sin(u / 271 - v / 613 + 1));
            p[0] = uint8_t(127.5 + 127 * std::sin((u + v) / 757 + 2));
        }
    }
    return image;
}

// The palette an editor's user would map it onto: its own 256 colours by median cut.
std::unique_ptr<PaletteDocument> medianCutOf(const Image& image) {
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = image.pixels.data() + 3 * i;
        pixels[i] = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    countImageColors(pixels);
    auto palette = reduceColors(256, pixels, Rgb{});
    return std::make_unique<PaletteDocument>(std::move(palette), false, std::nullopt, 0);
}

// Nearest match (mode 1) or dither (2) by each distance (0 RGB, 1 OKLab) at the same side
// and threads, on distinct colours and a random palette (image 0) or on smooth colours and
// their median cut (image 1): the OKLab search is held to twice the RGB search's time.
void BM_Distance(benchmark::State& state) {
    const bool smooth = state.range(4) != 0;
    const Image image = smooth ? smoothColours(static_cast<int32_t>(state.range(1)))
                               : distinctColours(static_cast<int32_t>(state.range(1)));
    auto doc = smooth ? medianCutOf(image) : randomPalette(256, 2);
    RemapSettings settings;
    settings.mode = static_cast<RemapMode>(state.range(3));
    settings.distance = state.range(0) != 0 ? RemapDistance::Oklab : RemapDistance::Rgb;
    settings.threads = static_cast<int32_t>(state.range(2));
    timeProcess(state, *doc, image, settings);
}
BENCHMARK(BM_Distance)
    ->ArgNames({"oklab", "side", "threads", "mode", "image"})
    ->ArgsProduct({{0, 1}, {1024, 4096}, {1, 2}, {NearestMatch, Dither}, {0, 1}})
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
    timeProcess(state, *doc, image, settings);
}
BENCHMARK(BM_DitherKind)
    ->ArgNames({"kind", "serpentine", "side", "threads"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}, {1024, 4096}, {1, 2}})
    ->ArgsProduct({{7, 8, 9}, {0}, {1024, 4096}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
