// The "Use Palette" page in a 1920 x 1080 window on Qt's offscreen platform: "&Process" on a
// 4096 x 4096 image as the page runs it (progress step every 16 rows: partial redraws and the
// message pump), beside the same re-map without a progress step; and one scroll step of the
// preview, from the scroll bar's request to the repainted window. bench/compare_use_page.sh
// puts the page's times beside `tintwell-cli remap` on the same image.
//
//   build/bench/bench_ui_use_page [--benchmark_filter=...] [--image FILE --palette FILE]
//   (files that do not exist are made first; --make-inputs only makes them)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <unistd.h>
#include <string>

#include "bench/UiBench.h"
#include "formats/ui/FileFlows.h"
#include "model/RegistryKey.h"
#include "pagekit/Prompter.h"
#include "remap/ImageFiles.h"
#include "remap/ui/UseTab.h"
#include "shell/MainWindow.h"
#include "shell/Process.h"
#include "shell/TabsUI.h"

namespace {

using namespace tintwell;

// Answers the one question the bench asks, the image to load.
class BenchPrompter final : public Prompter {
  public:
    std::string image;
    void showInfo(const std::string&) override {}
    void showError(const std::string& text) override {
        std::fprintf(stderr, "error: %s\n", text.c_str());
        std::exit(1);
    }
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    Answer askYesNoCancel(const std::string&, const std::string&) override { return Answer::No; }
    std::optional<std::string> openFile(const std::vector<FileFilter>&, int) override {
        return image;
    }
    std::optional<SaveChoice> saveFile(const std::vector<FileFilter>&, int,
                                       const SaveOptions&) override {
        return std::nullopt;
    }
    std::optional<Rgb> chooseColor(Rgb, std::array<Rgb, 16>&) override { return std::nullopt; }
    NewPaletteResult newPalette(NewPaletteMode, Settings&) override { return {}; }
    int32_t createFromImage(int64_t, Settings&) override { return 0; }
    void about() override {}
    void popupMenu(int, int, int) override {}
    bool openDocument(const std::string&) override { return false; }
};

std::string imagePath;
std::string palettePath;
BenchPrompter prompter;
MemoryRegistryKey registry;
std::unique_ptr<MainWindow> window;

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Smooth colours, nearly all different, as a 24-bit BMP; and a palette of 256 colours.
void makeInputs() {
    const std::string dir = std::filesystem::temp_directory_path().string();
    if (imagePath.empty()) imagePath = dir + "/tintwell-bench-usepage.bmp";
    if (palettePath.empty()) palettePath = dir + "/tintwell-bench-usepage.pal";
    if (!std::filesystem::exists(imagePath)) {
        const int32_t side = 4096;
        const size_t row = size_t(side) * 3;
        std::vector<uint8_t> file(54 + row * side, 0);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        put32(2, uint32_t(file.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, side);
        put32(22, side);
        file[26] = 1;
        file[28] = 24;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                uint8_t* p = file.data() + 54 + size_t(side - 1 - y) * row + size_t(x) * 3;
                p[2] = uint8_t(x >> 4);
                p[1] = uint8_t(y >> 4);
                p[0] = uint8_t(((x & 15) << 4) | (y & 15));
            }
        writeBytes(imagePath, file);
    }
    if (!std::filesystem::exists(palettePath)) {
        std::mt19937 rng(7);
        std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
        for (int i = 0; i < 256; ++i)
            text += std::to_string(rng() % 256) + " " + std::to_string(rng() % 256) + " " +
                    std::to_string(rng() % 256) + "\r\n";
        std::ofstream(palettePath, std::ios::binary) << text;
    }
}

UseTab* page() {
    auto* tabs = dynamic_cast<TabsUI*>(processObjects().currentScreen.get());
    return tabs ? dynamic_cast<UseTab*>(tabs->currentPage()) : nullptr;
}

// The editor at 1920 x 1080 on the Use page with the image loaded.
UseTab* openPage() {
    if (UseTab* use = page()) return use;
    Process& p = processObjects();
    p.prompter = &prompter;
    p.registry = &registry;
    window = std::make_unique<MainWindow>(96, WindowSize{1920, 1080});
    window->show();
    QCoreApplication::processEvents();
    loadPaletteFile(pageContext(), palettePath);
    auto* tabs = dynamic_cast<TabsUI*>(p.currentScreen.get());
    if (!tabs) return nullptr;
    tabs->selectTab(2);
    QCoreApplication::processEvents();
    prompter.image = imagePath;
    page()->loadImage();
    QCoreApplication::processEvents();
    return page();
}

void choose(UseTab* use, RemapMode mode) {
    QAbstractButton* button = mode == Dither ? static_cast<QAbstractButton*>(use->ditherControl())
                                             : use->nearestControl();
    button->setChecked(true);
    use->controlCommand(button, Notify::Clicked);
}

// Each method with the thread count the engine chooses (0), as the editor and the CLI run,
// and with as many threads as this process may use: the engine chooses fewer on a machine
// that others keep busy, which a comparison of two builds should not depend on.
void methodsAndThreads(benchmark::internal::Benchmark* b) {
    const int64_t cores = std::min(availableCores(), MaxRemapThreads);
    for (int64_t method : {int64_t(NearestMatch), int64_t(Dither)})
        for (int64_t threads : {int64_t(0), cores}) b->Args({method, threads});
}

// "&Process" as the page runs it.
void BM_PageProcess(benchmark::State& state) {
    UseTab* use = openPage();
    if (!use) {
        state.SkipWithError("the page did not open");
        return;
    }
    choose(use, static_cast<RemapMode>(state.range(0)));
    use->setThreads(static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        use->process();
        benchmark::DoNotOptimize(use->result().pixels.data());
    }
    use->setThreads(0);
    state.counters["Mpixel/s"] = benchmark::Counter(
        double(use->result().width) * use->result().height * double(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageProcess)
    ->Apply(methodsAndThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The same re-map by the engine with no progress step: what the page adds is the difference.
void BM_EngineProcess(benchmark::State& state) {
    UseTab* use = openPage();
    if (!use) {
        state.SkipWithError("the page did not open");
        return;
    }
    RemapSettings settings;
    settings.mode = static_cast<RemapMode>(state.range(0));
    settings.threads = static_cast<int32_t>(state.range(1));
    RemapResult result;
    for (auto _ : state) {
        tintwell::process(*processObjects().workspace.document, use->image(), result, settings);
        benchmark::DoNotOptimize(result.pixels.data());
    }
}
BENCHMARK(BM_EngineProcess)
    ->Apply(methodsAndThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// One line down on the vertical bar and the window repainted: the user's scroll step.
void BM_ScrollStep(benchmark::State& state) {
    UseTab* use = openPage();
    if (!use) {
        state.SkipWithError("the page did not open");
        return;
    }
    if (use->result().empty()) {
        choose(use, NearestMatch);
        use->process();
    }
    QCoreApplication::processEvents();
    ScrollBar* bar = use->verticalBar();
    int step = 0;
    for (auto _ : state) {
        // Down, and back up at the bottom, so every step moves the view.
        const int request = (step++ / 2000) % 2 == 0 ? Scroll::LineDown : Scroll::LineUp;
        use->controlCommand(bar, request);
        QCoreApplication::processEvents();
    }
    state.counters["view"] = double(use->viewRect().width()) * use->viewRect().height();
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Our own options first; the rest are Google Benchmark's.
    int kept = 1;
    bool onlyInputs = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--image") == 0 && i + 1 < argc)
            imagePath = argv[++i];
        else if (std::strcmp(argv[i], "--palette") == 0 && i + 1 < argc)
            palettePath = argv[++i];
        else if (std::strcmp(argv[i], "--make-inputs") == 0)
            onlyInputs = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    tintwell::BenchScreen screen(2560, 1600);
    QApplication app(argc, argv);
    screen.applicationMade();
    makeInputs();
    if (onlyInputs) return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window.reset();
    tintwell::releaseWindowObjects();
    return 0;
}
