// Process() of the whole engine chain, frames per second of CPU time.

#include "plugin/CUnitController.h"
#include "sys/foundation/CMainQueue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// Block size comes from the benchmark argument; the same block of input is processed on every
// iteration.
void RunChain(benchmark::State& state, float hostRate, bool allEffects = false)
{
    auto unit = std::make_unique<lw::CUnitController>();
    // The main queue is attached to this thread before the controller's first Act.
    lw::CMainQueue::Get().AttachToCurrentThread();
    unit->Act("Init View");
    if (allEffects) {
        lw::CSettings& s = unit->Settings;
        s.Auto_Clip = 0.5f;
        s.Auto_Gain = 0.5f;
        s.Chorus_NewMix = 0.75f;
        s.Delay_Mix = 0.8f;
        s.Reverb_Mix = 0.8f;
        s.AutoNoiseGate = true;
    }
    // The host rate is set before "Audio Specs", and SetReady comes only after both.
    unit->SetHostSampleRate(hostRate);
    unit->Act("Audio Specs");
    unit->SetReady();
    const int block = static_cast<int>(state.range(0));
    lw::CEngine& e = unit->Engine;
    for (int i = 0; i < block; ++i)
        e.m_pAudioIn[0][i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    e.m_nAudio = block;
    e.m_nEvents = 0;
    uint64_t t = 0;
    for (auto _ : state) {
        // Time advances by one block per call, e.g. 0, 256, 512 for 256-frame blocks.
        e.m_t = t;
        t += static_cast<uint64_t>(block);
        e.Process();
        benchmark::DoNotOptimize(e.m_pAudioOut[0][0]);
    }
    state.counters["frames_per_cpu_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * block, benchmark::Counter::kIsRate);
    // Dividing frames by the host rate gives seconds of audio; 256 frames at 44.1 kHz are about
    // 5.8 ms.
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * block / hostRate, benchmark::Counter::kIsRate);
    // Only the engine object's own size, not memory it points to.
    state.counters["engine_bytes"] = static_cast<double>(sizeof(lw::CEngine));
}

void BM_Process_44100(benchmark::State& state) { RunChain(state, 44100.0f); }
void BM_Process_48000(benchmark::State& state) { RunChain(state, 48000.0f); }
// Gate, distortion, pan-chorus, delay, reverb and auto gain all working.
void BM_Process_AllEffects(benchmark::State& state) { RunChain(state, 44100.0f, true); }

} // namespace

// Arguments are block sizes in frames.
BENCHMARK(BM_Process_44100)->Arg(64)->Arg(256)->Arg(4096);
BENCHMARK(BM_Process_48000)->Arg(256);
BENCHMARK(BM_Process_AllEffects)->Arg(256);
