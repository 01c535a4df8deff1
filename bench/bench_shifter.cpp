// Pitch shifter throughput at the engine's 128-sample sub-blocks for 1, 8 and
// 24 voices (the NATURAL voice's chord sizes; 0 voices is the shared
// analysis alone), beside Rubber Band's real-time pitch shifter measured in
// the same run with one stretcher per voice (it shifts one pitch per
// instance). Rubber Band is loaded at run time (librubberband.so.2 from
// librubberband2) and its cases are skipped where it is missing.
//
// Counters: samples_per_s (input samples per CPU second), realtime_x (that
// over 44100), and on the Rubber Band cases shifter_x: CPitchShifter's
// samples per CPU second divided by Rubber Band's at the same voice count.

#include "dsp/pitch/CPitchShifter.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int kBlock = 128;
constexpr float kFs = 44100;

using lwbench::ThreadCpuSeconds;

// One second of a sung-like tone with vibrato, so that marks keep coming.
const std::vector<float>& Voice()
{
    static const std::vector<float> x = lwbench::SungTone(196.0, 44100 - 44100 % kBlock);
    return x;
}

// Chord tones spread over two octaves around unison, as a keyboard chord
// with registers would give.
std::vector<float> Ratios(int k)
{
    std::vector<float> r(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i)
        r[static_cast<size_t>(i)] = static_cast<float>(std::exp2(((i * 7) % 25 - 12) / 12.0));
    return r;
}

std::map<int, double>& ShifterRates()
{
    static std::map<int, double> rates;
    return rates;
}

void Report(benchmark::State& state, int64_t samples, double rate)
{
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.counters["realtime_x"] = rate / kFs;
    state.SetItemsProcessed(samples);
}

void BM_CPitchShifter(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    auto ps = std::make_unique<lw::CPitchShifter>();
    const auto ratios = Ratios(k);
    const auto& x = Voice();
    std::vector<float> out(kBlock);
    size_t pos = 0;
    int64_t samples = 0;
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        ps->Act(x.data() + pos, out.data(), kBlock, ratios.data(), k, false);
        benchmark::DoNotOptimize(out.data());
        pos = pos + 2 * kBlock > x.size() ? 0 : pos + kBlock;
        samples += kBlock;
    }
    const double rate = static_cast<double>(samples) / (ThreadCpuSeconds() - t0);
    ShifterRates()[k] = rate;
    Report(state, samples, rate);
}

// The few entry points of Rubber Band's C API that the peer case needs.
struct RubberBand {
    using State = void*;
    void* lib = nullptr;
    State (*create)(unsigned, unsigned, int, double, double) = nullptr;
    void (*destroy)(State) = nullptr;
    void (*maxProcessSize)(State, unsigned) = nullptr;
    void (*process)(State, const float* const*, unsigned, int) = nullptr;
    int (*available)(State) = nullptr;
    unsigned (*retrieve)(State, float* const*, unsigned) = nullptr;
    static constexpr int kRealTime = 0x00000001;

    RubberBand()
    {
        lib = dlopen("librubberband.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        create = reinterpret_cast<decltype(create)>(dlsym(lib, "rubberband_new"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(lib, "rubberband_delete"));
        maxProcessSize = reinterpret_cast<decltype(maxProcessSize)>(dlsym(lib, "rubberband_set_max_process_size"));
        process = reinterpret_cast<decltype(process)>(dlsym(lib, "rubberband_process"));
        available = reinterpret_cast<decltype(available)>(dlsym(lib, "rubberband_available"));
        retrieve = reinterpret_cast<decltype(retrieve)>(dlsym(lib, "rubberband_retrieve"));
    }
    bool Ok() const { return create && destroy && maxProcessSize && process && available && retrieve; }
};

void BM_RubberBand(benchmark::State& state)
{
    static const RubberBand rb;
    if (!rb.Ok()) {
        state.SkipWithError("librubberband.so.2 not found (apt-get install librubberband2)");
        return;
    }
    const int k = static_cast<int>(state.range(0));
    const auto ratios = Ratios(k);
    std::vector<RubberBand::State> voices;
    for (int i = 0; i < k; ++i) {
        RubberBand::State s = rb.create(static_cast<unsigned>(kFs), 1, RubberBand::kRealTime, 1.0, ratios[static_cast<size_t>(i)]);
        rb.maxProcessSize(s, kBlock);
        voices.push_back(s);
    }
    const auto& x = Voice();
    std::vector<float> out(kBlock), mix(kBlock);
    float* outp = out.data();
    size_t pos = 0;
    int64_t samples = 0;
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        const float* in = x.data() + pos;
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (RubberBand::State s : voices) {
            rb.process(s, &in, kBlock, 0);
            // Take what is ready, a block at most, and sum it like the voices.
            const int ready = rb.available(s);
            if (ready > 0) {
                const unsigned got = rb.retrieve(s, &outp, static_cast<unsigned>(std::min(ready, kBlock)));
                for (unsigned j = 0; j < got; ++j)
                    mix[j] += out[j];
            }
        }
        benchmark::DoNotOptimize(mix.data());
        pos = pos + 2 * kBlock > x.size() ? 0 : pos + kBlock;
        samples += kBlock;
    }
    const double rate = static_cast<double>(samples) / (ThreadCpuSeconds() - t0);
    for (RubberBand::State s : voices)
        rb.destroy(s);
    Report(state, samples, rate);
    const auto mine = ShifterRates().find(k);
    if (mine != ShifterRates().end() && rate > 0)
        state.counters["shifter_x"] = mine->second / rate;
}

} // namespace

BENCHMARK(BM_CPitchShifter)->Arg(0)->Arg(1)->Arg(8)->Arg(24);
BENCHMARK(BM_RubberBand)->Arg(1)->Arg(8)->Arg(24);
