// Resampler and filter throughput. The converter is measured beside
// libsamplerate's two fastest sinc converters in the same run; each
// libsamplerate case also reports "ours_x", our converter's frames per CPU
// second divided by its own, when our case for the same rates ran first.

#include "dsp/filters/ButterWorth.h"
#include "dsp/filters/CFilter.h"
#include "dsp/filters/CSampleRateConverter.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <ctime>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int kBlock = 512; // input frames per call, a typical host block

// The same noise in every case, from lwbench::Noise with fixed arguments.
std::vector<float> Noise(size_t n) { return lwbench::Noise(n, 11, 0.5f); }

using lwbench::ThreadCpuSeconds;

// Our converter's frames per CPU second by (fin, fout), for the ratio counter.
std::map<std::pair<int, int>, double>& OurRates()
{
    // Written by BM_Converter and read by BM_LibSamplerate within the same process; a later run
    // for the same rates overwrites the earlier value.
    static std::map<std::pair<int, int>, double> rates;
    return rates;
}

// Mono, 512 input frames per call into a buffer of 1024, room for the most 44100 to 48000 makes,
// about 557 frames; count receives what was written.
void BM_Converter(benchmark::State& state)
{
    const int fin = static_cast<int>(state.range(0)), fout = static_cast<int>(state.range(1));
    lw::CSampleRateConverter c;
    c.Init(fin, fout);
    const auto in = Noise(kBlock);
    std::vector<float> out(2 * kBlock);
    int64_t frames = 0;
    // Thread CPU time around the whole loop gives the rate used for the ratio, apart from the
    // library's own timing.
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) {
        int count = 0;
        c.Act(in.data(), 1, kBlock, out.data(), 1, count);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        frames += kBlock;
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(frames);
    // The last (reported) run's rate, kept for the libsamplerate cases.
    OurRates()[{fin, fout}] = static_cast<double>(frames) / (ThreadCpuSeconds() - t0);
}

// range(2) selects the libsamplerate converter type; the state streams across calls because
// end_of_input stays 0.
void BM_LibSamplerate(benchmark::State& state)
{
    const int fin = static_cast<int>(state.range(0)), fout = static_cast<int>(state.range(1));
    const int type = static_cast<int>(state.range(2));
    int err = 0;
    SRC_STATE* src = src_new(type, 1, &err);
    if (!src) {
        state.SkipWithError(src_strerror(err));
        return;
    }
    const auto in = Noise(kBlock);
    std::vector<float> out(2 * kBlock);
    SRC_DATA d{};
    // 44100 / 48000 gives a ratio of 0.91875; 48000 / 44100 gives about 1.088.
    d.src_ratio = static_cast<double>(fout) / fin;
    d.end_of_input = 0;
    int64_t frames = 0;
    const double t0 = ThreadCpuSeconds();
    // The buffer fields are set again on each pass, and frames adds what src_process reports it
    // consumed, not kBlock.
    for (auto _ : state) {
        d.data_in = in.data();
        d.input_frames = kBlock;
        d.data_out = out.data();
        d.output_frames = static_cast<long>(out.size());
        src_process(src, &d);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        frames += d.input_frames_used;
    }
    const double rate = static_cast<double>(frames) / (ThreadCpuSeconds() - t0);
    src_delete(src);
    // ours_x appears only when our case for the same rates ran earlier; e.g. 20 M frames per
    // second against 5 M gives 4.
    if (const auto it = OurRates().find({fin, fout}); it != OurRates().end() && rate > 0)
        state.counters["ours_x"] = it->second / rate;
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(frames);
    state.SetLabel(type == SRC_SINC_FASTEST ? "SRC_SINC_FASTEST" : "SRC_SINC_MEDIUM_QUALITY");
}

void BM_CFilterSixthOrderBand(benchmark::State& state)
{
    double a[lw::kMaxDesignRoots], b[lw::kMaxDesignRoots];
    int count = 0;
    // The band design with arguments 3, 0.1 and 0.12; count comes back from the design and goes to
    // Set with the coefficient arrays.
    lw::ButterWorth(count, a, b, lw::kFilterBand, 3, 0.1, 0.12);
    lw::CFilter f;
    f.Set(lw::kFilterBand, count, a, b);
    const auto in = Noise(128);
    std::vector<float> out(128);
    int64_t samples = 0;
    for (auto _ : state) {
        f.Act(in.data(), out.data(), 128);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        samples += 128;
    }
    state.counters["samples_per_s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(samples);
}

} // namespace

// Registered before the libsamplerate cases, so its rates are in OurRates when those run.
BENCHMARK(BM_Converter)->Args({48000, 44100})->Args({44100, 48000});
BENCHMARK(BM_LibSamplerate)
    ->Args({48000, 44100, SRC_SINC_FASTEST})
    ->Args({48000, 44100, SRC_SINC_MEDIUM_QUALITY})
    ->Args({44100, 48000, SRC_SINC_FASTEST})
    ->Args({44100, 48000, SRC_SINC_MEDIUM_QUALITY});
BENCHMARK(BM_CFilterSixthOrderBand);
