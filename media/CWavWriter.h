#pragma once
// Writes 16-bit PCM WAV files piece by piece from float buffers: the tape
// recorder's output and exported samples. Floats become x * 32767 truncated
// towards zero (clipped to [-1, 1] first in the clipping variants).
//
// While the file is open its first 44 bytes are zero; close writes the real
// header from the frames that reached the file. A recording cut short by a
// crash therefore leaves a zero header over good audio, which
// RepairWavHeader puts right on the next start.
//
// Two ways to feed it:
// - Direct: every write goes to the file on the calling thread (exports on
//   the main or a background thread).
// - Streamed: the render thread converts each block into a lock-free ring
//   and a writer thread of our own empties the ring into the file. The render
//   thread never allocates, locks or calls the file system here. When the
//   ring has no room (the disk stalled for seconds) the block is dropped and
//   counted, never waited for; a failed file write (disk full) makes the next
//   write return false, so the engine can stop the tape with an error.
//
// One thread feeds a writer at a time. open and close: main thread (or the
// thread that owns a Direct writer).

#include "engine/CTapeSink.h"
#include "media/CWavSink.h"
#include "sys/foundation/CPollingThread.h"
#include "sys/foundation/CSpscRing.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lw {

// The 44-byte header of a 16-bit PCM file holding dataBytes of samples.
void WavHeader16(uint8_t* header, int channels, int rate, uint64_t dataBytes);

class CWavWriter final : public CTapeSink {
public:
    enum class Feed { Direct, Streamed };
    static constexpr int kHeaderBytes = 44;
    // Streamed: 2^20 samples, about 12 s of 44.1 kHz stereo, so a disk that
    // stalls for seconds still loses nothing.
    static constexpr size_t kRingSamples = size_t{1} << 20;

    explicit CWavWriter(Feed feed = Feed::Direct, std::unique_ptr<CWavSink> sink = nullptr);
    ~CWavWriter();
    CWavWriter(const CWavWriter&) = delete;
    CWavWriter& operator=(const CWavWriter&) = delete;

    // Closes a file still open, then creates path (replacing a file there)
    // with 44 zero bytes. False when the file cannot be created; writes are
    // then ignored.
    bool open(const std::string& path, float samplingRate, int numchannels);
    // [audio thread] when Streamed, [any non-audio thread] when Direct; one
    // thread at a time. Writes length interleaved samples. True unless a file
    // write has failed since open (a dropped block is not a failure).
    bool writeDataFlt(const float* data, int length);
    bool writeDataFltNoClip(const float* data, int length) override;
    bool writeDataFltNoClipLeft(const float* left, const float* right, int frames);
    // Writes the header and closes; a closed writer ignores it.
    void close();

    bool isOpen() const { return m_open; }
    // Frames in the file (Streamed: those the writer thread has appended).
    int64_t numsamples() const { return m_numsamples.load(std::memory_order_acquire); }
    // [any thread] Frames dropped because the ring was full.
    int64_t droppedFrames() const { return m_dropped.load(std::memory_order_relaxed); }
    // [any thread] Samples converted but not in the file yet.
    size_t pendingSamples() const;
    // [any thread] A file write failed; the reason stays until the next open.
    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    std::string error() const;

private:
    template <typename Convert>
    bool Write(int samples, Convert convert);
    bool Append(const int16_t* samples, size_t count);
    void Drain();

    const Feed m_feed;
    std::unique_ptr<CWavSink> m_sink;
    bool m_open = false;
    int m_numchannels = 0;
    int m_fs = 0;
    std::atomic<int64_t> m_numsamples{0};
    size_t m_samplesInFile = 0; // the appending thread's own count
    std::atomic<int64_t> m_dropped{0};
    std::atomic<bool> m_failed{false};
    std::string m_error; // set by the thread that writes, read after a join or under m_errorMutex
    mutable std::mutex m_errorMutex;

    // Direct: the conversion buffer.
    int16_t m_short[8200];

    // Streamed: the converted samples, and the thread that writes them.
    CSpscRing<int16_t> m_ring;
    CPollingThread m_writer;
};

} // namespace lw
