#include "media/CReadAudioFile.h"

#include "dsp/base/BadSamples.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lw {

namespace {

// Far beyond any file we meet; keeps a wrong argument from sizing buffers.
constexpr unsigned kMaxChannels = 64;

// n frames of fileChannels into outChannels (see the header for the rules).
void MapChannels(const float* in, long n, int fileChannels, float* out, int outChannels)
{
    if (fileChannels == outChannels) {
        std::copy(in, in + n * fileChannels, out);
        return;
    }
    for (long i = 0; i < n; ++i) {
        const float* f = in + i * fileChannels;
        float* o = out + i * outChannels;
        if (outChannels == 1) {
            o[0] = 0.5f * (f[0] + f[1]);
            continue;
        }
        for (int c = 0; c < outChannels; ++c)
            o[c] = fileChannels == 1 ? f[0] : c < fileChannels ? f[c] : 0.0f;
    }
}

} // namespace

CReadAudioFile::CReadAudioFile() = default;

CReadAudioFile::~CReadAudioFile() { Close(); }

void CReadAudioFile::Close()
{
    m_file.Close();
    m_open = false;
    m_resample = false;
    m_fileEnded = m_drained = false;
    m_NumChannels = 0;
    m_rate = 0;
    m_length = 0;
    m_badFrames = 0;
    m_mappedStart = m_mappedEnd = 0;
}

long long CReadAudioFile::Open(const std::string& path, float sampleRate, unsigned channels)
{
    Close();
    m_error.clear();
    if (!std::isfinite(sampleRate) || sampleRate < 0) {
        m_error = "cannot deliver audio at " + std::to_string(sampleRate) + " Hz";
        return 0;
    }
    if (channels > kMaxChannels) {
        m_error = "cannot deliver " + std::to_string(channels) + " channels";
        return 0;
    }
    std::string error;
    if (!m_file.Open(path, error, true)) {
        m_error = error;
        return 0;
    }
    const long long length = m_file.Frames();
    const int fileChannels = m_file.Channels();
    if (length <= 0 || fileChannels <= 0) {
        m_file.Close();
        m_error = "'" + path + "' holds no audio";
        return 0;
    }
    m_NumChannels = channels > 0 ? static_cast<int>(channels) : fileChannels;
    m_rate = sampleRate > 0 ? static_cast<double>(sampleRate) : m_file.SampleRate();
    m_resample = m_rate != m_file.SampleRate();
    if (m_resample && !m_resampler.Init(m_file.SampleRate(), m_rate, error, m_NumChannels, ResampleQuality::Medium)) {
        Close();
        m_error = error;
        return 0;
    }
    m_fileFrames.assign(static_cast<size_t>(kChunk) * static_cast<size_t>(fileChannels), 0.0f);
    m_mapped.assign(m_resample ? static_cast<size_t>(kChunk) * static_cast<size_t>(m_NumChannels) : 0, 0.0f);
    m_settle.assign(m_resample ? static_cast<size_t>(kChunk) * static_cast<size_t>(m_NumChannels) : 0, 0.0f);
    // Room for any message Read may leave, so that it never allocates.
    m_error.reserve(128);
    m_length = length;
    m_open = true;
    return length;
}

void CReadAudioFile::Fail(const char* why)
{
    m_error.assign(why);
    m_fileEnded = true;
}

// The next file frames into m_mapped (at the delivered channel count); the
// count, 0 at the end.
long CReadAudioFile::PullFile()
{
    const long got = m_file.Read(m_fileFrames.data(), kChunk);
    if (got < 0) {
        Fail("the audio file is damaged; reading stopped there");
        return 0;
    }
    if (got == 0) {
        m_fileEnded = true;
        return 0;
    }
    m_badFrames += SilenceBadFrames(m_fileFrames.data(), static_cast<int>(got), m_file.Channels());
    MapChannels(m_fileFrames.data(), got, m_file.Channels(), m_mapped.data(), m_NumChannels);
    return got;
}

int CReadAudioFile::Read(float* buffer, int frames)
{
    if (!m_open || !buffer || frames <= 0)
        return 0;
    const int channels = m_NumChannels;
    long done = 0;
    if (!m_resample) {
        while (done < frames && !m_fileEnded) {
            const long got = m_file.Read(m_fileFrames.data(), std::min<long>(kChunk, frames - done));
            if (got <= 0) {
                if (got < 0)
                    Fail("the audio file is damaged; reading stopped there");
                m_fileEnded = true;
                break;
            }
            m_badFrames += SilenceBadFrames(m_fileFrames.data(), static_cast<int>(got), m_file.Channels());
            MapChannels(m_fileFrames.data(), got, m_file.Channels(), buffer + done * channels, channels);
            // A mix of channels near the bound can pass it: checked again.
            SilenceBadFrames(buffer + done * channels, static_cast<int>(got), channels);
            done += got;
        }
        return static_cast<int>(done);
    }
    while (done < frames && !m_drained) {
        if (m_mappedStart == m_mappedEnd && !m_fileEnded) {
            m_mappedStart = 0;
            m_mappedEnd = PullFile();
        }
        long used = 0;
        const long made = m_resampler.Convert(m_mapped.data() + m_mappedStart * channels, m_mappedEnd - m_mappedStart, used,
            buffer + done * channels, frames - done, m_fileEnded);
        if (made < 0) {
            Fail("the rate conversion failed");
            m_drained = true;
            break;
        }
        // The converter's ringing can carry a value near the bound past it.
        if (made > 0)
            SilenceBadFrames(buffer + done * channels, static_cast<int>(made), channels);
        m_mappedStart += used;
        done += made;
        if (made == 0 && used == 0) {
            if (!m_fileEnded)
                break; // a converter that takes nothing is asked again next call, never spun on
            m_drained = true;
        }
    }
    return static_cast<int>(done);
}

bool CReadAudioFile::Seek(long long frame)
{
    if (!m_open || frame < 0)
        return false;
    if (!m_resample) {
        if (frame > m_length || !m_file.Seek(frame))
            return false;
        m_fileEnded = m_drained = false;
        m_error.clear();
        return true;
    }
    const double fileRate = m_file.SampleRate();
    const double ratio = m_rate / fileRate;
    if (static_cast<double>(frame) / ratio > static_cast<double>(m_length) + 0.5)
        return false;
    // The converter restarts with silence before its first input: start it
    // early enough for that to have passed at frame, and (where the rates
    // allow) on a frame where the file's and the delivered sample grids meet,
    // so that what follows is what reading straight through gives.
    long long start = std::max(0LL, frame - static_cast<long long>(std::ceil(kSettleFrames * std::max(1.0, ratio))));
    long long fileStart = std::llround(static_cast<double>(start) / ratio);
    const auto rate = static_cast<long long>(m_rate);
    if (static_cast<double>(rate) == m_rate) {
        const long long common = std::gcd(rate, static_cast<long long>(fileRate));
        const long long outStep = rate / common, inStep = static_cast<long long>(fileRate) / common;
        if (outStep <= kChunk) {
            start = start / outStep * outStep;
            fileStart = start / outStep * inStep;
        }
    }
    if (!m_file.Seek(fileStart))
        return false;
    m_resampler.Reset();
    m_mappedStart = m_mappedEnd = 0;
    m_fileEnded = m_drained = false;
    m_error.clear();
    for (long long skip = frame - start; skip > 0;) {
        const int n = Read(m_settle.data(), static_cast<int>(std::min<long long>(skip, kChunk)));
        if (n <= 0)
            break;
        skip -= n;
    }
    return true;
}

} // namespace lw
