#pragma once
// Streaming audio files and rate conversion, so that long renders, imports
// and exports keep only a few blocks in memory. Opening, creating and closing
// allocate and do I/O (never on the render thread); Read, Seek and the
// resampler's Convert allocate nothing of their own.

#include "sys/codec/AudioFile.h"

#include <memory>
#include <string>
#include <vector>

namespace lw {

class CAvDecoder;

class CAudioFileReader {
public:
    CAudioFileReader();
    ~CAudioFileReader();
    // Opens any file libsndfile reads; with anyFormat also what FFmpeg
    // decodes (AAC in .m4a among others) when libsndfile refuses it. On
    // failure a one-line reason in error.
    bool Open(const std::string& path, std::string& error, bool anyFormat = false);
    void Close();
    int SampleRate() const { return m_rate; }
    int Channels() const { return m_channels; }
    // The length the file announces.
    long long Frames() const { return m_frames; }
    // The file announces more audio than it holds (a copy or a recording cut
    // short); what it holds is read.
    bool CutShort() const { return m_cutShort; }
    // Reads up to frames interleaved frames (Channels() floats each); returns
    // the count read (0 at the end), or -1 on a read error.
    long Read(float* interleaved, long frames);
    // Reads up to frames frames mixed down to mono; returns the count read
    // (0 at the end), or -1 on a read error.
    long ReadMono(float* mono, long frames);
    // To frame; false when the file cannot be repositioned there.
    bool Seek(long long frame);

private:
    struct File;
    std::unique_ptr<File> m_file;
    std::unique_ptr<CAvDecoder> m_decoder; // what libsndfile does not read
    int m_rate = 0, m_channels = 0;
    long long m_frames = 0;
    bool m_cutShort = false;
    std::vector<float> m_interleaved;
};

// File types the writer makes. Flac takes Pcm16 or Pcm24; Vorbis (in Ogg),
// Opus (in Ogg; 8, 12, 16, 24 or 48 kHz) and Mp3 (MPEG layer III through LAME,
// where this libsndfile has it; up to 48 kHz, two channels) take any format.
enum class AudioFileType { Wav, Aiff, Caf, Flac, Vorbis, Opus, Mp3 };

class CAudioFileWriter {
public:
    CAudioFileWriter();
    ~CAudioFileWriter();
    // A WAV file of the given sample format.
    bool Open(const std::string& path, int rate, int channels, SampleFormat format, std::string& error);
    // A file of the given type: PCM types in format; Mp3 at a constant
    // bitRate (bits per second; 0 leaves the encoder's own choice).
    // False, with a one-line reason, for a combination the type cannot hold.
    bool Open(const std::string& path, AudioFileType type, int rate, int channels, SampleFormat format, int bitRate,
        std::string& error);
    bool Write(const float* interleaved, long frames);
    // Completes the file; false if anything failed on the way.
    bool Close(std::string& error);

private:
    struct File;
    std::unique_ptr<File> m_file;
    bool m_failed = false;
};

// Interleaved frames from one rate to another, block by block, with
// libsamplerate's sinc converters: Best for offline renders, Medium (121 dB
// signal to noise, flat to 90 % of the lower Nyquist frequency, about a
// third of Best's work) for what is read while the engine plays.
enum class ResampleQuality { Best, Medium };

class CStreamResampler {
public:
    CStreamResampler();
    ~CStreamResampler();
    bool Init(double fromRate, double toRate, std::string& error, int channels = 1,
        ResampleQuality quality = ResampleQuality::Best);
    // Forgets the history, as at the start of a stream.
    void Reset();
    // Converts in (n frames; end marks the last call) and appends to out.
    bool Process(const float* in, long n, bool end, std::vector<float>& out, std::string& error);
    // One step without allocating: takes up to n frames of in (used says how
    // many) and writes up to capacity frames to out; returns the frames
    // written, -1 on failure. With end (in holds the last of the input) it
    // also empties the converter: it is empty once a call takes and gives
    // nothing.
    long Convert(const float* in, long n, long& used, float* out, long capacity, bool end);

private:
    struct State;
    std::unique_ptr<State> m_state;
    double m_ratio = 1.0;
    int m_channels = 1;
    std::vector<float> m_buffer;
};

} // namespace lw
