// Throughput of the two vocoders at the engine's 128-sample blocks, in
// samples per CPU second, at 1, 8 and 24 voices. The baseline, measured
// first in the same run, is the NATURAL voice's equalizer on the same
// 24-band bank; every other case reports "x_eq", how many equalizers cost
// as much as it does, and "x_realtime", how many times faster than the
// engine rate of 44100 Hz it runs.
//
// CBankVocoder: the voices differ in the carrier rows it sums; "Commit" is
// one real run per block, "TrialAndCommit" the engine's pattern with the
// 80-sample trial run ahead of every block. CVocoder: the carrier is made
// elsewhere (here a sum of saws, one per voice, computed beforehand), so its
// cost should not depend on the voice count.

#include "dsp/voices/CBank.h"
#include "dsp/voices/CBankVocoder.h"
#include "dsp/filters/CEqualizer.h"
#include "dsp/voices/CVocoder.h"
#include "dsp/filters/FilterBanks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 128;
constexpr int kLength = 64 * kBlock; // input loop: whole blocks
constexpr double kFs = 44100;

std::vector<float> Voice()
{
    // A buzz at 130.8 Hz with a little breath.
    std::mt19937 gen(12);
    std::uniform_real_distribution<float> d(-0.01f, 0.01f);
    std::vector<float> x(kLength);
    for (int i = 0; i < kLength; ++i) {
        double s = 0;
        for (int h = 1; h * 130.8 < 4000; ++h)
            s += 0.02 * std::sin(2 * std::numbers::pi * h * 130.8 * i / kFs);
        x[static_cast<size_t>(i)] = static_cast<float>(s) + d(gen);
    }
    return x;
}

// k saws a semitone apart from 130.8 Hz.
std::vector<float> Carrier(int k)
{
    std::vector<float> x(kLength, 0.0f);
    for (int v = 0; v < k; ++v) {
        const double f = 130.8 * std::pow(2.0, v / 12.0) / kFs;
        for (int i = 0; i < kLength; ++i) {
            const double ph = f * i;
            x[static_cast<size_t>(i)] += static_cast<float>(0.2 * (ph - std::floor(ph) - 0.5));
        }
    }
    return x;
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double g_baseline = 0;

template <typename Body>
void Measure(benchmark::State& state, Body&& body, bool isBaseline = false)
{
    int64_t samples = 0;
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        body(static_cast<int>(samples % kLength));
        benchmark::ClobberMemory();
        samples += kBlock;
    }
    const double rate = static_cast<double>(samples) / (ThreadCpuSeconds() - t0);
    if (isBaseline)
        g_baseline = rate;
    else if (g_baseline > 0 && rate > 0)
        state.counters["x_eq"] = g_baseline / rate;
    state.counters["x_realtime"] = rate / kFs;
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(samples);
}

void BM_Baseline_Equalizer24(benchmark::State& state)
{
    auto eq = std::make_unique<lw::CEqualizer>();
    const auto voice = Voice();
    std::vector<float> in(kBlock), out(kBlock), gains(24, 1.0f);
    Measure(
        state,
        [&](int at) {
            std::copy(voice.begin() + at, voice.begin() + at + kBlock, in.begin());
            eq->Act(in.data(), out.data(), kBlock, lw::CConst::FilterBank(), gains.data(), 0.0f, 1.0f, 1, 0.001f);
            benchmark::DoNotOptimize(out.data());
        },
        true);
}

void BankVocoder(benchmark::State& state, bool trial)
{
    const int k = static_cast<int>(state.range(0));
    // One bank per voice, 24 rows of 2205 samples; noise rows cost as much as
    // real ones.
    static std::vector<std::unique_ptr<lw::CBank>> banks;
    if (banks.empty()) {
        std::mt19937 gen(13);
        std::uniform_int_distribution<int> d(-8000, 8000);
        std::vector<int16_t> rows(24 * 2205);
        for (int b = 0; b < 24; ++b) {
            for (auto& s : rows)
                s = static_cast<int16_t>(d(gen));
            banks.push_back(std::make_unique<lw::CBank>());
            banks.back()->Init(rows.data(), 24, 2205);
        }
    }
    auto v = std::make_unique<lw::CBankVocoder>();
    v->Init(24, 4);
    v->m_nKeys = k;
    for (int i = 0; i < k; ++i)
        v->m_bank[i] = banks[static_cast<size_t>(i)].get();
    const auto voice = Voice();
    std::vector<float> out(kBlock), tr(80);
    Measure(state, [&](int at) {
        if (trial)
            v->Act(voice.data() + at, tr.data(), 80, false, 0.001f);
        v->Act(voice.data() + at, out.data(), kBlock, true, 0.001f);
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_BankVocoder_Commit(benchmark::State& state) { BankVocoder(state, false); }
void BM_BankVocoder_TrialAndCommit(benchmark::State& state) { BankVocoder(state, true); }

void BM_Vocoder(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    auto vc = std::make_unique<lw::CVocoder>();
    const auto voice = Voice();
    const auto carrier = Carrier(k);
    std::vector<float> out(kBlock), gains(24, 1.0f);
    Measure(state, [&](int at) {
        vc->Act(voice.data() + at, carrier.data() + at, out.data(), kBlock, lw::CConst::FilterBank(), gains.data(),
                0.0f, 1.0f, 1, false, 0.024f, 1.0f, 0.0f, false);
        benchmark::DoNotOptimize(out.data());
    });
}

} // namespace

BENCHMARK(BM_Baseline_Equalizer24);
BENCHMARK(BM_BankVocoder_Commit)->Arg(1)->Arg(8)->Arg(24);
BENCHMARK(BM_BankVocoder_TrialAndCommit)->Arg(1)->Arg(8)->Arg(24);
BENCHMARK(BM_Vocoder)->Arg(1)->Arg(8)->Arg(24);
