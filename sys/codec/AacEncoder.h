#pragma once
// Writing AAC (low complexity profile) into an MPEG-4 audio file (.m4a) with
// FFmpeg's own AAC encoder, for exporting tapes.
//
// The encoder works in packets of 1024 frames and starts with 1024 frames of
// priming; the file's edit list states both the priming and the true length,
// so players (and CAvDecoder) give back exactly the frames that were written.
// The encoder uses its fast coefficient search: FFmpeg's default two-loop
// search takes about 3 s of one core for a minute of sung stereo, too slow
// for an export the user waits on; the fast one takes about half a second
// and still meets the bit rate (see bench/bench_aac_export.cpp).
//
// [any thread but the render thread, one at a time]

#include <memory>
#include <string>

namespace lw {

class CAacEncoder {
public:
    CAacEncoder();
    ~CAacEncoder(); // abandons an unfinished file as it stands
    CAacEncoder(const CAacEncoder&) = delete;
    CAacEncoder& operator=(const CAacEncoder&) = delete;

    // Creates path (replacing a file there). bitRate in bits per second, 0 for
    // 64000 per channel. Rates from 7350 to 96000 Hz, 1 to 8 channels. False,
    // with a one-line reason in error, when the encoder or the file cannot be
    // set up; the caller removes what may have been created.
    bool Open(const std::string& path, int rate, int channels, int bitRate, std::string& error);
    // Appends frames interleaved frames; false once anything failed.
    bool Write(const float* interleaved, long frames);
    // Encodes what is left and completes the file; false if anything failed
    // on the way.
    bool Close(std::string& error);

private:
    struct State;
    bool EncodeFrame(bool last);
    std::unique_ptr<State> m_state;
    bool m_failed = false;
    std::string m_failure;
};

} // namespace lw
