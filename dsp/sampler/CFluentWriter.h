#pragma once
// The disk side of a sampler recording. The render thread puts the segmented
// samples and the level rows into two rings; a writer thread of our own
// appends them to the sample file and the level file every 10 ms. When the
// recording ends, Finish drains what is left, closes both files and
// completes the level file (cut to whole rows, coarser levels appended), so
// the render thread never touches the disk.
//
// The rings hold 2^20 samples (about 24 s at 44.1 kHz, 4 MB) and the level
// rows of the same stretch, so a disk that stalls for seconds loses nothing;
// they are allocated by the first Start.
// A block that finds no room is refused (Put returns false) rather than
// waited for, and the caller reports the recording as failed: a sample file
// with a hole would put every later period mark in the wrong place.
//
// Start and Finish are [main thread]; Put is [audio thread] (or [main thread]
// while the render thread is kept out).

#include "sys/foundation/CPollingThread.h"
#include "sys/foundation/CSpscRing.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace lw {

class CFluentWriter {
public:
    static constexpr size_t kRingSamples = size_t{1} << 20;

    CFluentWriter();
    ~CFluentWriter();
    CFluentWriter(const CFluentWriter&) = delete;
    CFluentWriter& operator=(const CFluentWriter&) = delete;

    // rowSamples: samples per level row.
    // Creates both files empty (replacing old ones) and starts the writer
    // thread. False when a file cannot be created.
    bool Start(const std::string& samplePath, const std::string& levelPath, int bands, int rowSamples);
    // [audio thread] Samples for the sample file, or (levels) one row of
    // `bands` bytes. False when the ring is full or a write has failed.
    bool PutSamples(const float* samples, int n);
    bool PutRow(const uint8_t* row);
    // Stops the thread, writes what is left, closes the files and completes
    // the level file for the samples the sample file holds. Returns that
    // number of samples (0 when nothing was recording).
    int64_t Finish();
    bool Running() const { return m_running; }
    // [any thread] Samples put and not yet written.
    size_t PendingSamples() const { return m_samples.Pending(); }
    // [any thread] A file write failed since Start.
    bool Failed() const { return m_failed.load(std::memory_order_acquire); }

private:
    void Drain();

    CSpscRing<float> m_samples;
    CSpscRing<uint8_t> m_rows;
    std::FILE* m_wav = nullptr;
    std::FILE* m_vol = nullptr;
    std::string m_samplePath;
    std::string m_levelPath;
    int m_bands = 0;
    int m_rowSamples = 256;
    bool m_running = false;
    std::atomic<bool> m_failed{false};

    CPollingThread m_writer;
};

} // namespace lw
