/*
 * Reads a tape ahead on a feeder thread into a ring of chunks and mixes it on the render thread.
 * The two sides share only atomics. m_chunkWrite and m_chunkRead count chunks without wrapping and
 * index the ring modulo kChunks. m_generation tells the feeder to seek and tells the mixer to drop
 * stale chunks, and m_position reports where playing is. Open must come first, since it allocates
 * the ring and starts the feeder. The end of the tape is handed to the delegate through the main
 * queue.
 */
#include "media/CTapePlayer.h"

#include "sys/foundation/CMainQueue.h"

#include <algorithm>
#include <cmath>

namespace lw {

CTapePlayer::CTapePlayer() = default;

CTapePlayer::~CTapePlayer()
{
    // The feeder is stopped first so that it no longer touches the file. Then any finish that
    // MixInto posted for this player is withdrawn from the main queue.
    m_feeder.Stop();
    CMainQueue::Get().ForgetRealtime(this);
}

bool CTapePlayer::Open(const std::string& path, std::string* error)
{
    if (m_feeder.Running())
        return false; // one file per player
    const long long frames = m_file.Open(path, kRate, 2);
    if (frames <= 0) {
        if (error)
            *error = m_file.Error().empty() ? "the tape holds no audio" : m_file.Error();
        return false;
    }
    const double fileRate = m_file.FileSampleRate();
    // The length at 44.1 kHz, rounded: 48000 frames at 48000 Hz give 44100.
    m_frames = fileRate > 0 ? static_cast<int64_t>(std::llround(static_cast<double>(frames) * kRate / fileRate)) : frames;
    m_chunks = std::make_unique<std::array<Chunk, kChunks>>();
    // Every 10 ms, against 1.5 s read ahead.
    m_feeder.Start(std::chrono::milliseconds(10), CPollingThread::OnStop::Return, [this] { Feed(); });
    return true;
}

void CTapePlayer::setDelegate(FinishFn fn, void* context)
{
    m_finish = fn;
    m_finishContext = context;
}

void CTapePlayer::setCurrentTime(double seconds)
{
    // Turns seconds into a frame inside the tape: 2.5 s gives 110250, a negative time gives 0, and
    // a time past the end gives m_frames.
    const auto frame = std::clamp<int64_t>(static_cast<int64_t>(std::llround(std::max(0.0, seconds) * kRate)), 0, m_frames);
    m_seekFrame.store(frame, std::memory_order_relaxed);
    m_position.store(frame, std::memory_order_relaxed);
    // The seek frame is stored before the release increment, so a feeder that acquires the new
    // generation reads the new frame.
    m_generation.fetch_add(1, std::memory_order_release);
    m_feeder.Wake();
}

bool CTapePlayer::play()
{
    if (!m_feeder.Running())
        return false;
    if (m_position.load() >= m_frames)
        setCurrentTime(0);
    m_playing.store(true, std::memory_order_release);
    m_feeder.Wake();
    return true;
}

void CTapePlayer::Feed()
{
    for (;;) {
        const uint32_t g = m_generation.load(std::memory_order_acquire);
        if (g != m_feedGeneration) {
            m_feedGeneration = g;
            m_feedPosition = m_seekFrame.load(std::memory_order_relaxed);
            // A place that cannot be reached plays nothing until the next seek.
            m_feedEnded = !m_file.Seek(m_feedPosition);
        }
        const uint64_t w = m_chunkWrite.load(std::memory_order_relaxed);
        // Stops when the place cannot be reached, when the tape has ended, or when all 64 slots
        // hold chunks the mixer has not finished. The next poll carries on from there.
        if (m_feedEnded || w - m_chunkRead.load(std::memory_order_acquire) >= kChunks)
            return;
        Chunk& c = (*m_chunks)[w % kChunks];
        int got = 0;
        while (got < kChunkFrames) {
            const int n = m_file.Read(c.data + 2 * got, kChunkFrames - got);
            if (n <= 0)
                break;
            got += n;
        }
        c.generation = m_feedGeneration;
        c.start = m_feedPosition;
        c.frames = got;
        // A chunk shorter than kChunkFrames ends this generation, and the feeder writes nothing
        // more until the next seek.
        c.last = got < kChunkFrames;
        m_feedPosition += got;
        m_feedEnded = c.last;
        m_chunkWrite.store(w + 1, std::memory_order_release);
    }
}

bool CTapePlayer::ReadyFor(int frames) const
{
    // The front chunk may be partly played: a chunk's worth of slack covers it.
    const int wanted = frames + kChunkFrames;
    const uint32_t generation = m_generation.load(std::memory_order_acquire);
    const uint64_t w = m_chunkWrite.load(std::memory_order_acquire);
    int ready = 0;
    for (uint64_t r = m_chunkRead.load(std::memory_order_acquire); r < w && ready < wanted; ++r) {
        const Chunk& c = (*m_chunks)[r % kChunks];
        if (c.generation != generation)
            continue;
        // A last chunk of the current generation means the end is ready, however few frames
        // remain.
        if (c.last)
            return true;
        ready += c.frames;
    }
    return ready >= wanted;
}

void CTapePlayer::MixInto(float* left, float* right, int n)
{
    if (!m_playing.load(std::memory_order_acquire))
        return;
    const uint32_t generation = m_generation.load(std::memory_order_acquire);
    const float volume = m_volume.load(std::memory_order_relaxed);
    int done = 0;
    while (done < n) {
        const uint64_t r = m_chunkRead.load(std::memory_order_relaxed);
        if (r == m_chunkWrite.load(std::memory_order_acquire)) {
            // With the ring empty, the rest of the block gets nothing added, which is heard as
            // silence, and the block is counted as late.
            m_late.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        const Chunk& c = (*m_chunks)[r % kChunks];
        if (c.generation != generation) {
            // A chunk from before the last seek is dropped whole. m_offset is reset because it
            // counted frames of the chunk being left.
            m_offset = 0;
            m_chunkRead.store(r + 1, std::memory_order_release);
            continue;
        }
        const int take = std::min(c.frames - m_offset, n - done);
        const float* src = c.data + 2 * m_offset;
        for (int i = 0; i < take; ++i) {
            left[done + i] += volume * src[2 * i];
            right[done + i] += volume * src[2 * i + 1];
        }
        m_offset += take;
        done += take;
        m_position.store(c.start + m_offset, std::memory_order_relaxed);
        if (m_offset >= c.frames) {
            const bool last = c.last;
            m_offset = 0;
            m_chunkRead.store(r + 1, std::memory_order_release);
            if (last) {
                m_playing.store(false, std::memory_order_release);
                // The delegate is not called from the render thread; PostedFinish calls it once
                // the main queue runs the posted call.
                CMainQueue::Get().PostRealtime(&CTapePlayer::PostedFinish, this);
                return;
            }
        }
    }
}

void CTapePlayer::PostedFinish(void* player, int64_t)
{
    auto* self = static_cast<CTapePlayer*>(player);
    if (self->m_finish)
        self->m_finish(self->m_finishContext);
}

} // namespace lw
