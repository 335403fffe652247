// The Edit Values page in a 1920 x 1080 window on Qt's offscreen platform: one step of a
// slider drag (the pointer moves, the setter rebuilds two strips, the slider area repaints)
// and one wheel notch up to the repainted slider area, each through the real window.

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWheelEvent>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/UiBench.h"
#include "colormodes/ui/ValuesTab.h"
#include "model/RegistryKey.h"
#include "model/Workspace.h"
#include "shell/MainWindow.h"
#include "shell/Process.h"
#include "shell/QtPrompter.h"
#include "shell/TabsUI.h"

namespace tintwell {
namespace {

// Counts the paint events of the page's surface, so a step that repainted nothing shows.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int64_t paints = 0;
};

// The editor with a 1024-entry palette on the Edit Values page in the given colour model.
class Editor {
  public:
    explicit Editor(int mode) {
        Process& p = processObjects();
        p.prompter = &prompter_;
        p.registry = &registry_;
        p.workspace.settings = Settings{};
        p.workspace.settings.colorMode = static_cast<uint8_t>(mode);
        window_ = std::make_unique<MainWindow>(96, WindowSize{1920, 1080});
        window_->show();
        QCoreApplication::processEvents();
        auto palette = std::make_unique<Palette>(1024);
        for (int32_t i = 0; i < 1024; ++i)
            palette->setColor(i, Rgb{uint8_t(i), uint8_t(i * 3), uint8_t(i * 7)});
        replaceDocument(p.workspace, std::move(palette), false, std::nullopt, 0);
        QCoreApplication::processEvents();
        page_ = dynamic_cast<ValuesTab*>(tabs()->currentPage());
        page_->window()->installEventFilter(&counter_);
    }
    ~Editor() {
        page_->window()->removeEventFilter(&counter_);
        window_.reset();
        releaseWindowObjects();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TabsUI* tabs() const { return dynamic_cast<TabsUI*>(processObjects().currentScreen.get()); }
    ValuesTab* page() const { return page_; }
    QWindow* handle() const { return window_->windowHandle(); }
    // A point of the page in the window's coordinates.
    QPoint at(int x, int y) const {
        return window_->clientArea()->mapTo(window_.get(),
                                            QPoint(page_->left() + x, page_->top() + y));
    }
    int64_t paints() const { return counter_.paints; }

  private:
    QtPrompter prompter_;
    MemoryRegistryKey registry_;
    std::unique_ptr<MainWindow> window_;
    ValuesTab* page_ = nullptr;
    PaintCounter counter_;
};

void reportPaints(benchmark::State& state, const Editor& editor, int64_t before) {
    state.counters["repaints/step"] =
        benchmark::Counter(double(editor.paints() - before) / double(state.iterations()));
}

// One step of a drag on the middle slider: the pointer moves between two heights with the
// button held, each move a new value.
void BM_SliderDragStep(benchmark::State& state) {
    Editor editor(static_cast<int>(state.range(0)));
    const SliderGeometry g = editor.page()->sliders();
    const int x = g.columnCentre(MiddleChannel);
    const QPoint high = editor.at(x, g.topRow() + g.rows / 4);
    const QPoint low = editor.at(x, g.bottomRow() - g.rows / 4);
    QTest::mousePress(editor.handle(), Qt::LeftButton, {}, low);
    QCoreApplication::processEvents();
    const int64_t before = editor.paints();
    bool up = true;
    for (auto _ : state) {
        QTest::mouseMove(editor.handle(), up ? high : low);
        QCoreApplication::processEvents();
        up = !up;
    }
    reportPaints(state, editor, before);
    QTest::mouseRelease(editor.handle(), Qt::LeftButton, {}, low);
    state.SetLabel(std::string("slider rows ") + std::to_string(g.rows));
}

// A wheel notch over the middle slider until the slider area is repainted; up and down in
// turn, so every notch changes the value.
void BM_WheelNotch(benchmark::State& state) {
    Editor editor(static_cast<int>(state.range(0)));
    const SliderGeometry g = editor.page()->sliders();
    const QPoint local(g.columnCentre(MiddleChannel), g.topRow() + g.rows / 2);
    QWidget* surface = editor.page()->window();
    const int64_t before = editor.paints();
    int delta = 120;
    for (auto _ : state) {
        QWheelEvent turn(QPointF(local), QPointF(surface->mapToGlobal(local)), QPoint(),
                         QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface, &turn);
        QCoreApplication::processEvents();
        delta = -delta;
    }
    reportPaints(state, editor, before);
}

// A drag step as a mouse event to the surface, passed on to the client area as the platform's
// own events are.
void BM_SliderStepEvent(benchmark::State& state) {
    Editor editor(static_cast<int>(state.range(0)));
    const SliderGeometry g = editor.page()->sliders();
    QWidget* surface = editor.page()->window();
    const int x = g.columnCentre(MiddleChannel);
    const QPoint high(x, g.topRow() + g.rows / 4);
    const QPoint low(x, g.bottomRow() - g.rows / 4);
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(low), QPointF(surface->mapToGlobal(low)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &down);
    QCoreApplication::processEvents();
    const int64_t before = editor.paints();
    bool up = true;
    for (auto _ : state) {
        const QPoint at = up ? high : low;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(surface->mapToGlobal(at)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        QCoreApplication::processEvents();
        up = !up;
    }
    reportPaints(state, editor, before);
}
BENCHMARK(BM_SliderStepEvent)->ArgName("mode")->Arg(4)->Arg(1)->Unit(benchmark::kMicrosecond);

// Only the repaint of the slider area, synchronously, without the events around it.
void BM_RepaintSliderArea(benchmark::State& state) {
    Editor editor(4);
    const PixelRect a = editor.page()->sliders().sliderArea();
    const QRect r(a.left, a.top, a.right - a.left, a.bottom - a.top);
    for (auto _ : state) editor.page()->window()->repaint(r);
}
BENCHMARK(BM_RepaintSliderArea)->Unit(benchmark::kMicrosecond);

// The models with the cheapest and the dearest inverse conversion.
BENCHMARK(BM_SliderDragStep)->ArgName("mode")->Arg(4)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WheelNotch)->ArgName("mode")->Arg(4)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tintwell

int main(int argc, char** argv) {
    tintwell::BenchScreen screen(2560, 1440);
    QApplication app(argc, argv);
    screen.applicationMade();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
