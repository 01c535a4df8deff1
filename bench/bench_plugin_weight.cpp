// What Larkwell weighs in a host, loaded as a host loads it (the CLAP binary
// through dlopen): resident memory the library and the first instance add,
// what each further instance adds, what stays after all are destroyed, and
// the CPU time one instantiation costs. Each instance is activated and
// renders a block, as in a session. Run it as a process of its own: the
// first figures are only first in a fresh process. LARKWELL_BENCH_CLAP names
// another build's binary, to measure two builds in one session.

#include "BenchClapHost.h"

#include <benchmark/benchmark.h>

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <dlfcn.h>
#include <malloc.h>
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Resident memory: all of it, or only the process's own (heap, stacks),
// without the pages of mapped files a host shares with the page cache.
double ResidentMB(bool privateOnly = false)
{
    std::ifstream status("/proc/self/status");
    const std::string key = privateOnly ? "RssAnon:" : "VmRSS:";
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key))
            return std::stod(line.substr(key.size())) / 1e3; // kB
    return 0.0;
}

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct Host : lwbench::ClapHost {
    using ClapHost::ClapHost;

    const clap_plugin_t* Create()
    {
        const clap_plugin_t* p = factory->create_plugin(factory, &host, "net.larkwell.effect");
        p->init(p);
        p->activate(p, 48000, 1, 1024);
        p->start_processing(p);
        Render(p);
        return p;
    }

    static void Render(const clap_plugin_t* p)
    {
        static std::vector<float> in(1024, 0.1f), left(1024), right(1024);
        float* inPtr[] = {in.data()};
        float* outPtr[] = {left.data(), right.data()};
        clap_audio_buffer_t input{inPtr, nullptr, 1, 0, 0};
        clap_audio_buffer_t output{outPtr, nullptr, 2, 0, 0};
        clap_input_events_t events{};
        events.size = [](const clap_input_events_t*) -> uint32_t { return 0; };
        events.get = [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; };
        clap_output_events_t out{};
        out.try_push = [](const clap_output_events_t*, const clap_event_header_t*) { return true; };
        clap_process_t process{};
        process.steady_time = -1;
        process.frames_count = 1024;
        process.audio_inputs = &input;
        process.audio_outputs = &output;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = &events;
        process.out_events = &out;
        p->process(p, &process);
    }

    static void Destroy(const clap_plugin_t* p)
    {
        p->stop_processing(p);
        p->deactivate(p);
        p->destroy(p);
    }
};

void BM_PluginWeight(benchmark::State& state)
{
    for (auto _ : state) {
        const double bare = ResidentMB(), barePrivate = ResidentMB(true);
        const char* other = std::getenv("LARKWELL_BENCH_CLAP");
        const char* file = other && *other ? other : LARKWELL_CLAP_FILE;
        void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            state.SkipWithError("cannot load larkwell.clap");
            return;
        }
        Host host(static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry")), file);
        if (!host.factory) {
            state.SkipWithError("larkwell.clap has no plug-in factory");
            return;
        }
        const double loaded = ResidentMB();
        double cpu = CpuMs();
        std::vector<const clap_plugin_t*> instances{host.Create()};
        state.counters["first_cpu_ms"] = CpuMs() - cpu;
        const double withOne = ResidentMB(), withOnePrivate = ResidentMB(true);
        cpu = CpuMs();
        for (int i = 1; i < 16; ++i)
            instances.push_back(host.Create());
        state.counters["further_cpu_ms"] = (CpuMs() - cpu) / 15.0;
        const double withSixteen = ResidentMB(), withSixteenPrivate = ResidentMB(true);
        for (const clap_plugin_t* p : instances)
            Host::Destroy(p);
        malloc_trim(0);
        const double afterAll = ResidentMB();
        const std::size_t heapAfterAll = mallinfo2().uordblks;
        for (int i = 0; i < 200; ++i)
            Host::Destroy(host.Create());
        malloc_trim(0);
        state.counters["library_MB"] = loaded - bare;
        state.counters["first_instance_MB"] = withOne - loaded;
        state.counters["library_and_first_MB"] = withOne - bare;
        state.counters["library_and_first_private_MB"] = withOnePrivate - barePrivate;
        state.counters["further_MB"] = (withSixteen - withOne) / 15.0;
        state.counters["further_private_MB"] = (withSixteenPrivate - withOnePrivate) / 15.0;
        state.counters["sixteen_MB"] = withSixteen - bare;
        state.counters["kept_after_destroy_MB"] = afterAll - loaded;
        state.counters["heap_in_use_after_destroy_MB"] = static_cast<double>(heapAfterAll) / 1e6;
        state.counters["cycle_growth_kB"] = (ResidentMB() - afterAll) * 1e3 / 200.0;
        state.counters["cycle_heap_growth_B"] =
            (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapAfterAll)) / 200.0;
    }
}

} // namespace

BENCHMARK(BM_PluginWeight)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
