#pragma once
// Plays a tape file into the unit's output: the stand-in for a system audio
// player, mixed by the engine after its output gain. A feeder thread of its
// own reads the file ahead into a ring of chunks; the render thread only
// copies from the ring. A chunk that is not there in time is a late block:
// that block plays silence and is counted, the render thread never waits.
//
// Each seek starts a new generation: the feeder reads from the new place and
// tags its chunks with the generation, and the render thread skips chunks of
// older ones, so neither side has to empty the ring under the other's feet.
//
// MixInto is [audio thread]; everything else [main thread].
// The engine must have let go of the player before it is destroyed.

#include "engine/CTapeSource.h"
#include "media/CReadAudioFile.h"
#include "sys/foundation/CPollingThread.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace lw {

class CTapePlayer final : public CTapeSource {
public:
    static constexpr int kRate = 44100;
    // 64 chunks of 1024 frames: 1.5 s read ahead. The feeder tops the ring up
    // every 10 ms; the margin is for a disk that is busy elsewhere (a tape
    // recording beside it, another program), at 512 KB per player.
    static constexpr int kChunkFrames = 1024;
    static constexpr int kChunks = 64;

    using FinishFn = void (*)(void* context);

    CTapePlayer();
    ~CTapePlayer();
    CTapePlayer(const CTapePlayer&) = delete;
    CTapePlayer& operator=(const CTapePlayer&) = delete;

    // Opens a tape (any file the audio reader takes, delivered as 44.1 kHz
    // stereo). False, with the reason in error, when it cannot be read.
    bool Open(const std::string& path, std::string* error = nullptr);
    // [main thread] Called when playing reaches the end of the file.
    void setDelegate(FinishFn fn, void* context);
    void setVolume(float volume) { m_volume.store(volume); }

    double duration() const { return static_cast<double>(m_frames) / kRate; }
    double currentTime() const { return static_cast<double>(m_position.load(std::memory_order_relaxed)) / kRate; }
    void setCurrentTime(double seconds);
    bool play();
    void pause() { m_playing.store(false, std::memory_order_release); }
    // Stops where it is (rewind with setCurrentTime).
    void stop() { pause(); }
    bool isPlaying() const { return m_playing.load(std::memory_order_acquire); }
    // [any thread] The next frames are read (or the end of the tape is), so
    // an offline host that renders faster than the disk can wait for them.
    bool ReadyFor(int frames) const;
    // [any thread] Render blocks that found nothing ready.
    int64_t lateBlocks() const { return m_late.load(std::memory_order_relaxed); }

    void MixInto(float* left, float* right, int n) override;

private:
    struct Chunk {
        uint32_t generation = 0;
        int64_t start = 0; // frame of the file where the chunk begins
        int frames = 0;
        bool last = false;
        float data[2 * kChunkFrames];
    };

    // Feeder thread: tops the ring up from the file.
    void Feed();
    static void PostedFinish(void* player, int64_t);

    CReadAudioFile m_file;
    int64_t m_frames = 0;
    std::unique_ptr<std::array<Chunk, kChunks>> m_chunks;
    std::atomic<uint64_t> m_chunkWrite{0}, m_chunkRead{0};
    int m_offset = 0; // render thread: frames taken from the front chunk

    std::atomic<uint32_t> m_generation{1};
    std::atomic<int64_t> m_seekFrame{0};
    std::atomic<int64_t> m_position{0};
    std::atomic<bool> m_playing{false};
    std::atomic<float> m_volume{1.0f};
    std::atomic<int64_t> m_late{0};
    FinishFn m_finish = nullptr;
    void* m_finishContext = nullptr;

    // The feeder thread's own place in the file.
    uint32_t m_feedGeneration = 0;
    int64_t m_feedPosition = 0;
    bool m_feedEnded = false;
    CPollingThread m_feeder;
};

} // namespace lw
