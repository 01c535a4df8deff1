#include "dsp/filters/FilterBanks.h"

#include "dsp/filters/ButterWorth.h"

#include <array>
#include <cmath>

namespace lw::CConst {

namespace {

using Bank = std::array<float, kFilterBankSize>;

constexpr int kOrder = 6;
constexpr double kLowEdge = 80.0;
constexpr double kHighEdge = 7000.0;
constexpr int kEdges = kFilterBankBands - 1;

constexpr int kLevels[kFilterBankBands] = {6, 7, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0};
constexpr int kLevelsExtraFast[kFilterBankBands] = {7, 7, 7, 7, 6, 6, 6, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2, 1, 1, 0};
// The vocoder's widened second band reaches 114 Hz, past what the pyramid
// keeps flat at level 7 (103 Hz): it runs a level finer.
constexpr int kLevelsVocoder[kFilterBankBands] = {6, 6, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0};

// minWidth: no band-pass narrower than this many Hz; a narrower one is
// widened about its geometric centre.
Bank Design(const int* levels, double minWidth)
{
    Bank bank{};
    bank[0] = kFilterBankBands;
    bank[1] = kOrder;
    for (int l = 0; l < kFilterBankBands; ++l) {
        const int level = levels[l];
        const double rate = kFilterBankRate / (1 << level);
        double a[kMaxDesignRoots] = {};
        double b[kMaxDesignRoots] = {};
        int count = 0;
        double bandwidth;
        double scale = 1.0;
        if (l == 0) {
            ButterWorth(count, a, b, kFilterLow, kOrder, kLowEdge / rate);
            bandwidth = kLowEdge;
        } else if (l == kFilterBankBands - 1) {
            ButterWorth(count, a, b, kFilterHigh, kOrder, kHighEdge / rate);
            bandwidth = kFilterBankRate / 2 - kHighEdge;
        } else {
            double lo = FilterBankEdge(l - 1), hi = FilterBankEdge(l);
            if (hi - lo < minWidth) {
                // Widened bands overlap their neighbours by about the
                // widening: a harmonic then feeds that many envelopes and
                // carrier bands. Each band's gain comes down by its square
                // root (the voice and the carrier both pass it), so the sum
                // keeps the level of the unwidened bank.
                scale = std::sqrt((hi - lo) / minWidth);
                const double centre2 = lo * hi;
                lo = 0.5 * (std::sqrt(minWidth * minWidth + 4 * centre2) - minWidth);
                hi = lo + minWidth;
            }
            ButterWorth(count, a, b, kFilterBand, kOrder / 2, lo / rate, hi / rate);
            bandwidth = hi - lo;
        }
        // Envelope release: a time constant of four periods of the bandwidth,
        // kept to five decimals.
        const double u = std::exp(-bandwidth / (4.0 * rate));
        float* r = bank.data() + 2 + kFilterBankRecord * l;
        r[0] = static_cast<float>(level);
        r[1] = static_cast<float>(std::round(u * 1e5) / 1e5);
        for (int k = 0; k < count && k <= kOrder; ++k) {
            r[2 + k] = static_cast<float>(a[k]);
            r[9 + k] = static_cast<float>(b[k] * scale);
        }
    }
    return bank;
}

} // namespace

double FilterBankEdge(int k) { return kLowEdge * std::pow(kHighEdge / kLowEdge, k / static_cast<double>(kEdges - 1)); }

const float* FilterBank()
{
    static const Bank bank = Design(kLevels, 0.0);
    return bank.data();
}

const float* FilterBank_ExtraFast()
{
    static const Bank bank = Design(kLevelsExtraFast, 0.0);
    return bank.data();
}

const float* FilterBank_Vocoder()
{
    static const Bank bank = Design(kLevelsVocoder, kVocoderMinBandWidth);
    return bank.data();
}

} // namespace lw::CConst
