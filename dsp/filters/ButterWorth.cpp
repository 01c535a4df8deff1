#include "dsp/filters/ButterWorth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lw {

namespace {
constexpr double kPi = std::numbers::pi;
}

void ConvAll(const CComplex* roots, int n, CComplex* coeffs)
{
    if (n < 0)
        return;
    coeffs[0] = CComplex(1, 0);
    for (int k = 1; k <= n; ++k)
        coeffs[k] = CComplex();
    for (int i = 0; i < n; ++i)
        for (int k = i + 1; k >= 1; --k)
            coeffs[k] -= roots[i] * coeffs[k - 1];
}

void PoleZeroToRealAB(double gain, int n, const CComplex* poles, const CComplex* zeros, int& count,
                      double* a, double* b)
{
    n = std::clamp(n, 0, kMaxDesignRoots - 1);
    CComplex pa[kMaxDesignRoots];
    CComplex pb[kMaxDesignRoots];
    ConvAll(poles, n, pa);
    ConvAll(zeros, n, pb);
    count = n + 1;
    for (int k = 0; k <= n; ++k) {
        a[k] = pa[k].re;
        b[k] = gain * pb[k].re;
    }
}

CComplex FilterTransfer(double scale, int n, const CComplex* poles, const CComplex* zeros, double f)
{
    const CComplex z = CComplex::FromPolar(1, 2 * kPi * f);
    CComplex h(scale, 0);
    for (int i = 0; i < n; ++i)
        h = h * ((z - zeros[i]) / (z - poles[i]));
    return h;
}

void ButterWorth(double& gain, int& n, CComplex* poles, CComplex* zeros, int kind, int order, double f1,
                 double f2)
{
    gain = 1;
    n = 0;
    if (kind != kFilterLow && kind != kFilterHigh && kind != kFilterBand)
        return;
    const bool band = kind == kFilterBand;
    order = std::clamp(order, 0, band ? (kMaxDesignRoots - 1) / 2 : kMaxDesignRoots - 1);
    if (order == 0)
        return;

    // Prototype low-pass edge. A band pass is designed as a low pass at fp and
    // then mapped by a second-order all-pass substitution whose parameters
    // (e, d) place the two edges at f1 and f2.
    double fp = f1;
    double ref = 0;
    double e = 0, d = 1;
    if (kind == kFilterHigh) {
        fp = 0.5 - f1;
        ref = 0.5;
    } else if (band) {
        const double fc = 0.5 * (f1 + f2);
        const double alpha = std::cos(2 * kPi * fc) / std::cos(kPi * (f2 - f1));
        e = std::sin(0.5 * std::asin(-alpha));
        d = std::sqrt(1 - e * e);
        const double w2 = 2 * kPi * f2;
        const CComplex w = CComplex(e + d * std::cos(w2), d * std::sin(w2)) /
                           CComplex(d + e * std::cos(w2), e * std::sin(w2));
        const CComplex r(w.im, -w.re);
        double mag = 0, angle = 0;
        (r * r).GetPolar(mag, angle);
        fp = angle / (2 * kPi);
        ref = fc;
    }

    // Analogue poles on the left half circle, bilinear map; zeros at Nyquist.
    const double g = std::tan(kPi * fp);
    for (int i = 0; i < order; ++i) {
        const double theta = 2 * kPi * (0.25 + (i + 0.5) / (2.0 * order));
        const CComplex s = CComplex::FromPolar(1, theta) * CComplex(g, 0);
        poles[i] = (CComplex(1, 0) + s) / (CComplex(1, 0) - s);
        zeros[i] = CComplex(-1, 0);
    }
    n = order;

    if (kind == kFilterHigh) {
        for (int i = 0; i < n; ++i) {
            poles[i] = -poles[i];
            zeros[i] = -zeros[i];
        }
    } else if (band) {
        // Last to first so the expansion can work in place: prototype root i
        // lands in slots 2i and 2i+1.
        for (int i = n - 1; i >= 0; --i) {
            double mag = 0, angle = 0;
            poles[i].GetPolar(mag, angle);
            const CComplex s = CComplex::FromPolar(std::sqrt(mag), 0.5 * angle);
            const CComplex js = CComplex(0, 1) * s;
            const CComplex p = (CComplex(0, d) * s - CComplex(e, 0)) / (CComplex(d, 0) - CComplex(e, 0) * js);
            // Each prototype pole maps to the two roots +-s. For a complex pole
            // the second root is the conjugate of the one its conjugate partner
            // gives, so p and conj(p) complete the set. A real pole on the
            // negative axis (odd orders once the prototype edge passes a
            // quarter of the rate, i.e. wide bands) maps to two distinct real
            // poles; its conjugate would only repeat p.
            CComplex p2 = p.Conj();
            if (poles[i].re < 0 && std::fabs(poles[i].im) <= 1e-9 * std::fabs(poles[i].re))
                p2 = (CComplex(0, -d) * s - CComplex(e, 0)) / (CComplex(d, 0) + CComplex(e, 0) * js);
            const CComplex z0 = zeros[i];
            poles[2 * i] = p;
            poles[2 * i + 1] = p2;
            zeros[2 * i] = z0;
            zeros[2 * i + 1] = -z0;
        }
        n = 2 * order;
    }

    gain = 1.0 / FilterTransfer(1, n, poles, zeros, ref).Abs();
}

void ButterWorth(int& count, double* a, double* b, int kind, int order, double f1, double f2)
{
    CComplex poles[kMaxDesignRoots];
    CComplex zeros[kMaxDesignRoots];
    double gain = 1;
    int n = 0;
    ButterWorth(gain, n, poles, zeros, kind, order, f1, f2);
    PoleZeroToRealAB(gain, n, poles, zeros, count, a, b);
}

} // namespace lw
