/*
 * Streams a file to the render thread through a ring. Open starts a polling thread that calls Fill
 * every 10 ms to decode ahead, and Pull copies frames out of the ring. Fill stores m_ended with
 * release once the file runs short, and Pull and ReadyFor read it with acquire, which lets them
 * hand out a final partial block instead of waiting.
 */
#include "media/CImportReader.h"

#include <algorithm>

namespace lw {

namespace {

int64_t FramesAtOurRate(long long frames, double fileRate)
{
    // Scales a count at the file's rate to 44.1 kHz, truncating: 96000 frames at 48000 Hz give
    // 88200. A rate of 0 or less leaves the count as it is.
    return fileRate > 0 ? static_cast<int64_t>(static_cast<double>(frames) * CImportReader::kRate / fileRate) : frames;
}

} // namespace

int64_t CImportReader::Length(const std::string& path)
{
    CReadAudioFile file;
    // The local reader closes the file in its destructor when Length returns.
    const long long frames = file.Open(path, kRate, kChannels);
    return frames > 0 ? FramesAtOurRate(frames, file.FileSampleRate()) : 0;
}

int64_t CImportReader::Open(const std::string& path)
{
    // Stopping the old reader thread first keeps it from filling the ring while the ring and
    // counters below are reset.
    Close();
    m_error.clear();
    const long long frames = m_file.Open(path, kRate, kChannels);
    if (frames <= 0) {
        m_error = m_file.Error().empty() ? "the file holds no audio" : m_file.Error();
        m_file.Close();
        return 0;
    }
    const double fileRate = m_file.FileSampleRate();
    m_ring.Allocate(static_cast<size_t>(kRingFrames) * kChannels);
    m_ended.store(false, std::memory_order_relaxed);
    m_late.store(0, std::memory_order_relaxed);
    m_bad.store(0, std::memory_order_relaxed);
    m_reader.Start(std::chrono::milliseconds(10), CPollingThread::OnStop::Return, [this] { Fill(); });
    return FramesAtOurRate(frames, fileRate);
}

void CImportReader::Close()
{
    m_reader.Stop();
    m_file.Close();
}

void CImportReader::Fill()
{
    constexpr int kPiece = 4096;
    float piece[kPiece * kChannels];
    while (!m_ended.load(std::memory_order_relaxed)) {
        const size_t room = static_cast<size_t>(kRingFrames) * kChannels - m_ring.Pending();
        if (room < static_cast<size_t>(kPiece) * kChannels)
            return;
        int got = 0;
        while (got < kPiece) {
            const int n = m_file.Read(piece + kChannels * got, kPiece - got);
            if (n <= 0)
                break;
            got += n;
        }
        m_bad.store(m_file.BadFrames(), std::memory_order_relaxed);
        m_ring.Push(piece, static_cast<size_t>(got) * kChannels);
        // A short piece means Read returned 0 or less, either at the file's end or on an error.
        // The release store comes after the Push, so a thread that sees the end also sees these
        // frames.
        if (got < kPiece)
            m_ended.store(true, std::memory_order_release);
    }
}

int CImportReader::Pull(float* frames, int n)
{
    // Ended is read before the ring, so frames pushed before the end are seen.
    const bool ended = m_ended.load(std::memory_order_acquire);
    const size_t wanted = static_cast<size_t>(n) * kChannels;
    if (m_ring.Pending() < wanted && !ended) {
        m_late.fetch_add(1, std::memory_order_relaxed);
        return kNotReady;
    }
    return static_cast<int>(m_ring.Pop(frames, wanted) / kChannels);
}

bool CImportReader::ReadyFor(int frames) const
{
    return m_ended.load(std::memory_order_acquire)
        || m_ring.Pending() >= static_cast<size_t>(frames) * kChannels;
}

} // namespace lw
