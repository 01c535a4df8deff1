#include "dsp/voices/CDesignerWave.h"

#include "dsp/filters/ButterWorth.h"
#include "dsp/filters/CircularDownsample.h"
#include "dsp/voices/ClipFlat.h"
#include "dsp/filters/FilterKinds.h"
#include "sys/foundation/FourCC.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lw {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

int TableLength(int32_t requested)
{
    int l = 2;
    while (l * 2 <= std::min(requested, CDesignerWave::kMaxLength))
        l *= 2;
    return l;
}

double Frac(double x) { return x - std::floor(x); }

// Component types outside 1 ... 5 would push the pulse's duty cycle or the
// clip hardness out of their ranges.
float Type(float t) { return std::clamp(t, 1.0f, 5.0f); }

} // namespace

CDesignerWave::CDesignerWave()
{
    m_filter.Set(kFilterLow, filter_n, filter_a, filter_b);
    m_filter.Clean();
}

void CDesignerWave::Set(const CDesignerParams& params)
{
    m_params = params;
    const int L = TableLength(params.m_Lwave);
    m_length = L;

    const double As = params.m_sine_amplitude;
    const double At = params.m_trisaw_amplitude;
    const double Aq = params.m_square_amplitude;
    const double Ts = Type(params.m_sine_type);
    const double Tt = Type(params.m_trisaw_type);
    const double Tq = Type(params.m_square_type);

    const double harmonics = params.m_sine_harmonics;
    const double G = 26.703538 * harmonics + 0.00001; // 8.5 pi at full harmonics
    const ClipFlat sineShape = ClipFlat::Make(params.m_sine_clipflat, static_cast<float>(1 - 0.02 * Ts));

    const double E = 0.5 + 0.4999 * std::clamp(static_cast<double>(params.m_trisaw_skew), -1.0, 1.0);
    const double F = E / 2;
    const ClipFlat trisawShape = ClipFlat::Make(params.m_trisaw_clipflat, static_cast<float>(1 - 0.02 * Tt));

    const double D = (0.5 - 0.01 * Tq) * std::clamp(static_cast<double>(params.m_square_dutycycle), -1.0, 1.0) + 0.5;
    const double slew = std::clamp(static_cast<double>(params.m_square_slew), 0.0, 1.0);
    const double K = 1 / (2 * slew * slew * slew + 0.001);
    const double A = std::exp(-K);
    const double I = 2 / (1 - A);

    const bool plus = params.m_mix_plus != 0;
    const bool max = params.m_mix_max != 0;
    const bool prod = params.m_mix_prod != 0;

    double count = 0;
    bool negS = false, negP = false, negQ = false;
    // The closing pass (j = L) revisits sample 0 so that the phase count
    // includes the sign changes across the period's end.
    for (int pass = 0; pass <= L; ++pass) {
        const int j = pass == L ? 0 : pass;
        const double t = static_cast<double>(j) / L;

        double s = std::sin(kTwoPi * Ts * t);
        if (harmonics > 0)
            s = std::sin(s * G) / std::min(G, 1.0);
        s = sineShape.Apply(static_cast<float>(s));

        const double x = Frac(Tt * t);
        double P;
        if (x < F)
            P = 2 * x / E;
        else if (x < 1 - F)
            P = 1 - 2 * (x - F) / (1 - E);
        else
            P = 2 * (x - (1 - F)) / E - 1;
        P = trisawShape.Apply(static_cast<float>(P));

        const double xq = Frac(Tq * t + 0.75 + 0.5 * D);
        const double Q = xq < D ? 1 - I * (std::exp(-K * xq / D) - A) : I * (std::exp(-K * (xq - D) / (1 - D)) - A) - 1;

        if (plus)
            p_plus[j] = static_cast<float>(As * s + At * P + Aq * Q);
        if (max)
            p_max[j] = static_cast<float>(std::max({Aq * Q - (1 - Aq), At * P - (1 - At), As * s - (1 - As), -1.0}));
        if (prod) {
            if ((s < 0) != negS) {
                negS = s < 0;
                count += As / 2;
            }
            if ((P < 0) != negP) {
                negP = P < 0;
                count += At / 2;
            }
            if ((Q < 0) != negQ) {
                negQ = Q < 0;
                count += Aq / 2;
            }
            if (pass < L) {
                p_prod[j] = static_cast<float>(std::pow(std::fabs(s), As) * std::pow(std::fabs(P), At) *
                                               std::pow(std::fabs(Q), Aq));
                p_phase[j] = static_cast<float>(count);
            }
        }
    }

    if (prod) {
        const double T = count - p_phase[0];
        const double R = std::round(T); // halves away from zero
        m_prod_totalphase = static_cast<float>(T);
        m_prod_totalphase_rounded = static_cast<float>(R);
        // The linear term closes the table on itself; the synthesizer's
        // phasor puts the true advance per period back.
        for (int j = 0; j < L; ++j) {
            const double angle = kTwoPi * (p_phase[j] + j * (R - T) / L);
            p_prodc[j] = static_cast<float>(p_prod[j] * std::cos(angle));
            p_prods[j] = static_cast<float>(p_prod[j] * std::sin(angle));
        }
    }

    // The played tables of the sum and the maximum are made free of DC: a
    // pulse of width 0.3 averages -0.4, and the remover at the end of the
    // synthesizer takes a while to follow each note that starts (an
    // arpeggio's every step), so each would begin with an offset that the
    // arpeggio's gate then chops into a lasting one. The drawn period (p_)
    // keeps its true shape. The product tables turn with the phasor, so
    // their mean is no DC.
    auto bandLimit = [&](const float* period, float* table, bool zeroMean) {
        m_filter.ActCircular(period, table, L, filter_latency, filter_preRun, 1);
        if (zeroMean) {
            double sum = 0;
            for (int j = 0; j < L; ++j)
                sum += table[j];
            const auto mean = static_cast<float>(sum / L);
            for (int j = 0; j < L; ++j)
                table[j] -= mean;
        }
        CircularDownsampleTwofoldHierarchical(table, L, table + L);
    };
    if (plus)
        bandLimit(p_plus, w_plus, true);
    if (max)
        bandLimit(p_max, w_max, true);
    if (prod) {
        bandLimit(p_prodc, w_prodc, false);
        bandLimit(p_prods, w_prods, false);
    }

    SetNoiseFilter();
}

