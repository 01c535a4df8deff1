// Process() per voice mode at 1, 8 and 24 voices, with the effects at their
// defaults; reports real-time factor per core and the engine's size.

#include "BenchSignals.h"
#include "plugin/CUnitController.h"
#include "sys/foundation/CMainQueue.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Picked by the first benchmark argument, 0 to 4; each string becomes the voice mode through
// FourCC.
constexpr const char* kVoices[] = {"natu", "brea", "robo", "desi", "test"};

// Clears every key and register, then latches the register at index 24 and the given number of
// keys a whole tone apart from 48: voices = 8 latches keys 48, 50, ... 62.
void Latch(lw::CSettings& s, int voices)
{
    s.Key.fill(false);
    s.Register.fill(false);
    if (voices == 24) { // three keys in eight registers
        for (int k : {48, 52, 55})
            s.Key[static_cast<size_t>(k)] = true;
        for (int r : {-24, -12, -5, 0, 7, 12, 19, 24})
            s.Register[static_cast<size_t>(r + 24)] = true;
        return;
    }
    s.Register[24] = true;
    for (int k = 0; k < voices; ++k)
        s.Key[static_cast<size_t>(48 + 2 * k)] = true;
}

void BM_Voice(benchmark::State& state)
{
    const char* voice = kVoices[state.range(0)];
    const int voices = static_cast<int>(state.range(1));
    auto unit = std::make_unique<lw::CUnitController>();
    lw::CMainQueue::Get().AttachToCurrentThread();
    unit->Act("Init View");
    unit->Settings.Voice_Mode = lw::FourCC(voice);
    unit->Settings.Pitch_Tracking = true;
    Latch(unit->Settings, voices);
    unit->SetHostSampleRate(44100);
    unit->Act("Audio Specs");
    unit->SetReady();

    const int block = 256;
    // Static, so the 44032-sample tone is made once for all 15 runs; that is 172 blocks of 256.
    static const std::vector<float> sung = lwbench::SungTone(180.0, 44032);
    lw::CEngine& e = unit->Engine;
    e.m_nAudio = block;
    e.m_nEvents = 0;
    size_t pos = 0;
    uint64_t t = 0;
    for (auto _ : state) {
        std::copy(sung.begin() + static_cast<long>(pos), sung.begin() + static_cast<long>(pos + block), e.m_pAudioIn[0]);
        // Wraps modulo 43776 (the size minus a block), so pos runs 0, 256, ... 43520 and every
        // copy stays inside the tone.
        pos = (pos + block) % (sung.size() - block);
        e.m_t = t;
        t += block;
        e.Process();
        benchmark::DoNotOptimize(e.m_pAudioOut[0][0]);
    }
    state.SetLabel(std::string(voice) + " x" + std::to_string(voices));
    // kIsRate divides the audio seconds rendered by the elapsed time, so 10 means ten times faster
    // than real time.
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * block / 44100.0, benchmark::Counter::kIsRate);
    // sizeof counts only the CEngine object itself, not memory it allocates.
    state.counters["engine_MB"] = static_cast<double>(sizeof(lw::CEngine)) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_Voice)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 8, 24}})->MinTime(0.2);
