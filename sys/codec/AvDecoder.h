#pragma once
// Reading the audio that libsndfile does not open (AAC in .m4a and .mp4,
// ADTS .aac, ALAC, WMA and the rest of what FFmpeg decodes): the file's main
// audio stream, decoded packet by packet into interleaved float frames at the
// file's own rate and channel count.
//
// Lossy encoders put a run of silent "priming" frames before the music and pad
// the last packet; MPEG-4 files say so in their edit list. The priming is
// skipped by the decoder and the padding is cut at the length the file
// declares, so a file decodes to the length it was made from.
//
// [any non-audio thread], one at a time. Open, Seek and Close allocate; Read allocates nothing
// of its own (FFmpeg's demuxer allocates each packet's bytes inside it).

#include <memory>
#include <string>

namespace lw {

class CAvDecoder {
public:
    CAvDecoder();
    ~CAvDecoder();
    CAvDecoder(const CAvDecoder&) = delete;
    CAvDecoder& operator=(const CAvDecoder&) = delete;

    // False, with a one-line reason in error, when the file holds no audio
    // stream FFmpeg can decode, or FFmpeg cannot be loaded (the reason names
    // the library). FFmpeg is opened by the first call.
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const { return m_state != nullptr; }

    int SampleRate() const { return m_rate; }
    int Channels() const { return m_channels; }
    // The length the file declares, in frames; counted by decoding the whole
    // stream once at Open when the file declares none.
    long long Frames() const { return m_frames; }

    // Up to frames interleaved frames. The count read, 0 at the end (or where
    // a cut-short file stops), -1 when the stream cannot be decoded.
    long Read(float* interleaved, long frames);
    // To frame (at the file's rate); false when the file cannot be
    // repositioned there.
    bool Seek(long long frame);

private:
    struct State;
    bool Rewind();
    std::unique_ptr<State> m_state;
    int m_rate = 0, m_channels = 0;
    long long m_frames = 0;
};

// Keeps FFmpeg's own diagnostics (damaged packets, clamped settings) off
// stderr, for the whole process: batch tools and fuzzing. Opens FFmpeg
// (nothing happens where it cannot be opened).
void SilenceCodecMessages();

} // namespace lw
