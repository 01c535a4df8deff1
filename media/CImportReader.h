#pragma once
// The sampler's import reader: an audio file delivered as 44.1 kHz stereo
// frames to the render thread, which records them into a new sample. A
// reader thread of its own decodes the file ahead into a lock-free ring of
// 1.5 s; the render thread only copies out of it. When the ring runs dry
// before the end of the file, Pull says so and the import simply waits a
// block: an import is not heard live from a disk that cannot keep up, it is
// only delayed.
//
// Open, Close and the destructor are [main thread]; Pull [audio thread];
// ReadyFor and the counters [any thread]. The engine must
// have let go of the reader before Close.

#include "engine/CImportSource.h"
#include "media/CReadAudioFile.h"
#include "sys/foundation/CPollingThread.h"
#include "sys/foundation/CSpscRing.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace lw {

class CImportReader final : public CImportSource {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;
    // 65536 frames, 1.5 s of stereo, topped up every 10 ms: a disk busy
    // elsewhere for over a second still does not hold the import up.
    static constexpr int kRingFrames = 1 << 16;

    CImportReader() = default;
    ~CImportReader() { Close(); }
    CImportReader(const CImportReader&) = delete;
    CImportReader& operator=(const CImportReader&) = delete;

    // A file's length in 44.1 kHz frames without reading it; 0 when it holds
    // no audio.
    static int64_t Length(const std::string& path);
    // Opens the file and starts reading it ahead: its length in 44.1 kHz
    // frames, or 0 (with the reason in Error) when no audio can be read.
    int64_t Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_reader.Running(); }
    const std::string& Error() const { return m_error; }

    int Pull(float* frames, int n) override;

    // [any thread] The next frames are read, or the end of the file is: an
    // offline host waits for this before each block.
    bool ReadyFor(int frames) const;
    // [any thread] Blocks that found the ring empty before the end.
    int64_t LateBlocks() const { return m_late.load(std::memory_order_relaxed); }
    // [any thread] Frames of the file read so far in which a value carried
    // no signal and was imported as silence (see CReadAudioFile).
    int64_t BadFrames() const { return m_bad.load(std::memory_order_relaxed); }

private:
    // Reader thread: fills the ring from the file.
    void Fill();

    CReadAudioFile m_file;
    CSpscRing<float> m_ring;
    std::atomic<bool> m_ended{false};
    std::atomic<int64_t> m_late{0};
    std::atomic<int64_t> m_bad{0};
    std::string m_error;
    CPollingThread m_reader;
};

} // namespace lw
