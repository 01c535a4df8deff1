#include "dsp/effects/CRepeater.h"

#include "dsp/base/CMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lw {

CRepeater::CRepeater() { ResetDetector(); }

void CRepeater::ResetDetector()
{
    CDetect& d = m_detector;
    d.m_uselowpass = true;
    d.x0 = d.x1 = d.x2 = 0;
    d.y0 = d.y1 = d.y2 = 0;
    d.m_sqvolume = 0;
    d.m_noise = 0.25f;
    d.m_signal = 0;
    d.m_detect = false;
    if (!(d.m_FS > 0))
        d.m_FS = 44100;
}

void CRepeater::Init(float fs, float seconds, bool autostart)
{
    m_pbuf.reset();
    m_FS = fs > 0 ? fs : 44100.0f;
    m_detector.m_FS = m_FS;
    m_autostartcycle = autostart;
    m_nmax = std::max(static_cast<int>(std::lround(seconds * m_FS)), 0);
    m_npre = static_cast<int>(std::lround(0.2 * m_FS));
    // Recording goes on while the phrase plays back, one block ahead of the
    // reader; the slack of one block keeps a phrase whose length is exactly
    // a power of two from overwriting its own first samples.
    m_nbuf = CMath::RoundUpToPowerOfTwo(m_nmax + m_npre + kMaxBlock);
    m_abuf = m_nbuf - 1;
    m_pbuf = MakeZeroedFloats(static_cast<size_t>(m_nbuf));
    m_state = kPaused;
    Clean();
}

void CRepeater::Clean()
{
    if (m_state == kNotInitialised)
        return;
    ResetDetector();
    m_pwrite = 0;
    m_pread = 0;
    m_pend = 0;
    // The first pre-roll reads the slots just before index 0.
    std::fill(m_pbuf.get() + (m_nbuf - m_npre), m_pbuf.get() + m_nbuf, 0.0f);
    m_state = m_autostartcycle ? kIdle : kPaused;
}

void CRepeater::Act(const float* in, float* out, int n)
{
    if (m_state == kNotInitialised) {
        // The engine takes out as the voice input: stale samples must not sound.
        std::fill(out, out + std::max(n, 0), 0.0f);
        return;
    }
    for (int w = 0; w < n; w += kMaxBlock)
        ActBlock(in + w, out + w, std::min(kMaxBlock, n - w));
}

void CRepeater::ActBlock(const float* in, float* out, int n)
{
    float* const ring = m_pbuf.get();
    for (int i = 0; i < n; ++i)
        ring[(m_pwrite + i) & m_abuf] = in[i];
    m_pwrite += n;

    const bool voice = m_detector.Act(in, n);

    if (m_state == kIdle && voice) {
        m_pread = m_pwrite - m_npre;
        m_state = kListening;
    }
    if (m_state != kListening && m_state != kRepeating) {
        // Waiting can last for hours; only the masked position matters here.
        m_pwrite &= m_abuf;
        std::fill(out, out + n, 0.0f);
        return;
    }
    if (m_state == kListening) {
        if (voice && (m_pwrite + n) - (m_pread + m_npre) <= m_nmax) {
            std::fill(out, out + n, 0.0f);
            return;
        }
        m_pend = m_pwrite;
        m_state = kRepeating;
    }
    for (int i = 0; i < n; ++i) {
        if (m_pread == m_pend) {
            std::fill(out + i, out + n, 0.0f);
            Clean();
            return;
        }
        out[i] = ring[m_pread & m_abuf];
        ++m_pread;
    }
    if (m_pread == m_pend)
        Clean();
}

} // namespace lw
