#include "tools/render/RenderInput.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lw::render {

bool RenderInput::Open(const std::string& path, std::string& error)
{
    m_silence = -1;
    // Mono at the file's own rate: the render converts to the host rate
    // itself, with the best converter, where the import reader's is the one
    // fit for reading while the engine plays.
    m_frames = m_file.Open(path, 0, 1);
    if (m_frames <= 0) {
        error = m_file.Error();
        return false;
    }
    m_rate = static_cast<int>(std::lround(m_file.SampleRate()));
    return true;
}

void RenderInput::OpenSilence(long long frames, int rate)
{
    m_file.Close();
    m_silence = m_frames = std::max(0LL, frames);
    m_rate = rate;
}

long RenderInput::Read(float* mono, long frames, std::string& error)
{
    if (m_silence >= 0) {
        const long n = static_cast<long>(std::min<long long>(frames, m_silence));
        std::fill(mono, mono + n, 0.0f);
        m_silence -= n;
        return n;
    }
    long done = 0;
    while (done < frames) {
        const int got = m_file.Read(mono + done, static_cast<int>(std::min<long>(frames - done, INT_MAX)));
        if (got <= 0)
            break;
        done += got;
    }
    // The reader gives what it read before a fault, then nothing and why.
    if (done == 0 && !m_file.Error().empty()) {
        error = "cannot read the audio of the input: " + m_file.Error();
        return -1;
    }
    return done;
}

} // namespace lw::render
