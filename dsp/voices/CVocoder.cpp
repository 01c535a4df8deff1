/*
 * Runs the channel vocoder in blocks of at most CSubSampler::kMaxBlock samples. Each block enters
 * voice and carrier into their pyramids and zeroes the output pyramid. Every band, visited in the
 * direction of the formant shift, filters both signals with the same section at its pyramid level
 * and follows the voice envelope. It builds the applied level from FormantSplit's own/start/slope,
 * holds it by the strobe if needed, and adds the weighted carrier band into its output level. Up
 * then sums the pyramid to full rate. Band state lives in the member arrays across blocks, with
 * tiny values flushed to zero.
 */
#include "dsp/voices/CVocoder.h"

#include "dsp/base/CMath.h"
#include "dsp/voices/FormantSplit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lw {

namespace {

// Magnitudes below 1e-20 become exactly zero, so decaying states settle instead of shrinking on
// towards the denormal range.
inline float Flush(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

// One sixth-order section in Direct Form I; x and y hold the newest value
// first. The band-pass rows of the banks are antisymmetric
// (b0, 0, -3 b0, 0, 3 b0, 0, -b0): half the multiplications suffice.
struct Section {
    float a1, a2, a3, a4, a5, a6;
    float b0, b1, b2, b3, b4, b5, b6;
    bool antisymmetric;

    // A 16-float bank record: r[0] pyramid level, r[1] the release value u, r[3..8] a1..a6,
    // r[9..15] b0..b6. r[2] is not read here.
    explicit Section(const float* r)
        : a1(r[3]), a2(r[4]), a3(r[5]), a4(r[6]), a5(r[7]), a6(r[8]), b0(r[9]), b1(r[10]), b2(r[11]), b3(r[12]),
          b4(r[13]), b5(r[14]), b6(r[15]),
          antisymmetric(b1 == 0.0f && b3 == 0.0f && b5 == 0.0f && b4 == -b2 && b6 == -b0)
    {
    }

    float Step(float x0, float* x, float* y) const
    {
        // With b1 = b3 = b5 = 0, b4 = -b2 and b6 = -b0, the short form b0 (x0 - x[5]) + b2 (x[1] -
        // x[3]) equals the full sum.
        const float ff = antisymmetric ? b0 * (x0 - x[5]) + b2 * (x[1] - x[3])
                                       : b0 * x0 + b1 * x[0] + b2 * x[1] + b3 * x[2] + b4 * x[3] + b5 * x[4] +
                                             b6 * x[5];
        const float o = ff - a1 * y[0] - a2 * y[1] - a3 * y[2] - a4 * y[3] - a5 * y[4] - a6 * y[5];
        for (int k = 6; k >= 1; --k)
            x[k] = x[k - 1];
        x[0] = x0;
        for (int k = 5; k >= 1; --k)
            y[k] = y[k - 1];
        y[0] = o;
        return o;
    }
};

} // namespace

CVocoder::CVocoder() { Clean(); }

void CVocoder::Clean()
{
    m_ssexc.Clean();
    m_sscar.Clean();
    m_ssout.Clean();
    std::memset(m_xe, 0, sizeof m_xe);
    std::memset(m_xc, 0, sizeof m_xc);
    std::memset(m_ye, 0, sizeof m_ye);
    std::memset(m_yc, 0, sizeof m_yc);
    std::memset(m_RS, 0, sizeof m_RS);
    std::memset(m_pRS, 0, sizeof m_pRS);
    std::memset(m_Z, 0, sizeof m_Z);
    std::memset(m_RCar, 0, sizeof m_RCar);
    m_tstrobo = 0;
}

void CVocoder::Act(const float* exc, const float* car, float* out, int n, const float* bank, const float* gains,
                   float formantshift, float slew, int strobe, bool pause, float t, float envmix, float topmix,
                   bool test)
{
    if (n <= 0)
        return;
    // Without voice, carrier or bank, the output is silenced and no state advances.
    if (!exc || !car || !bank) {
        if (out)
            std::fill(out, out + n, 0.0f);
        return;
    }
    // The pyramids hold one block of at most kMaxBlock samples; longer calls
    // run as consecutive blocks, which stream seamlessly.
    while (n > 0) {
        const int m = std::min(n, CSubSampler::kMaxBlock);
        ActBlock(exc, car, out, m, bank, gains, formantshift, slew, strobe, pause, t, envmix, topmix, test);
        exc += m;
        car += m;
        if (out)
            out += m;
        n -= m;
    }
}

void CVocoder::ActBlock(const float* exc, const float* car, float* out, int n, const float* bank,
                        const float* gains, float formantshift, float slew, int strobe, bool pause, float t,
                        float envmix, float topmix, bool test)
{
    m_ssexc.EnterData(exc, n);
    m_sscar.EnterData(car, n);
    m_ssout.EnterZero(n);

    const int P = std::max(1, strobe);
    m_tstrobo = CMath::imod(m_tstrobo, P);
    // bank[0] holds the band count, clamped to 0 ... 100. The records follow from bank + 2, 16
    // floats each.
    const int B = std::clamp(static_cast<int>(bank[0]), 0, kMaxBands);
    // Outside test mode the band count makes up for the bank splitting the
    // voice's level into B envelopes.
    const float A0 = test ? 1.0f : static_cast<float>(B);
    // These are the mean envelopes one block apart; ae ramps from the older to the newer across
    // each band's samples, as the reference for envmix.
    float mean0 = 0, mean1 = 0;
    for (int l = 0; l < B; ++l) {
        mean0 += m_pRS[l];
        mean1 += m_RS[l];
    }
    if (B > 0) {
        mean0 /= static_cast<float>(B);
        mean1 /= static_cast<float>(B);
    }
    const bool ascending = formantshift >= 0.0f;

    for (int idx = 0; idx < B; ++idx) {
        const int l = ascending ? idx : B - 1 - idx;
        const float* r = bank + 2 + 16 * l;
        const int L = std::clamp(static_cast<int>(r[0]), 0, CSubSampler::kLevels - 1);
        const float u = r[1];
        const Section sec(r);

        const float G = A0 * (gains ? gains[l] : 1.0f);
        // The old envelope is saved before this band updates m_RS. Bands visited earlier already
        // hold new values, which FormantSplit ramps towards.
        m_pRS[l] = m_RS[l];

        const int N = m_ssexc.Size(L);
        const float* xe = m_ssexc.Data(L);
        const float* xc = m_sscar.Data(L);
        float* yo = m_ssout.Data(L);

        float own, start, slope;
        FormantSplit(l, formantshift, B, N, m_RS, m_pRS, own, start, slope);
        own *= G;
        start *= G;
        slope *= G;

        // decay = 1 - slew (1 - u). For example, slew 1 keeps u, while slew 0.5 with u = 0.99
        // gives 0.995, a slower release.
        const float decay = static_cast<float>(1.0 - static_cast<double>(slew) * (1.0 - static_cast<double>(u)));
        const int step = 1 << L;
        float ae = mean0;
        // A level with no samples in this block (N = 0) gets no ramp.
        const float aeStep = N > 0 ? (mean1 - mean0) / static_cast<float>(N) : 0.0f;
        const float kc = 0.05f * u;
        // A band whose level sample spans half the period or more cannot
        // hold between boundaries: it follows every sample.
        const bool strobing = step < P / 2;
        int counter = m_tstrobo;
        const bool top = l == B - 1;

        float o = m_RS[l], Zl = m_Z[l], RCar = m_RCar[l];
        for (int i = 0; i < N; ++i) {
            const float c = sec.Step(xc[i], m_xc[l], m_yc[l]);
            const float e = sec.Step(xe[i], m_xe[l], m_ye[l]);
            if (!pause) {
                const float ax = std::fabs(e);
                o = ax > o ? ax : o * decay;
            }
            const float candidate = own * o + start;
            if (!strobing) {
                Zl = candidate;
            } else {
                // The counter advances by the band's sample spacing in engine samples. For
                // example, with L = 2 and P = 64, the level is taken every 16th band sample, once
                // per 64 engine samples.
                counter += step;
                if (counter >= P) {
                    counter -= P;
                    Zl = candidate;
                }
            }
            if (test) {
                yo[i] += c * G;
            } else {
                // The noise floor t is subtracted first; envmix then blends from the mean ae (0)
                // to the band's own level (1), and the result is never negative.
                const float a = std::max((std::max(Zl - t, 0.0f) - ae) * envmix + ae, 0.0f);
                // For the top band, topmix 1 passes the filtered voice e in place of the vocoded
                // carrier.
                yo[i] += top ? c * a * (1 - topmix) + e * topmix : c * a;
            }
            start += slope;
            ae += aeStep;
            // RCar is a one-pole average of |c| with coefficient 0.05 u.
            RCar += kc * (std::fabs(c) - RCar);
        }
        m_RS[l] = Flush(o);
        m_Z[l] = Zl;
        m_RCar[l] = Flush(RCar);
        for (int k = 0; k < 6; ++k) {
            m_ye[l][k] = Flush(m_ye[l][k]);
            m_yc[l][k] = Flush(m_yc[l][k]);
        }
    }

    // Every band starts its counter from the same m_tstrobo, which advances once per block in
    // engine samples.
    m_tstrobo += n;
    if (out) {
        // With out null, the envelopes still update but the output pyramid is never summed.
        m_ssout.Up();
        std::memcpy(out, m_ssout.Data(0), sizeof(float) * static_cast<size_t>(n));
    }
}

} // namespace lw
