#include "media/CWavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lw {
namespace {

// Out-of-range values saturate rather than wrap around (a wrapped sample is
// a full-scale click in the tape), and a value that is not a number becomes
// silence, so the conversion is defined for anything the engine produces.
inline int16_t ToShort(float x)
{
    if (!(x == x))
        return 0;
    const float c = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
    return static_cast<int16_t>(c * 32767.0f); // truncates towards zero
}

void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutLE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

void WavHeader16(uint8_t* header, int channels, int rate, uint64_t dataBytes)
{
    const auto data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes, 0xFFFFFFFFu - 36));
    std::memcpy(header, "RIFF", 4);
    PutLE32(header + 4, 36 + data);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLE32(header + 16, 16);
    PutLE16(header + 20, 1);
    PutLE16(header + 22, static_cast<uint16_t>(channels));
    PutLE32(header + 24, static_cast<uint32_t>(rate));
    PutLE32(header + 28, static_cast<uint32_t>(channels * rate * 2));
    PutLE16(header + 32, static_cast<uint16_t>(channels * 2));
    PutLE16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutLE32(header + 40, data);
}

CWavWriter::CWavWriter(Feed feed, std::unique_ptr<CWavSink> sink)
    : m_feed(feed)
    , m_sink(sink ? std::move(sink) : MakeFileWavSink())
{
}

CWavWriter::~CWavWriter()
{
    close();
}

bool CWavWriter::open(const std::string& path, float samplingRate, int numchannels)
{
    close();
    m_numchannels = std::max(1, numchannels);
    m_fs = static_cast<int>(std::lround(samplingRate));
    m_numsamples.store(0);
    m_samplesInFile = 0;
    m_dropped.store(0);
    m_failed.store(false);
    {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_error.clear();
    }
    if (!m_sink->Create(path)) {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_error = m_sink->Error();
        return false;
    }
    const uint8_t zeros[kHeaderBytes] = {};
    if (!m_sink->Append(zeros, sizeof zeros)) {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_error = m_sink->Error();
        m_sink->Close();
        return false;
    }
    m_open = true;
    if (m_feed == Feed::Streamed) {
        if (m_ring.Empty())
            m_ring.Allocate(kRingSamples);
        m_ring.Reset();
        // The render thread never signals (that would be a system call on
        // it): the writer looks every 10 ms, which a 12 s ring absorbs easily.
        m_writer.Start(std::chrono::milliseconds(10), CPollingThread::OnStop::RunOnceMore, [this] { Drain(); });
    }
    return true;
}

template <typename Convert>
bool CWavWriter::Write(int samples, Convert convert)
{
    if (!m_open || samples <= 0)
        return !failed();
    const auto n = static_cast<size_t>(samples);
    if (m_feed == Feed::Direct) {
        for (size_t done = 0; done < n;) {
            const size_t piece = std::min(n - done, std::size(m_short));
            for (size_t i = 0; i < piece; ++i)
                m_short[i] = ToShort(convert(done + i));
            Append(m_short, piece);
            done += piece;
        }
        return !failed();
    }
    if (!m_ring.PushWith(n, [&convert](size_t i) { return ToShort(convert(i)); }))
        m_dropped.fetch_add(samples / m_numchannels, std::memory_order_relaxed);
    return !failed();
}

bool CWavWriter::writeDataFlt(const float* data, int length)
{
    return Write(length, [data](size_t i) { return data[i]; });
}

bool CWavWriter::writeDataFltNoClip(const float* data, int length)
{
    return Write(length, [data](size_t i) { return data[i]; });
}

bool CWavWriter::writeDataFltNoClipLeft(const float* left, const float* right, int frames)
{
    if (m_numchannels != 2)
        return !failed();
    return Write(2 * frames, [left, right](size_t i) { return (i & 1) ? right[i / 2] : left[i / 2]; });
}

bool CWavWriter::Append(const int16_t* samples, size_t count)
{
    if (failed())
        return false;
    // Samples go to the file in the byte order of the format.
    static_assert(std::endian::native == std::endian::little, "16-bit samples are written as they lie in memory");
    if (!m_sink->Append(samples, count * sizeof(int16_t))) {
        // The whole frames that did reach the disk stay part of the recording.
        const uint64_t size = m_sink->Size();
        m_samplesInFile = size > kHeaderBytes ? static_cast<size_t>((size - kHeaderBytes) / sizeof(int16_t)) : 0;
        m_numsamples.store(static_cast<int64_t>(m_samplesInFile / static_cast<size_t>(m_numchannels)),
            std::memory_order_release);
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_error = m_sink->Error();
        m_failed.store(true, std::memory_order_release);
        return false;
    }
    m_samplesInFile += count;
    m_numsamples.store(static_cast<int64_t>(m_samplesInFile / static_cast<size_t>(m_numchannels)),
        std::memory_order_release);
    return true;
}

void CWavWriter::Drain()
{
    // Once the disk refuses, what follows is dropped: the engine stops the tape.
    m_ring.Drain([this](const int16_t* samples, size_t n) { return Append(samples, n); });
}

void CWavWriter::close()
{
    if (!m_open)
        return;
    m_writer.Stop(); // what the ring holds still reaches the file
    uint8_t header[kHeaderBytes];
    WavHeader16(header, m_numchannels, m_fs, static_cast<uint64_t>(numsamples()) * static_cast<uint64_t>(m_numchannels) * 2);
    if (!m_sink->WriteAt(0, header, sizeof header)) {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_error = m_sink->Error();
        m_failed.store(true);
    }
    m_sink->Close();
    m_open = false;
}

size_t CWavWriter::pendingSamples() const
{
    return m_ring.Pending();
}

std::string CWavWriter::error() const
{
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_error;
}

} // namespace lw
