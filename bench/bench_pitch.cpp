// Pitch tracker throughput at the engine's 128-sample sub-blocks, beside
// aubio's YIN ("yinfast", 2048-sample window, 128-sample hop) measured in the
// same run; aubio is loaded at run time (libaubio.so.5 from aubio-tools) and
// its case is skipped where the library is missing. The aubio case reports
// "autotune_x": CAutoTune's samples per CPU second divided by aubio's.
//
// The same binary writes CAutoTune's pitch track for bench/compare_pitch.py:
//   bench_pitch --track IN.f32 OUT.txt [fs]
// reads raw mono float32 samples and writes one line "time_s hz" per block,
// the time being the end of the block.

#include "dsp/pitch/CAutoTune.h"
#include "dsp/pitch/CDetect.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numbers>
#include <vector>

namespace {

constexpr int kBlock = 128;
constexpr float kFs = 44100;

using lwbench::ThreadCpuSeconds;

// One second of a sung-like tone: 20 harmonics falling 6 dB per octave, a
// slow vibrato so that the tracker keeps updating.
const std::vector<float>& Voice()
{
    static const std::vector<float> x = lwbench::SungTone(220.0, 44100 - 44100 % kBlock);
    return x;
}

double& AutoTuneRate()
{
    static double rate = 0;
    return rate;
}

void BM_CAutoTune(benchmark::State& state)
{
    lw::CAutoTune tracker;
    tracker.Init(kFs);
    const auto& x = Voice();
    size_t pos = 0;
    int64_t samples = 0;
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker.Act(x.data() + pos, kBlock));
        pos = pos + 2 * kBlock > x.size() ? 0 : pos + kBlock;
        samples += kBlock;
    }
    AutoTuneRate() = static_cast<double>(samples) / (ThreadCpuSeconds() - t0);
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(samples);
}

void BM_CDetect(benchmark::State& state)
{
    lw::CDetect detect;
    detect.Init(kFs);
    const auto& x = Voice();
    size_t pos = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(detect.Act(x.data() + pos, kBlock));
        pos = pos + 2 * kBlock > x.size() ? 0 : pos + kBlock;
        samples += kBlock;
    }
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(samples);
}

// The few entry points of aubio's C API that the peer case needs.
struct AubioVec {
    unsigned int length;
    float* data;
};
struct Aubio {
    void* lib = nullptr;
    void* (*newPitch)(const char*, unsigned, unsigned, unsigned) = nullptr;
    void (*doPitch)(void*, const AubioVec*, AubioVec*) = nullptr;
    void (*delPitch)(void*) = nullptr;

    Aubio()
    {
        lib = dlopen("libaubio.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        newPitch = reinterpret_cast<decltype(newPitch)>(dlsym(lib, "new_aubio_pitch"));
        doPitch = reinterpret_cast<decltype(doPitch)>(dlsym(lib, "aubio_pitch_do"));
        delPitch = reinterpret_cast<decltype(delPitch)>(dlsym(lib, "del_aubio_pitch"));
    }
    bool Ok() const { return newPitch && doPitch && delPitch; }
};

void BM_AubioYinFast(benchmark::State& state)
{
    static const Aubio aubio;
    if (!aubio.Ok()) {
        state.SkipWithError("libaubio.so.5 not found (apt-get install aubio-tools)");
        return;
    }
    void* pitch = aubio.newPitch("yinfast", 2048, kBlock, static_cast<unsigned>(kFs));
    if (!pitch) {
        state.SkipWithError("new_aubio_pitch failed");
        return;
    }
    std::vector<float> hop(kBlock);
    float result = 0;
    AubioVec in{kBlock, hop.data()}, out{1, &result};
    const auto& x = Voice();
    size_t pos = 0;
    int64_t samples = 0;
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        std::memcpy(hop.data(), x.data() + pos, sizeof(float) * kBlock);
        aubio.doPitch(pitch, &in, &out);
        benchmark::DoNotOptimize(result);
        pos = pos + 2 * kBlock > x.size() ? 0 : pos + kBlock;
        samples += kBlock;
    }
    const double rate = static_cast<double>(samples) / (ThreadCpuSeconds() - t0);
    aubio.delPitch(pitch);
    if (AutoTuneRate() > 0 && rate > 0)
        state.counters["autotune_x"] = AutoTuneRate() / rate;
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(samples);
}

int Track(const char* inPath, const char* outPath, float fs)
{
    FILE* in = std::fopen(inPath, "rb");
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", inPath);
        return 1;
    }
    std::vector<float> x;
    float buf[4096];
    size_t got;
    while ((got = std::fread(buf, sizeof(float), 4096, in)) > 0)
        x.insert(x.end(), buf, buf + got);
    std::fclose(in);
    FILE* out = std::fopen(outPath, "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", outPath);
        return 1;
    }
    lw::CAutoTune tracker;
    tracker.Init(fs);
    for (size_t pos = 0; pos + kBlock <= x.size(); pos += kBlock) {
        const float hz = tracker.Act(x.data() + pos, kBlock);
        std::fprintf(out, "%.6f %.4f\n", static_cast<double>(pos + kBlock) / fs, static_cast<double>(hz));
    }
    std::fclose(out);
    return 0;
}

} // namespace

BENCHMARK(BM_CAutoTune);
BENCHMARK(BM_AubioYinFast);
BENCHMARK(BM_CDetect);

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--track") == 0)
        return Track(argv[2], argv[3], argc >= 5 ? static_cast<float>(std::atof(argv[4])) : kFs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
