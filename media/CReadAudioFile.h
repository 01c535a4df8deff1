#pragma once
// Streams any audio file we can decode (what libsndfile reads: WAV, AIFF,
// CAF, FLAC, Ogg Vorbis, Opus, MP3; and through FFmpeg AAC in .m4a and the
// rest) as interleaved float frames at the rate and channel count the caller
// asks for. The engine owns one as its import reader: the library opens a
// file on the main thread and the engine pulls a block per processing call.
//
// Channels: mono to more channels is copied to each; two or more channels to
// mono is the average of the first two (left and right: every file type we
// read puts them first, so a surround file's centre and rear channels are
// dropped rather than smeared into the voice); otherwise the first channels
// are taken and missing ones are silent.
//
// Rates are converted by libsamplerate's medium sinc converter, streaming.
// The engine's own converter (dsp/CSampleRateConverter) is built for its
// fixed render-path rates: integer rates only, one filter row per phase of the
// reduced ratio and a short low-latency filter, where a file may come at any
// rate and be asked for at a fractional one.
//
// A file that announces more frames than it holds (a copy or a recording cut
// short) delivers what it holds and then ends.
//
// A value that carries no signal (not a number, infinite, beyond +40 dBFS:
// dsp/base/BadSamples.h) is read as silence, before the channels are mixed
// or the rate converted, which would spread it over its neighbours; every
// other value arrives as the decoder gave it.

#include "sys/codec/AudioStream.h"

#include <string>
#include <vector>

namespace lw {

class CReadAudioFile {
public:
    CReadAudioFile();
    ~CReadAudioFile(); // closes
    CReadAudioFile(const CReadAudioFile&) = delete;
    CReadAudioFile& operator=(const CReadAudioFile&) = delete;

    // [main thread] Opens path to deliver interleaved float frames at
    // sampleRate (0 = the file's own) and channels (0 = the file's own).
    // Returns the file's length in frames at the file's own rate, 0 on failure
    // (then Error() says why in one line). A file without frames is a failure.
    long long Open(const std::string& path, float sampleRate, unsigned channels);
    // [any non-audio thread], one at a time, after Open. Up to frames frames, interleaved,
    // Channels() per frame. Returns frames read; 0 at the end, on error (then
    // Error() says why) or when closed. Allocates nothing after Open.
    int Read(float* buffer, int frames);
    // [any non-audio thread], the one reading: Repositions to frame (counted at the delivered
    // rate); false when not possible. What follows is what reading straight
    // through gives (to within half a file frame for rates with no short
    // common period, such as 44100 and 44101). Allocates nothing.
    bool Seek(long long frame);
    // [main thread]
    void Close();

    int Channels() const { return m_NumChannels; }       // delivered
    double SampleRate() const { return m_rate; }         // delivered
    double FileSampleRate() const { return m_file.SampleRate(); }
    int FileChannels() const { return m_file.Channels(); }
    // The file announces more audio than it holds; what it holds is read.
    bool CutShort() const { return m_file.CutShort(); }
    const std::string& Error() const { return m_error; }
    // [any non-audio thread], the one reading: File frames read since Open in which a value
    // became silence (frames read again after a Seek count again).
    long long BadFrames() const { return m_badFrames; }

private:
    // File frames taken per pull; every buffer is sized for it at Open.
    static constexpr long kChunk = 2048;
    // Delivered frames a restarted converter takes to forget the silence it
    // starts from, times the upsampling ratio: libsamplerate's medium sinc
    // reaches about 44 delivered frames either side (measured), so three
    // times that.
    static constexpr double kSettleFrames = 128;

    long PullFile();
    void Fail(const char* why);

    CAudioFileReader m_file;
    CStreamResampler m_resampler;
    bool m_open = false;
    bool m_resample = false;
    bool m_fileEnded = false; // the file gave its last frame
    bool m_drained = false;   // ... and the converter gave its last frame
    int m_NumChannels = 0;
    double m_rate = 0;
    long long m_length = 0;
    long long m_badFrames = 0;
    std::vector<float> m_fileFrames; // kChunk frames at the file's channel count
    std::vector<float> m_mapped;     // kChunk frames at the delivered count, for the converter
    std::vector<float> m_settle;     // where Seek drops the converter's first frames
    long m_mappedStart = 0, m_mappedEnd = 0;
    std::string m_error;
};

} // namespace lw
