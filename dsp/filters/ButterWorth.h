#pragma once
// Digital Butterworth design (low, high and band pass) by the bilinear
// transform, plus the polynomial helpers that turn pole/zero sets into real
// transfer-function coefficients. Designs run in double precision on fixed
// local arrays and allocate nothing, so a synthesizer may redesign from inside
// its render call.

#include "dsp/base/CComplex.h"
#include "dsp/filters/FilterKinds.h"

namespace lw {

// Capacity of a design: pole and zero arrays of this many entries, so at most
// 19 poles (order 19 for low/high pass, 9 for band pass, which doubles them).
inline constexpr int kMaxDesignRoots = 20;

// Expands prod (1 - roots[i] u), i < n, into n+1 coefficients of u^0..u^n
// (u standing for 1/z). A negative n writes nothing.
void ConvAll(const CComplex* roots, int n, CComplex* coeffs);

// Both root sets expanded; count = n + 1, a = pole polynomial, b = gain x zero
// polynomial (real parts; the sets are conjugate-symmetric).
void PoleZeroToRealAB(double gain, int n, const CComplex* poles, const CComplex* zeros, int& count,
                      double* a, double* b);

// Response scale x prod (e^{j2pi f} - zeros[i]) / (e^{j2pi f} - poles[i]) at the
// normalised frequency f (cycles per sample).
CComplex FilterTransfer(double scale, int n, const CComplex* poles, const CComplex* zeros, double f);

// Pole/zero design. kind: kFilterLow / kFilterHigh (edge f1) or kFilterBand
// (edges f1 < f2); frequencies are fractions of the sample rate in (0, 0.5),
// edges are the -3 dB points. Out: n roots of each set and the gain giving
// unit response at DC (low), Nyquist (high) or (f1 + f2) / 2 (band). An
// unknown kind or order 0 yields a pass-through: n = 0, gain = 1. Orders
// beyond the array capacity are reduced to fit.
void ButterWorth(double& gain, int& n, CComplex* poles, CComplex* zeros, int kind, int order, double f1,
                 double f2 = 0);

// Coefficient form: count = n + 1 entries in a (denominator, a[0] = 1) and b
// (numerator, gain included). a and b need kMaxDesignRoots entries.
void ButterWorth(int& count, double* a, double* b, int kind, int order, double f1, double f2 = 0);

} // namespace lw
