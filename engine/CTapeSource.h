#pragma once
// Where the engine takes a playing tape from: the tape player mixes its
// stereo frames into the unit's output after the output gain (which is shut
// while a tape plays), at the engine's 44.1 kHz.

namespace lw {

class CTapeSource {
public:
    // [audio thread] Adds up to n frames to left and right; silence where
    // nothing is ready. Never allocates, locks or waits.
    virtual void MixInto(float* left, float* right, int n) = 0;

protected:
    ~CTapeSource() = default;
};

} // namespace lw
