// Whether the screen's kind of work can make the render thread miss a
// period. A render thread runs 256-frame periods at 48 kHz in real time
// while the main thread does what a busy screen does at 60 Hz: moves
// parameters, reads the meters, runs the display tick, merges keys (which
// takes AudioLock) and, every half second, loads a preset (the longest edit
// made under AudioLock). Reported: the longest render call with and without
// that load, the longest preset load, and the periods whose render call
// overran the period.

#include "BenchUnit.h"
#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "sys/au/AUComponentRegistry.h"
#include "sys/au/AUParameter.h"
#include "sys/foundation/CMainQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace lw;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 256;
constexpr double kRate = 48000.0;

std::shared_ptr<au::AUAudioUnit> Load()
{
    auto unit = LoadLarkwellUnit("aufx");
    unit->inputBusses()[0].setFormat(au::AVAudioFormat::Standard(kRate, 1));
    unit->outputBusses()[0].setFormat(au::AVAudioFormat::Standard(kRate, 2));
    unit->setMaximumFramesToRender(kFrames);
    unit->allocateRenderResources();
    return unit;
}

struct RenderStats {
    double longestMs = 0;
    int overruns = 0;
    int periods = 0;
};

// Real-time periods for `seconds`; each render call is timed.
RenderStats RenderInRealTime(au::AUAudioUnit& unit, double seconds, std::atomic<bool>& running)
{
    lwbench::BlockRenderer block(kFrames);
    const auto period = std::chrono::duration<double>(kFrames / kRate);
    RenderStats stats;
    auto next = Clock::now();
    const auto end = next + std::chrono::duration<double>(seconds);
    while (next < end) {
        const auto start = Clock::now();
        block.Render(unit);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        stats.longestMs = std::max(stats.longestMs, ms);
        stats.overruns += ms > period.count() * 1e3 ? 1 : 0;
        ++stats.periods;
        next += std::chrono::duration_cast<Clock::duration>(period);
        std::this_thread::sleep_until(next);
    }
    running.store(false);
    return stats;
}

void BM_RenderBesideABusyScreen(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    CMainQueue::Get().AttachToCurrentThread();
    RegisterLarkwellComponents();
    auto unit = Load();
    WaitUntilSounding(*unit, 5.0);
    CUnitController* controller = nullptr;
    unit->requestViewController([&controller](au::AUViewController* v) { controller = dynamic_cast<CUnitController*>(v); });
    const std::vector<au::AUParameter*>& parameters = unit->parameterTree()->parameters();
    const char* presets[] = {"ECHO CANYON", "ROBOT CHOIR", "DRY VOICE", "DESIGNER SAW LEAD"};

    for (auto _ : state) {
        std::atomic<bool> running{true};
        RenderStats stats;
        std::thread render([&] { stats = RenderInRealTime(*unit, 3.0, running); });
        double longestPresetMs = 0, meterSum = 0;
        int presetsLoaded = 0;
        for (int tick = 0; running.load(); ++tick) {
            if (busy && controller) {
                for (int k = 0; k < 4; ++k) {
                    au::AUParameter* p = parameters[static_cast<size_t>(tick * 4 + k) % parameters.size()];
                    p->setValue(p->minValue() + (p->maxValue() - p->minValue()) * ((tick % 10) / 10.0f));
                }
                for (const auto& vu : controller->State.VU)
                    meterSum += vu.load();
                controller->displayTimer();
                controller->keyHandleTriggerSampleArp(true);
                if (tick % 30 == 0) {
                    const auto start = Clock::now();
                    presetsLoaded += controller->presetItemSelectWithName(presets[(tick / 30) % 4]) ? 1 : 0;
                    longestPresetMs = std::max(longestPresetMs,
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                }
            }
            CMainQueue::Get().RunFor(1.0 / 60.0);
        }
        render.join();
        benchmark::DoNotOptimize(meterSum);
        state.counters["longest_render_ms"] = stats.longestMs;
        state.counters["period_ms"] = kFrames / kRate * 1e3;
        state.counters["overruns"] = stats.overruns;
        state.counters["periods"] = stats.periods;
        state.counters["longest_preset_load_ms"] = longestPresetMs;
        state.counters["presets_loaded"] = presetsLoaded;
    }
    unit.reset();
    CMainQueue::Get().Pump();
}

} // namespace

// 0: the screen idle (the baseline); 1: busy.
BENCHMARK(BM_RenderBesideABusyScreen)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
