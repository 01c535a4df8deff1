// What one more plug-in instance costs: the time to load a unit (description
// to allocated render resources, the robot banks included) and the resident
// memory it adds once it has rendered. The plug-in bindings add only a few
// hand-overs to their main thread on top of this.

#include "BenchUnit.h"
#include "plugin/LarkwellComponents.h"
#include "sys/au/AUComponentRegistry.h"
#include "sys/foundation/CMainQueue.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using namespace lw;

std::shared_ptr<au::AUAudioUnit> Load()
{
    auto unit = LoadLarkwellUnit("aufx");
    unit->inputBusses()[0].setFormat(au::AVAudioFormat::Standard(48000, 1));
    unit->outputBusses()[0].setFormat(au::AVAudioFormat::Standard(48000, 2));
    unit->setMaximumFramesToRender(4096);
    unit->allocateRenderResources();
    return unit;
}

void Render(au::AUAudioUnit& unit)
{
    lwbench::BlockRenderer(4096).Render(unit);
}

double ResidentMB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_LoadUnit(benchmark::State& state)
{
    CMainQueue::Get().AttachToCurrentThread();
    RegisterLarkwellComponents();
    for (auto _ : state) {
        auto unit = Load();
        benchmark::DoNotOptimize(unit.get());
        state.PauseTiming();
        unit.reset();
        CMainQueue::Get().Pump();
        state.ResumeTiming();
    }
}

void BM_MemoryPerInstance(benchmark::State& state)
{
    CMainQueue::Get().AttachToCurrentThread();
    RegisterLarkwellComponents();
    // One instance first, so what is shared (the code, the packed data) is counted once.
    auto first = Load();
    Render(*first);
    double perInstance = 0;
    for (auto _ : state) {
        const double before = ResidentMB();
        std::vector<std::shared_ptr<au::AUAudioUnit>> more;
        for (int i = 0; i < 8; ++i) {
            more.push_back(Load());
            Render(*more.back());
        }
        perInstance = (ResidentMB() - before) / 8.0;
        more.clear();
        CMainQueue::Get().Pump();
    }
    state.counters["MB_per_instance"] = perInstance;
}

} // namespace

BENCHMARK(BM_LoadUnit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPerInstance)->Iterations(1)->Unit(benchmark::kMillisecond);
