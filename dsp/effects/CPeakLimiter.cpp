#include "dsp/effects/CPeakLimiter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace lw {

namespace {

constexpr uint32_t kMask = 127;
constexpr double kReleaseSeconds = 0.06;
// Within 0.0001 dB of 1 the release has arrived: the gain is 1 again, and
// the output bit-exact.
constexpr double kSettled = 1.0 - 1e-5;

} // namespace

void CPeakLimiter::Init(float fs)
{
    const double rate = fs > 0 ? fs : 44100.0;
    m_release = 1.0 - std::exp(-1.0 / (kReleaseSeconds * rate));
    Clean();
}

void CPeakLimiter::Clean()
{
    std::fill(std::begin(m_delayL), std::end(m_delayL), 0.0f);
    std::fill(std::begin(m_delayR), std::end(m_delayR), 0.0f);
    std::fill(std::begin(m_box), std::end(m_box), 1.0f);
    m_holdFront = m_holdBack = 0;
    m_envelope = 1.0;
    m_boxPos = 0;
    m_boxSum = kWindow;
    m_reduced = 0;
    m_frame = 0;
    m_lowestGain = 1.0f;
}

void CPeakLimiter::Act(float* left, float* right, int n)
{
    static_assert(kRing > kWindow && kRing > kLatency && (kRing & (kRing - 1)) == 0);
    for (int i = 0; i < n; ++i) {
        const int64_t t = m_frame++;
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        const float need = peak > kCeiling ? kCeiling / peak : 1.0f;

        // The smallest need over the last kWindow frames.
        while (m_holdBack != m_holdFront && m_holdGain[(m_holdBack - 1) & kMask] >= need)
            --m_holdBack;
        m_holdGain[m_holdBack & kMask] = need;
        m_holdFrame[m_holdBack & kMask] = t;
        ++m_holdBack;
        while (m_holdFrame[m_holdFront & kMask] <= t - kWindow)
            ++m_holdFront;
        const float held = m_holdGain[m_holdFront & kMask];

        // Down at once, up with the release (never above what is held).
        if (held <= m_envelope)
            m_envelope = held;
        else {
            m_envelope += (held - m_envelope) * m_release;
            if (m_envelope > kSettled && held == 1.0f)
                m_envelope = 1.0;
        }
        const float envelope = static_cast<float>(m_envelope);

        // The straight ramp: the mean of the last kWindow envelopes.
        const float old = m_box[m_boxPos];
        m_reduced -= old < 1.0f;
        m_boxSum -= old;
        m_box[m_boxPos] = envelope;
        m_reduced += envelope < 1.0f;
        m_boxSum += envelope;
        m_boxPos = m_boxPos + 1 == kWindow ? 0 : m_boxPos + 1;
        float gain = 1.0f;
        if (m_reduced == 0)
            m_boxSum = kWindow; // no rounding left over from the reduction
        else
            gain = std::min(1.0f, static_cast<float>(m_boxSum / kWindow));
        m_lowestGain = std::min(m_lowestGain, gain);

        const uint32_t in = static_cast<uint32_t>(t) & kMask;
        const uint32_t out = static_cast<uint32_t>(t - kLatency) & kMask;
        m_delayL[in] = left[i];
        m_delayR[in] = right[i];
        left[i] = m_delayL[out] * gain;
        right[i] = m_delayR[out] * gain;
    }
}

} // namespace lw
