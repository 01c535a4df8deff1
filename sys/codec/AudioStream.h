#pragma once
// Streaming audio files and rate conversion for offline tools, so that long
// renders keep only a few blocks in memory. Not for the render thread.

#include "sys/codec/AudioFile.h"

#include <memory>
#include <string>
#include <vector>

namespace lw {

class CAudioFileReader {
public:
    CAudioFileReader();
    ~CAudioFileReader();
    // Opens any file libsndfile reads; on failure a one-line reason in error.
    bool Open(const std::string& path, std::string& error);
    int SampleRate() const { return m_rate; }
    int Channels() const { return m_channels; }
    long long Frames() const { return m_frames; }
    // The file announces more audio than it holds (a copy or a recording cut
    // short); what it holds is read.
    bool CutShort() const { return m_cutShort; }
    // Reads up to frames frames mixed down to mono; returns the count read
    // (0 at the end), or -1 on a read error.
    long ReadMono(float* mono, long frames);

private:
    struct File;
    std::unique_ptr<File> m_file;
    int m_rate = 0, m_channels = 0;
    long long m_frames = 0;
    bool m_cutShort = false;
    std::vector<float> m_interleaved;
};

class CAudioFileWriter {
public:
    CAudioFileWriter();
    ~CAudioFileWriter();
    bool Open(const std::string& path, int rate, int channels, SampleFormat format, std::string& error);
    bool Write(const float* interleaved, long frames);
    // Completes the file; false if anything failed on the way.
    bool Close(std::string& error);

private:
    struct File;
    std::unique_ptr<File> m_file;
    bool m_failed = false;
};

// One channel from one rate to another, block by block (libsamplerate's
// best sinc converter, as the whole-file conversion uses).
class CStreamResampler {
public:
    CStreamResampler();
    ~CStreamResampler();
    bool Init(int fromRate, int toRate, std::string& error);
    // Converts in (n frames; end marks the last call) and appends to out.
    bool Process(const float* in, long n, bool end, std::vector<float>& out, std::string& error);

private:
    struct State;
    std::unique_ptr<State> m_state;
    double m_ratio = 1.0;
    std::vector<float> m_buffer;
};

} // namespace lw
