// Re-mapping on a busy machine: the same images re-mapped on one thread and on the number of
// threads process chooses, on an idle machine and with busy loops running on all processors
// but two. The automatic choice must never be much slower than one thread, whatever the
// image's shape and whatever else the machine is doing. bench/compare_busy.sh runs this and
// prints the ratios.

#include <benchmark/benchmark.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "remap/Remap.h"

namespace {

using namespace tintwell;

std::unique_ptr<PaletteDocument> randomPalette(int32_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 255);
    auto palette = std::make_unique<Palette>(n);
    for (int32_t i = 0; i < n; ++i)
        palette->setColor(i, {uint8_t(d(rng)), uint8_t(d(rng)), uint8_t(d(rng))});
    return std::make_unique<PaletteDocument>(std::move(palette), false, std::nullopt, 0);
}

// Smooth colours that change from every pixel to the next, so that neither method can skip
// work on repeats.
Image smoothImage(int32_t width, int32_t height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image.pixels.data() + size_t(y) * size_t(width) * 3;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            p[2] = uint8_t(x * 255 / std::max(width - 1, 1));
            p[1] = uint8_t((y * 7) ^ (x >> 3));
            p[0] = uint8_t((x + y) * 3);
        }
    }
    return image;
}

// Threads that spin without pause until told to stop: other programs using the processors.
class BusyLoops {
  public:
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i)
            loops_.emplace_back([this] {
                uint64_t n = 0;
                while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++n);
            });
    }
    ~BusyLoops() {
        stop_ = true;
        for (auto& t : loops_) t.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> loops_;
};

int busyLoopCount(int64_t busy) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return busy ? std::max(cores - 2, 1) : 0;
}

void BM_RemapBusy(benchmark::State& state) {
    auto doc = randomPalette(256, 2);
    const Image image =
        smoothImage(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    RemapSettings settings;
    settings.mode = static_cast<RemapMode>(state.range(0));
    settings.threads = static_cast<int32_t>(state.range(3));
    RemapResult result;
    process(*doc, image, result, settings);  // the result buffer is made once, outside
    BusyLoops busy(busyLoopCount(state.range(4)));
    for (auto _ : state) {
        process(*doc, image, result, settings);
        benchmark::DoNotOptimize(result.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * image.width * image.height);
}

// threads 1: the calling thread alone; 0: as many as process chooses. busy 1: busy loops on
// all processors but two.
BENCHMARK(BM_RemapBusy)
    ->ArgNames({"mode", "width", "height", "threads", "busy"})
    ->ArgsProduct({{NearestMatch, Dither}, {1024}, {1024}, {1, 0}, {0, 1}})
    ->ArgsProduct({{NearestMatch, Dither}, {4096}, {4096}, {1, 0}, {0, 1}})
    ->ArgsProduct({{Dither}, {255}, {65535}, {1, 0}, {0, 1}})
    ->ArgsProduct({{Dither}, {1024}, {65536}, {1, 0}, {0, 1}})
    ->ArgsProduct({{Dither}, {1024}, {262144}, {1, 0}, {0, 1}})
    ->UseRealTime()
    ->MinTime(0.5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
