// The unit's screen: building it the first time in a process (the "Screen"
// data set read and unpacked, every layer image decoded; target under
// 300 ms), building it for a second unit (images already decoded and
// shared; target under 50 ms), what one screen's images hold at scale 2
// (target under 40 MB, the counter image_MB), and a full redraw of the large
// layout at 1280 x 800 points, scale 2.

#include <benchmark/benchmark.h>

#include "BenchScreenUnit.h"

#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "screen/CScreen.h"
#include "screen/ScreenList.h"
#include "sys/au/AUAudioUnit.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/ui/UICompositor.h"
#include "sys/ui/UIImage.h"

#include <cstdlib>
#include <set>

using namespace lw;

namespace {

CUnitController& Controller() { return lwbench::ScreenUnitController(); }

void Build(benchmark::State& state, bool first)
{
    CUnitController& controller = Controller();
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            ScreenList::ResetForTesting();
            state.ResumeTiming();
        }
        CScreen screen(controller, "Large", 2);
        if (!screen.InitScreen())
            state.SkipWithError("no screen");
        benchmark::DoNotOptimize(screen.Gfx.Screen);
    }
}

void BM_ScreenFirstBuild(benchmark::State& state) { Build(state, true); }
void BM_ScreenSecondUnit(benchmark::State& state) { Build(state, false); }

void BM_ScreenFullRedraw(benchmark::State& state)
{
    CScreen screen(Controller(), "Large", 2);
    if (!screen.InitScreen()) {
        state.SkipWithError("no screen");
        return;
    }
    screen.gfxAdaptViewSize(1280, 800);
    std::set<const ui::UIImage*> images;
    double bytes = 0;
    std::function<void(const ui::UIView*)> walk = [&](const ui::UIView* v) {
        if (const auto& img = v->Image(); img && images.insert(img.get()).second)
            bytes += 4.0 * img->PixelWidth() * img->PixelHeight();
        for (const auto& s : v->Subviews())
            walk(s.get());
    };
    walk(screen.View().get());
    ui::UICompositor comp(screen.View(), {1280, 800}, 2);
    for (auto _ : state)
        comp.RenderAll();
    state.counters["image_MB"] = bytes / (1 << 20);
    state.counters["images"] = static_cast<double>(images.size());
}

} // namespace

BENCHMARK(BM_ScreenFirstBuild)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScreenSecondUnit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenFullRedraw)->Unit(benchmark::kMillisecond);
