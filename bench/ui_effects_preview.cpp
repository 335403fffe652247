// The "Apply Effects" page redrawing its preview after one step of the parameter: a
// 1024-entry palette, every entry selected, in a 1920 x 1080 window on the offscreen platform.
// Each iteration steps the spinner (as an arrow click does) and repaints the page surface.
//
//   build/bench/bench_ui_effects_preview

#include <QApplication>
#include <QCoreApplication>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/UiBench.h"
#include "effects/ui/EffectsTab.h"
#include "model/RegistryKey.h"
#include "model/Workspace.h"
#include "shell/MainWindow.h"
#include "shell/Process.h"
#include "shell/TabsUI.h"

namespace tintwell {
namespace {

void PreviewRepaintAfterAStep(benchmark::State& state) {
    // Repainting asks no question: no prompter is needed.
    MemoryRegistryKey registry;
    Process& p = processObjects();
    p.registry = &registry;
    p.workspace.settings = Settings{};
    p.workspace.settings.effect = static_cast<uint8_t>(state.range(0));
    auto window = std::make_unique<MainWindow>(96, WindowSize{1920, 1080});
    window->show();
    QCoreApplication::processEvents();

    auto palette = std::make_unique<Palette>(1024);
    for (int32_t i = 0; i < 1024; ++i) {
        palette->setColor(i, Rgb{uint8_t(i), uint8_t(i * 3), uint8_t(i * 7)});
        palette->selected()[i] = 1;
    }
    replaceDocument(p.workspace, std::move(palette), false, std::nullopt, 0);
    auto* tabs = dynamic_cast<TabsUI*>(p.currentScreen.get());
    tabs->selectTab(1);
    QCoreApplication::processEvents();
    auto* page = dynamic_cast<EffectsTab*>(tabs->currentPage());
    UpDownEdit* spin = page->parameterControl();

    int direction = 1;
    for (auto _ : state) {
        if (spin->position() >= page->effect().maximum()) direction = -1;
        if (spin->position() <= page->effect().minimum()) direction = 1;
        spin->stepBy(direction);
        page->window()->repaint();
    }
    state.counters["cells"] = page->columns() * page->rowCount();
    state.counters["width"] = page->window()->width();
    state.counters["height"] = page->window()->height();

    window.reset();
    releaseWindowObjects();
}
// "Brightness (±)", "Negative", "Rotate" and "Twist" (floating point per channel).
BENCHMARK(PreviewRepaintAfterAStep)
    ->Arg(3)
    ->Arg(10)
    ->Arg(12)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tintwell

int main(int argc, char** argv) {
    tintwell::BenchScreen screen(1920, 1200);
    QApplication app(argc, argv);
    screen.applicationMade();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