void CDesignerWave::SetNoiseFilter()
{
    const double fs = m_params.m_FS;
    const double d = std::clamp(static_cast<double>(m_params.m_noise_filter), -1.0, 1.0);
    const bool voiced = m_params.m_noise_type == static_cast<float>(FourCC("VC"));

    double gain = 1, f1 = 0, f2 = 0, beta = 0;
    int kind = kFilterLow, order = 0;
    if (d < 0) {
        kind = kFilterLow;
        order = 4;
        f1 = (15000 - 14800 * std::sqrt(-d)) / fs;
        beta = std::clamp(-4 * d, 0.0, 1.0);
        gain = 15000 / (15000 - 14000 * std::sqrt(-d));
    } else {
        kind = kFilterBand;
        order = 2;
        f1 = (1000 + 5000 * d * d) / fs;
        f2 = 8000 / fs;
        beta = std::clamp(2 * d, 0.0, 1.0);
        gain = 1 + d * d * d * (voiced ? 50 : 1);
    }
    // A rate too low for the band edges (or none at all) leaves the noise
    // unfiltered rather than designing an unstable filter. At the knob's
    // centre the blended filter is the identity: say so, so that nobody
    // runs it.
    const bool valid = std::isfinite(fs) && f1 > 0 && f1 < 0.5 && (kind != kFilterBand || (f2 > f1 && f2 < 0.5));
    const bool identity = beta == 0 && gain == 1;
    if (!valid || identity) {
        m_noise_filter_nab = 1;
        m_noise_filter_a[0] = m_noise_filter_b[0] = 1;
        return;
    }

    double designGain = 1;
    int n = 0;
    CComplex poles[kMaxDesignRoots], zeros[kMaxDesignRoots];
    ButterWorth(designGain, n, poles, zeros, kind, order, f1, f2);
    double a[kMaxDesignRoots], b[kMaxDesignRoots];
    int count = 0;
    PoleZeroToRealAB(designGain * gain, n, poles, zeros, count, a, b);
    count = std::min(count, 10);
    m_noise_filter_nab = count;
    // Blending the numerator towards the denominator fades the filter out
    // towards the knob's centre, where the noise passes unchanged.
    for (int k = 0; k < count; ++k) {
        m_noise_filter_a[k] = a[k];
        m_noise_filter_b[k] = b[k] + (1 - beta) * (a[k] - b[k]);
    }
}

} // namespace lw
