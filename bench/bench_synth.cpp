// Carrier synthesizers at the engine's 128-sample sub-blocks and 1, 8 and 24
// voices: the noise-loop player (BREATH) and the designer synthesizer
// (DESIGNER) with the default setting and with a heavy one (product and sum
// of all three parts, clipped voiced noise). The peer measured in the same
// run is a plain bank of std::sin oscillators with the same voice count;
// "sine_bank_x" is a case's samples per CPU second over the bank's, and
// "realtime_x" its samples per CPU second over 44100.

#include "dsp/voices/CDesignerSynth.h"
#include "dsp/voices/CSynth.h"
#include "engine/CSettings.h"
#include "engine/DesignerParams.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int kBlock = 128;
constexpr double kFs = 44100;
// CDesignerSynth takes pitches as cycles per sample, so each voice passes this value times
// 2^(s/12); s = 7 gives about 0.004444.
constexpr double kC3 = 0.0029659865; // 130.8 Hz in cycles per engine sample

using lwbench::ThreadCpuSeconds;

// Voice pitches of a spread chord: semitones 0, 7, 12, 16, ... wrapped into
// three octaves.
std::vector<float> Semitones(int voices)
{
    // Voice i gets (7i mod 36) − 12 semitones, so voices 0 to 3 get −12, −5, 2 and 9. Values stay
    // within −12..23, and because 7 and 36 share no factor the first 36 voices are all distinct.
    std::vector<float> s;
    for (int i = 0; i < voices; ++i)
        s.push_back(static_cast<float>((i * 7) % 36 - 12));
    return s;
}

// Rates keyed by voice count, written only by BM_SineBank and read by Report. A case therefore
// gets sine_bank_x only if the bank for its voice count ran earlier in this process.
std::map<int, double>& SineBankRate()
{
    static std::map<int, double> rates;
    return rates;
}

// The rate comes from the thread CPU seconds passed in. samples_per_s is instead divided by the
// library's own measured time, so the two can differ. Passing −1 matches no key, which keeps the
// bank from comparing itself with itself.
void Report(benchmark::State& state, int64_t samples, double seconds, int voices)
{
    const double rate = static_cast<double>(samples) / seconds;
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.counters["realtime_x"] = rate / kFs;
    const auto it = SineBankRate().find(voices);
    if (it != SineBankRate().end() && it->second > 0)
        state.counters["sine_bank_x"] = rate / it->second;
    state.SetItemsProcessed(samples);
}

void BM_SineBank(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    std::vector<double> step, phase(static_cast<size_t>(voices), 0.0);
    for (float s : Semitones(voices))
        step.push_back(2 * std::numbers::pi * kC3 * std::exp2(s / 12.0));
    float out[kBlock];
    int64_t samples = 0;
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        for (int j = 0; j < kBlock; ++j)
            out[j] = 0;
        for (int v = 0; v < voices; ++v) {
            double p = phase[static_cast<size_t>(v)];
            const double d = step[static_cast<size_t>(v)];
            for (int j = 0; j < kBlock; ++j) {
                out[j] += static_cast<float>(std::sin(p));
                p += d;
            }
            // Wrapping the phase after each block keeps the std::sin argument small, so its
            // precision does not drift over a long run.
            phase[static_cast<size_t>(v)] = std::fmod(p, 2 * std::numbers::pi);
        }
        benchmark::DoNotOptimize(out);
        samples += kBlock;
    }
    const double seconds = ThreadCpuSeconds() - t0;
    // Stored before Report, so the later synth cases at the same voice count can divide by it.
    SineBankRate()[voices] = static_cast<double>(samples) / seconds;
    Report(state, samples, seconds, -1);
}

// A voiced-noise loop: 100 periods of 130.8 Hz with 40 harmonics.
const std::vector<float>& Loop()
{
    // Built once on first use. The period is 33716 / 100 = 337.16 samples, which is 44100 / 337.16
    // ≈ 130.8 Hz. Harmonic k runs 100k whole cycles over the buffer, so the loop wraps without a
    // jump. Amplitude falls as 0.2/k, and k also serves as the phase offset.
    static const std::vector<float> x = [] {
        const int n = 33716;
        std::vector<float> v(n);
        for (int k = 1; k <= 40; ++k)
            for (int i = 0; i < n; ++i)
                v[static_cast<size_t>(i)] += static_cast<float>(0.2 / k * std::sin(2 * std::numbers::pi * 100 * k * i / n + k));
        return v;
    }();
    return x;
}

