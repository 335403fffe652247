// Re-mapping on a busy machine: the same images re-mapped on one thread and on the number of
// threads process chooses, with and without busy loops running on all processors but two. The
// automatic choice must never be much slower than one thread, whatever the image's shape and
// whatever else the machine is doing. bench/compare_busy.sh runs this and prints the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "RandomPalette.h"
#include "remap/Remap.h"

namespace {

using namespace tintwell;

using bench::randomPalette;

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

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

// Each iteration re-maps the image once on one thread and once on the automatic count, one
// right after the other, so that both meet the same load from the rest of the machine; the
// counters are the medians of each and their ratio.
void BM_RemapBusy(benchmark::State& state) {
    auto doc = randomPalette(256, 2);
    const Image image =
        smoothImage(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    RemapSettings one;
    one.mode = static_cast<RemapMode>(state.range(0));
    one.threads = 1;
    RemapSettings automatic = one;
    automatic.threads = 0;
    RemapResult result;
    process(*doc, image, result, one);  // the result buffer is made once, outside
    BusyLoops busy(busyLoopCount(state.range(3)));
    std::vector<double> oneTimes, automaticTimes;
    for (auto _ : state) {
        const double a = millisecondsOf([&] { process(*doc, image, result, one); });
        const double b = millisecondsOf([&] { process(*doc, image, result, automatic); });
        benchmark::DoNotOptimize(result.pixels.data());
        oneTimes.push_back(a);
        automaticTimes.push_back(b);
        state.SetIterationTime((a + b) / 1000);
    }
    state.counters["one_ms"] = median(oneTimes);
    state.counters["auto_ms"] = median(automaticTimes);
    state.counters["ratio"] = median(automaticTimes) / median(oneTimes);
}

// busy 1: busy loops on all processors but two.
BENCHMARK(BM_RemapBusy)
    ->ArgNames({"mode", "width", "height", "busy"})
    ->ArgsProduct({{NearestMatch, Dither}, {1024}, {1024}, {0, 1}})
    ->ArgsProduct({{NearestMatch, Dither}, {4096}, {4096}, {0, 1}})
    ->ArgsProduct({{Dither}, {255}, {65535}, {0, 1}})
    ->ArgsProduct({{Dither}, {1024}, {65536}, {0, 1}})
    ->ArgsProduct({{Dither}, {1024}, {262144}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
