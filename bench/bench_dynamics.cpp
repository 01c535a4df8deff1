// Throughput of the level-dependent units (the output's peak limiter too) and the filter-bank equalizer at
// the engine's 128-sample blocks, in samples per CPU second. The baseline,
// measured first in the same run, is one sixth-order band-pass CFilter at
// the full rate; every other case reports "x_band", how many such filters
// cost as much as it does. The equalizer's peer "FullRate24Bands" runs the
// same 24 bands as CFilters without subsampling.

#include "dsp/filters/ButterWorth.h"
#include "dsp/effects/CAudioAutoGain.h"
#include "dsp/effects/CAudioDistortion.h"
#include "dsp/filters/CEqualizer.h"
#include "dsp/filters/CFilter.h"
#include "dsp/effects/CNoiseGate.h"
#include "dsp/effects/CPeakLimiter.h"
#include "dsp/filters/FilterBanks.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 128;

std::vector<float> Noise(size_t n, float amplitude = 0.5f) { return lwbench::Noise(n, 11, amplitude); }

using lwbench::ThreadCpuSeconds;

double g_baseline = 0; // samples per CPU second of one full-rate band

// Runs body once per block and reports samples per CPU second and the ratio
// to the baseline filter's cost.
template <typename Body>
void Measure(benchmark::State& state, Body&& body, bool isBaseline = false)
{
    int64_t samples = 0;
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
        samples += kBlock;
    }
    const double rate = static_cast<double>(samples) / (ThreadCpuSeconds() - t0);
    if (isBaseline)
        g_baseline = rate;
    else if (g_baseline > 0 && rate > 0)
        state.counters["x_band"] = g_baseline / rate;
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(samples);
}

lw::CFilter BandFilter(const float* bank, int l)
{
    const float* r = bank + 2 + 16 * l;
    double a[7], b[7];
    for (int k = 0; k < 7; ++k) {
        a[k] = r[2 + k];
        b[k] = r[9 + k];
    }
    lw::CFilter f;
    f.Set(lw::kFilterBand, 7, a, b);
    return f;
}

void BM_Baseline_OneSixthOrderBand(benchmark::State& state)
{
    lw::CFilter f = BandFilter(lw::CConst::FilterBank(), 22);
    const auto in = Noise(kBlock);
    std::vector<float> out(kBlock);
    Measure(state, [&] { f.Act(in.data(), out.data(), kBlock); benchmark::DoNotOptimize(out.data()); }, true);
}

void BM_NoiseGate(benchmark::State& state)
{
    lw::CNoiseGate g;
    g.Init();
    g.SetHysterese(0.143f);
    g.SetAuto();
    auto buf = Noise(kBlock);
    Measure(state, [&] { g.Act(buf.data(), buf.data(), kBlock); benchmark::DoNotOptimize(buf.data()); });
}

void BM_AutoGain(benchmark::State& state)
{
    lw::CAudioAutoGain g;
    g.Init();
    g.Set(31.6f);
    auto l = Noise(kBlock, 0.05f), r = Noise(kBlock, 0.05f);
    Measure(state, [&] {
        g.Act(l.data(), r.data(), l.data(), r.data(), kBlock, 1);
        benchmark::DoNotOptimize(l.data());
    });
}

void BM_Distortion(benchmark::State& state)
{
    lw::CAudioDistortion d;
    d.Init();
    d.SetStrength(0.7f);
    const auto in = Noise(kBlock);
    std::vector<float> out(kBlock);
    Measure(state, [&] { d.Act(in.data(), out.data(), kBlock); benchmark::DoNotOptimize(out.data()); });
}

// The output's peak limiter, stereo, on a quiet signal (the gain stays 1)
// and on a loud one (Arg 1: noise at +6 dBFS, the gain always moving).
void BM_PeakLimiter(benchmark::State& state)
{
    lw::CPeakLimiter limiter;
    limiter.Init(44100.0f);
    const float amplitude = state.range(0) ? 2.0f : 0.3f;
    const auto srcL = Noise(kBlock, amplitude), srcR = lwbench::Noise(kBlock, 12, amplitude);
    std::vector<float> l(kBlock), r(kBlock);
    Measure(state, [&] {
        l = srcL;
        r = srcR;
        limiter.Act(l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
    });
}

// The NATURAL voice's set-up: 24-band bank, unit gains, no shift or strobe.
// Arg: slew factor in percent (below 100 the input is dithered).
void BM_Equalizer_Process24(benchmark::State& state)
{
    auto eq = std::make_unique<lw::CEqualizer>();
    const float slew = static_cast<float>(state.range(0)) / 100.0f;
    const auto src = Noise(kBlock);
    std::vector<float> in(kBlock), out(kBlock), gains(24, 1.0f);
    Measure(state, [&] {
        in = src;
        eq->Act(in.data(), out.data(), kBlock, lw::CConst::FilterBank(), gains.data(), 0.0f, slew, 1, 0.001f);
        benchmark::DoNotOptimize(out.data());
    });
}

// The band meters of the repeat mode: analysis only, the extra-fast bank.
void BM_Equalizer_Analyse24(benchmark::State& state)
{
    auto eq = std::make_unique<lw::CEqualizer>();
    const auto src = Noise(kBlock);
    std::vector<float> in(kBlock);
    Measure(state, [&] {
        in = src;
        eq->Act(in.data(), nullptr, kBlock, lw::CConst::FilterBank_ExtraFast(), nullptr, 0.0f, 1.0f, 1, 0.001f);
        benchmark::DoNotOptimize(eq->m_R);
    });
}

// Peer: the same 24 bands at the full rate, without the pyramid.
void BM_Equalizer_Peer_FullRate24Bands(benchmark::State& state)
{
    const auto in = Noise(kBlock);
    std::vector<lw::CFilter> bands;
    const float* fast = lw::CConst::FilterBank();
    for (int l = 0; l < 24; ++l)
        bands.push_back(BandFilter(fast, 22)); // same cost for every band; stays stable at the full rate
    std::vector<float> out(kBlock), sum(kBlock);
    Measure(state, [&] {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (auto& f : bands) {
            f.Act(in.data(), out.data(), kBlock);
            for (int i = 0; i < kBlock; ++i)
                sum[i] += out[i];
        }
        benchmark::DoNotOptimize(sum.data());
    });
}

} // namespace

BENCHMARK(BM_Baseline_OneSixthOrderBand);
BENCHMARK(BM_NoiseGate);
BENCHMARK(BM_AutoGain);
BENCHMARK(BM_Distortion);
BENCHMARK(BM_PeakLimiter)->Arg(0)->Arg(1);
BENCHMARK(BM_Equalizer_Process24)->Arg(100)->Arg(10);
BENCHMARK(BM_Equalizer_Analyse24);
BENCHMARK(BM_Equalizer_Peer_FullRate24Bands);