void BM_CSynth(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    auto synth = std::make_unique<lw::CSynth>();
    synth->Init(Loop().data(), static_cast<int>(Loop().size()), false);
    std::vector<float> ratios;
    for (float s : Semitones(voices))
        ratios.push_back(static_cast<float>(std::exp2(s / 12.0)));
    float out[kBlock];
    int64_t samples = 0;
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        synth->Act(out, kBlock, ratios.data(), voices);
        benchmark::DoNotOptimize(out);
        samples += kBlock;
    }
    Report(state, samples, ThreadCpuSeconds() - t0, voices);
}

void RunDesigner(benchmark::State& state, const lw::CDesignerParams& params)
{
    const int voices = static_cast<int>(state.range(0));
    // One player is shared by every designer case. The Length() check initializes it only on the
    // first run.
    static lw::CSynth player;
    if (player.Length() == 0)
        player.Init(Loop().data(), static_cast<int>(Loop().size()), false);
    auto synth = std::make_unique<lw::CDesignerSynth>();
    // The synth keeps only a pointer; the static player outlives every synth made here.
    synth->m_VoicedNoisePlayer = &player;
    std::vector<float> freqs;
    for (float s : Semitones(voices))
        freqs.push_back(static_cast<float>(kC3 * std::exp2(s / 12.0)));
    float out[kBlock];
    // This first call stays outside the timed loop, so its setup cost is not counted.
    synth->Act(out, kBlock, voices, freqs.data(), params, false); // builds the tables
    int64_t samples = 0;
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        synth->Act(out, kBlock, voices, freqs.data(), params, false);
        benchmark::DoNotOptimize(out);
        samples += kBlock;
    }
    Report(state, samples, ThreadCpuSeconds() - t0, voices);
}

void BM_CDesignerSynth_Default(benchmark::State& state)
{
    lw::CSettings s;
    lw::CDesignerParams p;
    lw::SettingsToDesignerParams(s, p);
    RunDesigner(state, p);
}

void BM_CDesignerSynth_Heavy(benchmark::State& state)
{
    lw::CSettings s;
    s.Designer_Sine_Amplitude = 1;
    s.Designer_Square_Amplitude = 1;
    s.Designer_Mix = 0.25f; // product and sum
    s.Designer_Noise_Type = lw::FourCC("VC");
    s.Designer_Noise_ClipFlat = 0.8f;
    lw::CDesignerParams p;
    lw::SettingsToDesignerParams(s, p);
    RunDesigner(state, p);
}

// A parameter change in every call: table rebuild plus cross-fade.
void BM_CDesignerSynth_Changing(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    lw::CSettings s;
    lw::CDesignerParams p;
    lw::SettingsToDesignerParams(s, p);
    auto synth = std::make_unique<lw::CDesignerSynth>();
    std::vector<float> freqs;
    for (float st : Semitones(voices))
        freqs.push_back(static_cast<float>(kC3 * std::exp2(st / 12.0)));
    float out[kBlock];
    int64_t samples = 0;
    int call = 0;
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        // Alternating the skew between 0.5 and 1.0 means every Act sees a changed parameter set.
        p.m_trisaw_skew = (call++ % 2) ? 1.0f : 0.5f;
        synth->Act(out, kBlock, voices, freqs.data(), p, false);
        benchmark::DoNotOptimize(out);
        samples += kBlock;
    }
    Report(state, samples, ThreadCpuSeconds() - t0, voices);
}

} // namespace

// Registered first, so its rates are already in the map when the other cases at the same voice
// counts report.
BENCHMARK(BM_SineBank)->Arg(1)->Arg(8)->Arg(24);
BENCHMARK(BM_CSynth)->Arg(1)->Arg(8)->Arg(24);
BENCHMARK(BM_CDesignerSynth_Default)->Arg(1)->Arg(8)->Arg(24);
BENCHMARK(BM_CDesignerSynth_Heavy)->Arg(1)->Arg(8)->Arg(24);
BENCHMARK(BM_CDesignerSynth_Changing)->Arg(1)->Arg(8)->Arg(24);
