#pragma once
// Where the engine hands the tape recording: interleaved stereo floats.
// Implemented by the tape recorder's WAV writer; called on the render thread.

namespace lw {

class CTapeSink {
public:
    // [audio thread] Append length interleaved values without clipping;
    // false on a write failure.
    virtual bool writeDataFltNoClip(const float* data, int length) = 0;

protected:
    ~CTapeSink() = default;
};

} // namespace lw
