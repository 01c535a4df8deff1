// BREATH's and DESIGNER's vocoder (CVocoder on its own bank) with a fixed
// carrier: the voice-like test phrase, three times over, imposed on a 110 Hz
// buzz and on white noise. Measures the CPU per audio second of each render.
// With LW_VOCODER_DIR set it also writes, as raw 32-bit floats at 44.1 kHz,
// voice.f32, carrier-<name>.f32 and ours-<name>.f32 there: compare_vocoder_bands.py
// puts the same voice and carriers through Calf's vocoder and correlates every
// band's envelope with the voice's.

#include "BenchSignals.h"
#include "dsp/filters/FilterBanks.h"
#include "dsp/voices/CVocoder.h"
#include "support/VoicedPhrase.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kFs = 44100;
constexpr int kBlock = 128;

std::vector<float> Voice()
{
    const auto phrase = lwtest::VoicedPhrase(kFs, -18);
    std::vector<float> v;
    for (int k = 0; k < 3; ++k)
        v.insert(v.end(), phrase.begin(), phrase.end());
    return v;
}

// 39 harmonics of 110 Hz falling as 1/k, as the peer comparison's carrier.
std::vector<float> Buzz(size_t n)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        double s = 0;
        for (int k = 1; k < 40; ++k)
            s += std::sin(2 * std::numbers::pi * k * 110.0 * static_cast<double>(i) / kFs) / k;
        x[i] = static_cast<float>(0.2 * s);
    }
    return x;
}

void Write(const std::string& path, const std::vector<float>& x)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(x.data(), sizeof(float), x.size(), f);
        std::fclose(f);
    }
}

// The engine's call for BREATH and DESIGNER: no band gains, floor 24 x 0.001.
std::vector<float> Vocode(const std::vector<float>& voice, const std::vector<float>& carrier)
{
    auto vc = std::make_unique<lw::CVocoder>();
    std::vector<float> out(voice.size(), 0.0f);
    for (size_t w = 0; w + kBlock <= voice.size(); w += kBlock)
        vc->Act(voice.data() + w, carrier.data() + w, out.data() + w, kBlock, lw::CConst::FilterBank_Vocoder(),
                nullptr, 0, 1, 1, false, 0.024f, 1, 0, false);
    return out;
}

void BM_VocoderBands(benchmark::State& state)
{
    const auto voice = Voice();
    const std::vector<std::pair<std::string, std::vector<float>>> carriers = {
        {"buzz", Buzz(voice.size())}, {"noise", lwbench::Noise(voice.size(), 7, 0.3f)}};
    std::vector<std::vector<float>> outs(carriers.size());
    double cpu = 0;
    for (auto _ : state) {
        const double t0 = lwbench::ThreadCpuSeconds();
        for (size_t c = 0; c < carriers.size(); ++c)
            outs[c] = Vocode(voice, carriers[c].second);
        cpu += lwbench::ThreadCpuSeconds() - t0;
    }
    const double audio = static_cast<double>(voice.size() * carriers.size()) / kFs *
                         static_cast<double>(state.iterations());
    state.counters["cpu_s_per_audio_s"] = cpu / audio;
    const char* dir = std::getenv("LW_VOCODER_DIR");
    if (dir && *dir) {
        Write(std::string(dir) + "/voice.f32", voice);
        for (size_t c = 0; c < carriers.size(); ++c) {
            Write(std::string(dir) + "/carrier-" + carriers[c].first + ".f32", carriers[c].second);
            Write(std::string(dir) + "/ours-" + carriers[c].first + ".f32", outs[c]);
        }
    }
}

} // namespace

BENCHMARK(BM_VocoderBands)->Iterations(1)->Unit(benchmark::kMillisecond);
