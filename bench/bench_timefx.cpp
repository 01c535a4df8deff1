// Throughput of the time-based effects: pan-chorus, delay, reverb and
// repeater, each in 128-sample engine blocks (the reverb also in the
// 1024-frame pieces it renders natively). Counters: samples per CPU second
// and "x_realtime", CPU seconds of audio at 44100 Hz per CPU second.
//
// With LW_REVERB_IN (and optionally LW_REVERB_OUT) set, BM_ReverbFile renders
// that file (raw 32-bit float, interleaved stereo) through the reverb stage
// once and writes the result; bench/compare_reverb.sh uses it to compare
// with another reverb on the same input.

#include "dsp/effects/CAudioDelay.h"
#include "dsp/effects/CAudioPanChorus.h"
#include "dsp/effects/CAudioReverb.h"
#include "dsp/effects/CRepeater.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 128;
constexpr double kFs = 44100;

std::vector<float> Noise(size_t n, unsigned seed) { return lwbench::Noise(n, seed, 0.3f); }

void Count(benchmark::State& state, int64_t samples)
{
    state.counters["samples_per_cpu_s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(samples) / kFs, benchmark::Counter::kIsRate);
}

void BM_PanChorus(benchmark::State& state)
{
    lw::CAudioPanChorus pc;
    pc.Init(44100);
    const auto in = Noise(kBlock, 1);
    float l[kBlock], r[kBlock];
    int64_t samples = 0;
    float pos = 0;
    for (auto _ : state) {
        pos = pos > 0.9f ? -1.0f : pos + 0.01f; // a moving pan, as with changing notes
        pc.Set(pos, 0.6f, 1.0f, 0.5f);
        pc.Act(in.data(), l, r, kBlock);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
        samples += kBlock;
    }
    Count(state, samples);
}
BENCHMARK(BM_PanChorus);

void BM_Delay(benchmark::State& state)
{
    lw::CAudioDelay delay;
    delay.Init();
    delay.SetMaxDelaySamples(128000);
    const auto l0 = Noise(kBlock, 2), r0 = Noise(kBlock, 3);
    float l[kBlock], r[kBlock];
    int64_t samples = 0;
    for (auto _ : state) {
        std::copy(l0.begin(), l0.end(), l);
        std::copy(r0.begin(), r0.end(), r);
        delay.Set(22050, 0.5f, 0.4f);
        delay.Act(l, r, l, r, kBlock);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
        samples += kBlock;
    }
    Count(state, samples);
}
BENCHMARK(BM_Delay);

// Arg: frames per Act (128 as the engine calls it, 1024 the unit's pieces).
void BM_Reverb(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    lw::CAudioReverb reverb;
    reverb.Init(44100);
    reverb.Set(2.0f, 0.5f); // the default setting: Reverb_Time 0.5
    const auto l = Noise(static_cast<size_t>(n), 4), r = Noise(static_cast<size_t>(n), 5);
    std::vector<float> ol(static_cast<size_t>(n)), orr(static_cast<size_t>(n));
    int64_t samples = 0;
    for (auto _ : state) {
        reverb.Act(l.data(), r.data(), ol.data(), orr.data(), n);
        benchmark::DoNotOptimize(ol.data());
        benchmark::DoNotOptimize(orr.data());
        samples += n;
    }
    Count(state, samples);
}
BENCHMARK(BM_Reverb)->Arg(128)->Arg(1024);

void BM_Repeater(benchmark::State& state)
{
    lw::CRepeater rep;
    rep.Init(44100, 10, true);
    // Syllables of a sung tone, so that every state is visited.
    std::vector<float> song(static_cast<size_t>(8 * kFs));
    for (size_t i = 0; i < song.size(); ++i) {
        const bool on = std::fmod(i / kFs, 0.5) < 0.25 && i > 2 * kFs && i < 6 * kFs;
        song[i] = on ? static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220 * i / kFs)) : 0.0f;
    }
    float out[kBlock];
    size_t at = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        if (at + kBlock > song.size())
            at = 0;
        rep.Act(song.data() + at, out, kBlock);
        benchmark::DoNotOptimize(out);
        at += kBlock;
        samples += kBlock;
    }
    Count(state, samples);
}
BENCHMARK(BM_Repeater);

using lwbench::ThreadCpuSeconds;

void BM_ReverbFile(benchmark::State& state, const char* inPath, const char* outPath)
{
    std::vector<float> interleaved;
    if (FILE* f = std::fopen(inPath, "rb")) {
        float buf[4096];
        size_t got;
        while ((got = std::fread(buf, sizeof(float), 4096, f)) > 0)
            interleaved.insert(interleaved.end(), buf, buf + got);
        std::fclose(f);
    }
    const size_t frames = interleaved.size() / 2;
    if (frames == 0) {
        state.SkipWithError("no input");
        return;
    }
    std::vector<float> l(frames), r(frames), ol(frames), orr(frames);
    for (size_t i = 0; i < frames; ++i) {
        l[i] = interleaved[2 * i];
        r[i] = interleaved[2 * i + 1];
    }
    lw::CAudioReverb reverb;
    reverb.Init(44100);
    double cpu = 0;
    for (auto _ : state) {
        reverb.Clean();
        reverb.Set(2.0f, 1.0f);
        const double t0 = ThreadCpuSeconds();
        for (size_t w = 0; w < frames; w += lw::CAudioReverb::kPiece) {
            const int n = static_cast<int>(std::min<size_t>(lw::CAudioReverb::kPiece, frames - w));
            reverb.Act(l.data() + w, r.data() + w, ol.data() + w, orr.data() + w, n);
        }
        cpu += ThreadCpuSeconds() - t0;
        benchmark::DoNotOptimize(ol.data());
    }
    const double audio = static_cast<double>(frames) / kFs * static_cast<double>(state.iterations());
    state.counters["cpu_s_per_audio_s"] = cpu / audio;
    if (outPath && *outPath) {
        if (FILE* f = std::fopen(outPath, "wb")) {
            for (size_t i = 0; i < frames; ++i) {
                const float pair[2] = {ol[i], orr[i]};
                std::fwrite(pair, sizeof(float), 2, f);
            }
            std::fclose(f);
        }
    }
}

// Registered only when a file is given, so plain runs stay self-contained.
const bool g_fileRegistered = [] {
    const char* in = std::getenv("LW_REVERB_IN");
    if (in && *in)
        benchmark::RegisterBenchmark("BM_ReverbFile", BM_ReverbFile, in, std::getenv("LW_REVERB_OUT"))
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
