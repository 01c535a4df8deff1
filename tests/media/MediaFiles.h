#pragma once
// Sound files for the media tests: tones written in every type we write
// (M4A by our own AAC encoder), read back whole through CReadAudioFile, their
// pitch measured, and the command-line tools that check files from outside.

#include "sys/codec/AudioStream.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lwtest {

// A path in a folder of this test process's own, removed when it ends.
std::string MediaPath(const std::string& name);

// Interleaved frames of a sine at amplitude in every channel.
std::vector<float> ToneFrames(double freq, int rate, int channels, double seconds, float amplitude = 0.5f);

// How a table case writes its file.
struct FileKind {
    const char* name;
    const char* extension;
    bool m4a; // through our AAC encoder; otherwise type and format below
    lw::AudioFileType type;
    lw::SampleFormat format;
};

bool WriteFrames(const std::string& path, const FileKind& kind, int rate, int channels, const std::vector<float>& interleaved,
    std::string& error);

struct ReadBack {
    long long length = 0; // what Open returned
    double fileRate = 0;
    int fileChannels = 0;
    std::vector<float> frames; // interleaved, as delivered
    std::string error;
};
ReadBack ReadAll(const std::string& path, float rate, unsigned channels);

// Frequency of a clean tone by its rising zero crossings (interpolated),
// leaving out the first and last tenth where codecs ramp.
double ToneFrequency(const float* x, size_t n, double rate);
double Cents(double f, double reference);

std::vector<uint8_t> FileBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// True when the program is on the PATH.
bool HaveTool(const char* name);
// Runs a shell command; its standard output, and its exit status in status.
std::string RunTool(const std::string& command, int& status);

} // namespace lwtest
