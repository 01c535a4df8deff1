#include "dsp/filters/CEqualizer.h"

#include "dsp/base/CMath.h"
#include "dsp/voices/FormantSplit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lw {

namespace {

// Flushes values in the denormal range; slow envelopes and filter tails
// would otherwise crawl through it for a long time.
inline float Flush(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

} // namespace

CEqualizer::CEqualizer() { Clean(); }

void CEqualizer::Clean()
{
    std::memset(m_x, 0, sizeof m_x);
    std::memset(m_y, 0, sizeof m_y);
    std::memset(m_RS, 0, sizeof m_RS);
    std::memset(m_R, 0, sizeof m_R);
    std::memset(m_Z, 0, sizeof m_Z);
    std::memset(m_Rstart, 0, sizeof m_Rstart);
    std::memset(m_Rend, 0, sizeof m_Rend);
    m_ssin.Clean();
    m_ssout.Clean();
    m_tstrobo = 0;
    m_dither = CMath::XorShift{};
}

float CEqualizer::CorrectionFactor(int band)
{
    // Per-band trims of the pass-band gain that even out the bank's summed
    // response where neighbouring skirts overlap.
    static constexpr float kFactor[23] = {0.84f, 0.85f, 1.12f, 1.2f, 1.15f, 1.25f, 1.3f, 1.25f,
                                          1.3f,  1.15f, 1.25f, 1.25f, 1.25f, 1.25f, 1.25f, 1.15f,
                                          1.1f,  1.1f,  1.2f, 1.2f,  1.2f,  1.1f,  0.7f};
    if (band < 0)
        return 1.0f;
    return band < 23 ? kFactor[band] : 1.0f;
}

void CEqualizer::Act(float* in, float* out, int n, const float* bank, const float* gains, float formantshift,
                     float slew, int strobe, float threshold)
{
    if (!in || !bank || n <= 0)
        return;
    // The pyramids hold one block of at most kMaxBlock samples; longer calls
    // run as consecutive blocks, which stream seamlessly.
    while (n > 0) {
        const int m = std::min(n, CSubSampler::kMaxBlock);
        ActBlock(in, out, m, bank, gains, formantshift, slew, strobe, threshold);
        in += m;
        if (out)
            out += m;
        n -= m;
    }
}

void CEqualizer::ActBlock(float* in, float* out, int n, const float* bank, const float* gains, float formantshift,
                          float slew, int strobe, float threshold)
{
    const int P = std::max(1, strobe);
    m_tstrobo = CMath::imod(m_tstrobo, P);
    const bool process = out != nullptr;

    if (slew < 1.0f)
        for (int i = 0; i < n; ++i)
            in[i] += (m_dither.Next() - 0.5f) * 1e-5f;

    m_ssin.EnterData(in, n);
    if (process)
        m_ssout.EnterZero(n);

    const int bands = std::clamp(static_cast<int>(bank[0]), 0, kMaxBands);
    // Borrowed envelopes must be of this block: visit in the direction of
    // the shift so the lender comes first.
    if (formantshift >= 0.0f) {
        for (int l = 0; l < bands; ++l)
            Band(l, bank + 2 + 16 * l, gains, formantshift, slew, P, threshold, bands, process);
    } else {
        for (int l = bands - 1; l >= 0; --l)
            Band(l, bank + 2 + 16 * l, gains, formantshift, slew, P, threshold, bands, process);
    }

    m_tstrobo += n;

    if (process) {
        m_ssout.Up();
        std::memcpy(out, m_ssout.Data(0), sizeof(float) * static_cast<size_t>(n));
    }
}

void CEqualizer::Band(int l, const float* r, const float* gains, float formantshift, float slew, int P,
                      float threshold, int bands, bool process)
{
    const int L = std::clamp(static_cast<int>(r[0]), 0, CSubSampler::kLevels - 1);
    const float u = r[1];
    const float a1 = r[3], a2 = r[4], a3 = r[5], a4 = r[6], a5 = r[7], a6 = r[8];
    const float f = CorrectionFactor(l);
    const float b0 = r[9] * f, b1 = r[10] * f, b2 = r[11] * f, b3 = r[12] * f, b4 = r[13] * f, b5 = r[14] * f,
                b6 = r[15] * f;

    const int W = m_ssin.Size(L);
    const float* x = m_ssin.Data(L);

    float* hx = m_x[l];
    float* hy = m_y[l];
    float x1 = hx[0], x2 = hx[1], x3 = hx[2], x4 = hx[3], x5 = hx[4], x6 = hx[5], x7 = hx[6];
    float y1 = hy[0], y2 = hy[1], y3 = hy[2], y4 = hy[3], y5 = hy[4], y6 = hy[5];
    float R = m_R[l];

    if (!process) {
        // The band-pass rows of the banks are antisymmetric (b0, 0, -3b0, 0,
        // 3b0, 0, -b0): half the multiplications suffice.
        const bool antisymmetric = b1 == 0.0f && b3 == 0.0f && b5 == 0.0f;
        for (int i = 0; i < W; ++i) {
            const float x0 = x[i];
            const float ff = antisymmetric ? b0 * (x0 - x6) + b2 * (x2 - x4)
                                           : b0 * x0 + b1 * x1 + b2 * x2 + b3 * x3 + b4 * x4 + b5 * x5 + b6 * x6;
            const float y = ff - a1 * y1 - a2 * y2 - a3 * y3 - a4 * y4 - a5 * y5 - a6 * y6;
            x7 = x6, x6 = x5, x5 = x4, x4 = x3, x3 = x2, x2 = x1, x1 = x0;
            y6 = y5, y5 = y4, y4 = y3, y3 = y2, y2 = y1, y1 = y;
            const float ay = std::fabs(y);
            R = ay > R ? ay : R * u;
        }
        m_Rstart[l] = 0.0f;
        m_Rend[l] = 0.0f;
    } else {
        float own, start, slope;
        FormantSplit(l, formantshift, bands, W, m_Rend, m_Rstart, own, start, slope);
        if (gains) {
            own *= gains[l];
            start *= gains[l];
            slope *= gains[l];
        }
        const float decay = static_cast<float>(1.0 - static_cast<double>(slew) * (1.0 - static_cast<double>(u)));
        const float floorDen = slew * slew * threshold;
        const int step = 1 << L;
        // A band whose level sample spans half the period or more cannot
        // hold between boundaries: it follows its target every sample.
        const bool strobing = step < P / 2;
        int counter = m_tstrobo;
        float RS = m_RS[l], Z = m_Z[l];
        float* o = m_ssout.Data(L);
        double sumEnv = 0.0, sumIdxEnv = 0.0;
        for (int i = 0; i < W; ++i) {
            const float x0 = x[i];
            const float y = b0 * x0 + b1 * x1 + b2 * x2 + b3 * x3 + b4 * x4 + b5 * x5 + b6 * x6 - a1 * y1 - a2 * y2 -
                            a3 * y3 - a4 * y4 - a5 * y5 - a6 * y6;
            x7 = x6, x6 = x5, x5 = x4, x4 = x3, x3 = x2, x2 = x1, x1 = x0;
            y6 = y5, y5 = y4, y4 = y3, y3 = y2, y2 = y1, y1 = y;
            const float ay = std::fabs(y);
            RS = ay > RS ? ay : RS * decay;
            if (!(strobing && step + counter < P))
                Z = own * RS + start;
            if (strobing) {
                counter += step;
                if (counter >= P)
                    counter -= P;
            }
            R = ay > R ? ay : R * u;
            const float e = std::max(Z - threshold, 0.0f);
            const float den = floorDen + R;
            // den is 0 only when the band and the floor are both exactly
            // silent; nothing is added then (rather than 0/0).
            if (den > 0.0f)
                o[i] += y * e / den;
            start += slope;
            sumEnv += RS;
            sumIdxEnv += static_cast<double>(i) * RS;
        }
        if (W > 0) {
            const double z = 0.5 * W * (W + 1.0);
            m_Rend[l] = static_cast<float>((sumIdxEnv + sumEnv) / z);
            m_Rstart[l] = static_cast<float>((W * sumEnv - sumIdxEnv) / z);
        } else {
            m_Rstart[l] = m_Rend[l];
        }
        m_RS[l] = Flush(RS);
        m_Z[l] = Z;
    }
    m_R[l] = Flush(R);

    hx[0] = x1, hx[1] = x2, hx[2] = x3, hx[3] = x4, hx[4] = x5, hx[5] = x6, hx[6] = x7;
    hy[0] = Flush(y1), hy[1] = Flush(y2), hy[2] = Flush(y3), hy[3] = Flush(y4), hy[4] = Flush(y5),
    hy[5] = Flush(y6);
}

} // namespace lw
