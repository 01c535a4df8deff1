// How late each vocoder band's envelope follows the voice: for each band, a
// steady tone at the band's centre that starts at once goes through the band
// analysis, and the band's envelope is timed to half its settled value (one
// band at a time: tones in neighbouring bands would beat in a wide band's
// envelope and blur its rise). Reports, in ms, the mean of the bands between 100 and
// 250 Hz ("low_ms"), of those between 2 and 4 kHz ("high_ms") and how far
// the low ones lag the high ones ("lag_ms"). ROBOT's bank (CBankVocoder) and
// the bank of BREATH and DESIGNER (CVocoder on its own widened bank).
// Timing, not CPU: one render per iteration, figures the same every run.

#include "dsp/filters/FilterBanks.h"
#include "dsp/voices/CBankVocoder.h"
#include "dsp/voices/CVocoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr double kFs = 44100;
constexpr int kBlock = 32; // envelopes read every 0.73 ms
constexpr size_t kOnset = 8192;
constexpr size_t kLength = kOnset + 22050;

// Silence, then from kOnset on a tone at f.
std::vector<float> Burst(double f)
{
    std::vector<float> x(kLength, 0.0f);
    for (size_t i = kOnset; i < kLength; ++i)
        x[i] = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * f * static_cast<double>(i - kOnset) / kFs));
    return x;
}

// envelopes[b][k]: band b after block k from the onset. The time (ms after the onset) at
// which each band first reaches half its mean over the last 150 ms.
std::vector<double> HalfRise(const std::vector<std::vector<float>>& envelopes)
{
    std::vector<double> ms;
    for (const auto& e : envelopes) {
        const size_t tail = static_cast<size_t>(0.15 * kFs / kBlock);
        double settled = 0;
        for (size_t k = e.size() - tail; k < e.size(); ++k)
            settled += e[k];
        settled /= static_cast<double>(tail);
        double at = -1;
        for (size_t k = 0; k < e.size(); ++k)
            if (e[k] >= 0.5 * settled) {
                at = 1000.0 * static_cast<double>((k + 1) * kBlock) / kFs;
                break;
            }
        ms.push_back(at);
    }
    return ms;
}

void Report(benchmark::State& state, const std::vector<double>& centres, const std::vector<double>& ms)
{
    double low = 0, high = 0;
    int nLow = 0, nHigh = 0;
    for (size_t b = 0; b < centres.size(); ++b) {
        if (centres[b] >= 100 && centres[b] <= 250)
            low += ms[b], ++nLow;
        if (centres[b] >= 2000 && centres[b] <= 4000)
            high += ms[b], ++nHigh;
    }
    low /= std::max(nLow, 1);
    high /= std::max(nHigh, 1);
    state.counters["low_ms"] = low;
    state.counters["high_ms"] = high;
    state.counters["lag_ms"] = low - high;
}

void BM_BandLag_Robot(benchmark::State& state)
{
    std::vector<double> centres, ms;
    for (auto _ : state) {
        auto v = std::make_unique<lw::CBankVocoder>();
        v->Init(24, 4.0f);
        centres.clear();
        for (int b = 0; b < v->m_nf; ++b)
            centres.push_back(v->m_f[b] * kFs / 4);
        std::vector<std::vector<float>> env(centres.size());
        std::vector<float> out(kBlock);
        for (size_t b = 0; b < centres.size(); ++b) {
            v->Init(24, 4.0f);
            const auto x = Burst(centres[b]);
            for (size_t w = 0; w + kBlock <= kLength; w += kBlock) {
                v->Act(x.data() + w, out.data(), kBlock, true, 0.001f);
                if (w >= kOnset)
                    env[b].push_back(v->m_r[b]);
            }
        }
        ms = HalfRise(env);
    }
    Report(state, centres, ms);
}

void BM_BandLag_BreathDesigner(benchmark::State& state)
{
    const float* bank = lw::CConst::FilterBank_Vocoder();
    std::vector<double> centres, ms;
    for (int l = 1; l < lw::CConst::kFilterBankBands - 1; ++l)
        centres.push_back(std::sqrt(lw::CConst::FilterBankEdge(l - 1) * lw::CConst::FilterBankEdge(l)));
    const std::vector<float> carrier(kLength, 0.0f);
    for (auto _ : state) {
        std::vector<std::vector<float>> env(centres.size());
        for (size_t b = 0; b < centres.size(); ++b) {
            auto v = std::make_unique<lw::CVocoder>();
            const auto x = Burst(centres[b]);
            for (size_t w = 0; w + kBlock <= kLength; w += kBlock) {
                v->Act(x.data() + w, carrier.data() + w, nullptr, kBlock, bank, nullptr, 0.0f, 1.0f, 1, false, 0.024f,
                    1.0f, 0.0f, false);
                if (w >= kOnset)
                    env[b].push_back(v->m_RS[b + 1]);
            }
        }
        ms = HalfRise(env);
    }
    Report(state, centres, ms);
}

} // namespace

BENCHMARK(BM_BandLag_Robot)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandLag_BreathDesigner)->Iterations(1)->Unit(benchmark::kMillisecond);
