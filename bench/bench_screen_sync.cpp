// The display tick of the unit's screen (large layout, scale 2): a frame
// with nothing changed (every comparison made, no view touched; target
// under 50 us), and a frame where the host moves one knob, redraw of the
// damaged pixels included (target under 1 ms).

#include <benchmark/benchmark.h>

#include "BenchScreenUnit.h"

#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "screen/CScreen.h"
#include "sys/au/AUAudioUnit.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/ui/UICompositor.h"
#include "view/CAnimator.h"

#include <cstdlib>

using namespace lw;

namespace {

CUnitController& Controller() { return lwbench::ScreenUnitController(); }

void BM_DisplayTickNothingChanged(benchmark::State& state)
{
    CScreen screen(Controller(), "Large", 2);
    if (!screen.InitScreen()) {
        state.SkipWithError("no screen");
        return;
    }
    double now = 1000;
    screen.Texts.SetClock([&] { return now; });
    screen.Sync->Tick(now, 0);
    now += 5;
    screen.Sync->Tick(now, 0);
    size_t changes = 0;
    for (auto _ : state) {
        screen.Sync->Tick(now, 0);
        changes += screen.Sync->LastChanges().size();
    }
    state.counters["views_changed"] = static_cast<double>(changes);
}

void BM_DisplayTickOneKnobWithRedraw(benchmark::State& state)
{
    CUnitController& controller = Controller();
    CScreen screen(controller, "Large", 2);
    if (!screen.InitScreen()) {
        state.SkipWithError("no screen");
        return;
    }
    screen.gfxAdaptViewSize(1280, 800);
    double now = 1000;
    screen.Texts.SetClock([&] { return now; });
    ui::UICompositor comp(screen.View(), {1280, 800}, 2);
    screen.Sync->Tick(now, 0);
    comp.RenderAll();
    float v = 0.1f;
    size_t pixels = 0;
    for (auto _ : state) {
        // A host's automation: the setting moves, the knob follows at once.
        v = v > 0.9f ? 0.1f : v + 0.01f;
        controller.Settings.Delay_Mix = v;
        if (state.range(0))
            now += 1.0 / 60;
        screen.Sync->Tick(now, 0);
        comp.Render();
        for (const ui::UIPixelRect& r : comp.LastRects())
            pixels += static_cast<size_t>(r.width) * static_cast<size_t>(r.height);
    }
    state.counters["pixels_per_frame"] = static_cast<double>(pixels) / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_DisplayTickNothingChanged)->Unit(benchmark::kMicrosecond);
// Argument 1: the host clock runs, so the eye's idle animation moves too; 0:
// the clock stands, the knob and the lens alone.
BENCHMARK(BM_DisplayTickOneKnobWithRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
