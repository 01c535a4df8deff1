// Exporting a tape as AAC, as the tape recorder does: a one-minute 16-bit
// stereo 44.1 kHz WAV tape of a sung phrase (the second channel a delayed,
// breathier copy, as the chorus and reverb leave it) converted to .m4a at
// 128 kbit/s through ConvertAudioFile. "x_realtime" is seconds of audio
// exported per second of wall-clock time; the export has to run at more than
// 50 times real time.

#include "media/ConvertAudioFile.h"
#include "sys/codec/AudioStream.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;

struct Tape {
    std::filesystem::path dir;
    std::string wav, m4a;

    Tape()
    {
        dir = std::filesystem::temp_directory_path() / ("lw-bench-aac-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        wav = (dir / "tape.wav").string();
        m4a = (dir / "tape.m4a").string();
        // A phrase of one-second notes, each faded in and out over 20 ms.
        const double notes[] = {220.0, 246.9, 261.6, 293.7, 329.6, 293.7, 261.6, 196.0};
        const size_t second = kRate, fade = kRate / 50;
        const std::vector<float> breath = lwbench::Noise(second, 3, 0.02f);
        const size_t delay = kRate * 11 / 1000;
        std::vector<float> frames(2 * second * kSeconds);
        for (int s = 0; s < kSeconds; ++s) {
            const std::vector<float> note = lwbench::SungTone(notes[s % 8], second);
            for (size_t i = 0; i < second; ++i) {
                const double gain = std::min(1.0, static_cast<double>(std::min(i, second - 1 - i)) / fade);
                const size_t at = static_cast<size_t>(s) * second + i;
                frames[2 * at] = static_cast<float>(gain * note[i]);
                const float late = i >= delay ? note[i - delay] : 0.0f;
                frames[2 * at + 1] = static_cast<float>(gain * (0.6 * note[i] + 0.4 * late) + breath[i]);
            }
        }
        lw::CAudioFileWriter writer;
        std::string error;
        const auto count = static_cast<long>(frames.size() / 2);
        if (!writer.Open(wav, kRate, 2, lw::SampleFormat::Pcm16, error) || !writer.Write(frames.data(), count) || !writer.Close(error))
            wav.clear();
    }
    ~Tape() { std::filesystem::remove_all(dir); }
};

void BM_AacExport(benchmark::State& state)
{
    static const Tape tape;
    if (tape.wav.empty()) {
        state.SkipWithError("cannot write the tape");
        return;
    }
    for (auto _ : state) {
        std::string error;
        if (!lw::ConvertAudioFile(tape.wav, tape.m4a, 128000, {}, 0, 0, 0, 0, 0, 0, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(kSeconds * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["kbit_per_s"] = static_cast<double>(std::filesystem::file_size(tape.m4a)) * 8 / 1000 / kSeconds;
}

} // namespace

BENCHMARK(BM_AacExport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
