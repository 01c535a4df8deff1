#pragma once
// Where the engine takes a file being imported into the sampler from: 44.1
// kHz stereo frames, pulled one block at a time while the sampler imports.
// The file itself is read elsewhere, ahead of the render thread.

namespace lw {

class CImportSource {
public:
    // Returned by Pull when the next frames have not been read yet.
    static constexpr int kNotReady = -1;

    // [audio thread] Up to n interleaved stereo frames into frames (room for
    // 2n floats). n frames, or fewer at the end of the file, or kNotReady
    // when the reader is behind (nothing taken; the import waits a block).
    // Never allocates, locks or waits.
    virtual int Pull(float* frames, int n) = 0;

protected:
    ~CImportSource() = default;
};

} // namespace lw
