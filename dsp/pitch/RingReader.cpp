#include "dsp/pitch/RingReader.h"

#include <cmath>
#include <numbers>

namespace lw {

namespace {

double BesselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

} // namespace

RingReader::Table::Table()
{
    constexpr double kBeta = 6.0;
    const double half = kTaps / 2.0;
    for (int ph = 0; ph <= kPhases; ++ph) {
        const double frac = static_cast<double>(ph) / kPhases;
        double sum = 0;
        double w[kTaps];
        for (int k = 0; k < kTaps; ++k) {
            // Tap k weighs the sample at (k - 3) from the read's whole sample.
            const double x = static_cast<double>(k - (kTaps / 2 - 1)) - frac;
            const double a = std::numbers::pi * x;
            const double s = x == 0 ? 1.0 : std::sin(a) / a;
            const double r = x / half;
            const double win = r * r < 1 ? BesselI0(kBeta * std::sqrt(1 - r * r)) / BesselI0(kBeta) : 0.0;
            w[k] = s * win;
            sum += w[k];
        }
        // Unit gain at every phase: a steady level reads back unchanged.
        for (int k = 0; k < kTaps; ++k)
            taps[ph][k] = static_cast<float>(w[k] / sum);
    }
}

const RingReader::Table RingReader::s_table;

} // namespace lw
