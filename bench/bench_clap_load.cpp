// What a host waits for when it loads Larkwell through the CLAP binding:
// creating and initialising a plug-in (the unit, its engine and the robot
// banks), and activating it (formats, render resources, and the unit's
// start-up, which sounds a moment after its view has loaded).

#include "BenchClapHost.h"

#include <benchmark/benchmark.h>

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <dlfcn.h>

#include <cstring>

namespace {

struct Library {
    void* handle = dlopen(LARKWELL_CLAP_FILE, RTLD_NOW | RTLD_LOCAL);
    lwbench::ClapHost clap{handle ? static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry")) : nullptr,
        LARKWELL_CLAP_FILE};
    const clap_plugin_factory_t* factory = clap.factory;
    clap_host_t& host = clap.host;

    const clap_plugin_t* Create()
    {
        const clap_plugin_t* p = factory->create_plugin(factory, &host, "net.larkwell.effect");
        p->init(p);
        return p;
    }
};

Library& Clap()
{
    static Library library;
    return library;
}

void BM_ClapCreateAndInit(benchmark::State& state)
{
    if (!Clap().factory) {
        state.SkipWithError("cannot load larkwell.clap");
        return;
    }
    for (auto _ : state) {
        const clap_plugin_t* p = Clap().Create();
        state.PauseTiming();
        p->destroy(p);
        state.ResumeTiming();
    }
}

void BM_ClapActivate(benchmark::State& state)
{
    if (!Clap().factory) {
        state.SkipWithError("cannot load larkwell.clap");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const clap_plugin_t* p = Clap().Create();
        state.ResumeTiming();
        p->activate(p, 48000, 1, 1024);
        state.PauseTiming();
        p->deactivate(p);
        p->destroy(p);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ClapCreateAndInit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClapActivate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
