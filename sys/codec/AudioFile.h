#pragma once
// Whole-file audio reading and writing for offline tools (any thread but the
// render thread: these allocate and do I/O).

#include <cstddef>
#include <string>
#include <vector>

namespace lw {

struct CAudioData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved frames
    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

enum class SampleFormat { Float32, Pcm16, Pcm24 };

// Reads any file libsndfile understands. On failure returns false and a
// one-line reason in error.
bool ReadAudioFile(const std::string& path, CAudioData& out, std::string& error);

// Writes a WAV file of the given interleaved frames. On failure returns false
// and a one-line reason in error; a partly written file may remain.
bool WriteWavFile(const std::string& path, const CAudioData& data, SampleFormat format, std::string& error);

} // namespace lw
