// Butterworth designs and the two constant filter banks, judged by their
// frequency responses.

#include "dsp/filters/ButterWorth.h"
#include "dsp/filters/CFilter.h"
#include "dsp/filters/FilterBanks.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace lw;

namespace {

// Magnitude in dB of b(z)/a(z) at f cycles per sample.
template <typename T>
double ResponseDb(const T* a, const T* b, int count, double f)
{
    // Both polynomials are summed term by term at z^-k = e^(-j·2πfk), so a[] and b[] must each
    // hold count coefficients. At f = 0 every zk is 1, and the result is 20·log10 of
    // sum(b)/sum(a).
    CComplex num, den;
    for (int k = 0; k < count; ++k) {
        const CComplex zk = CComplex::FromPolar(1, -2 * std::numbers::pi * f * k);
        num += zk * CComplex(b[k]);
        den += zk * CComplex(a[k]);
    }
    return 20 * std::log10((num / den).Abs());
}

// 10·log10(0.5) ≈ -3.0103 dB, the level at which a Butterworth edge sits.
constexpr double kEdgeDb = -3.0103; // half power

// f1 and f2 are in cycles per sample, and f2 is read only for band designs. ref is where the gain
// must be exactly 0 dB: 0 for low pass, 0.5 (Nyquist) for high pass, inside the band for band
// pass.
struct DesignCase {
    int kind;
    int order;
    double f1, f2;
    double ref;
};

} // namespace

TEST(ButterWorth, UnitGainAtReferenceAndHalfPowerAtEdges)
{
    // Wide odd-order bands take the path where a real prototype pole lies on
    // the negative axis.
    const DesignCase cases[] = {
        {kFilterLow, 4, 0.1, 0, 0},          {kFilterLow, 6, 80 / 689.0625, 0, 0},
        {kFilterLow, 1, 0.3, 0, 0},          {kFilterLow, 19, 0.2, 0, 0},
        {kFilterHigh, 3, 0.2, 0, 0.5},       {kFilterHigh, 6, 7000 / 44100.0, 0, 0.5},
        {kFilterBand, 3, 0.1, 0.2, 0.15},    {kFilterBand, 3, 0.142, 0.174, 0.158},
        {kFilterBand, 9, 0.05, 0.07, 0.06},  {kFilterBand, 1, 0.02, 0.3, 0.16},
        {kFilterBand, 3, 0.02, 0.3, 0.16},   {kFilterBand, 5, 0.01, 0.45, 0.23},
        {kFilterBand, 4, 0.01, 0.45, 0.23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << std::hex << c.kind << std::dec << " order " << c.order
                                        << " f " << c.f1 << ".." << c.f2);
        // A band design doubles the root count, so order 19 low pass and order 9 band pass both
        // need these arrays to hold at least 19 and 18 roots.
        CComplex poles[kMaxDesignRoots], zeros[kMaxDesignRoots];
        double gain = 0;
        int n = 0;
        ButterWorth(gain, n, poles, zeros, c.kind, c.order, c.f1, c.f2);
        // Each prototype pole becomes a pair in a band design, so order 3 band gives 6 roots,
        // while low and high pass keep order roots.
        ASSERT_EQ(n, c.kind == kFilterBand ? 2 * c.order : c.order);
        auto db = [&](double f) { return lwtest::Db(FilterTransfer(gain, n, poles, zeros, f).Abs()); };
        // Every pole inside the unit circle keeps the filter stable.
        for (int i = 0; i < n; ++i)
            EXPECT_LT(poles[i].Abs(), 1.0);
        EXPECT_NEAR(db(c.ref), 0.0, 1e-9);
        // The pass band's own centre (the arithmetic one for narrow bands) is
        // where the edges are measured from.
        double top = 0;
        if (c.kind == kFilterBand) {
            // f0 is the prewarped geometric centre, tan(πf0) = sqrt(tan(πf1)·tan(πf2)). For
            // 0.1..0.2 that is about 0.144, a little below the arithmetic 0.15.
            const double f0 = std::atan(std::sqrt(std::tan(M_PI * c.f1) * std::tan(M_PI * c.f2))) / M_PI;
            top = db(f0);
            EXPECT_NEAR(db(c.f2) - top, kEdgeDb, 1e-3);
            // Sampling 2% either side of f0, with 1e-6 slack, checks that f0 is a local peak.
            EXPECT_GE(top + 1e-6, db(f0 * 0.98)); // a maximum
            EXPECT_GE(top + 1e-6, db(f0 * 1.02));
        }
        // For low and high pass top stays 0, so the edge is judged against 0 dB. For band pass it
        // is judged against the measured peak.
        EXPECT_NEAR(db(c.f1) - top, kEdgeDb, 1e-3);
        // Well outside the pass band the response keeps falling.
        const double stop = c.kind == kFilterLow ? std::min(0.49, 2 * c.f1) : c.f1 / 2;
        EXPECT_LT(db(stop), -5.0 * c.order);
    }
    // The coefficient form agrees with the pole/zero form.
    double a[kMaxDesignRoots], b[kMaxDesignRoots];
    int count = 0;
    // The coefficient form of an order 3 band has 6 roots, so each polynomial has 7 coefficients.
    ButterWorth(count, a, b, kFilterBand, 3, 0.02, 0.3);
    ASSERT_EQ(count, 7);
    EXPECT_NEAR(ResponseDb(a, b, count, 0.16), 0.0, 1e-9);
    // The two edges of the band come out at equal level.
    EXPECT_NEAR(ResponseDb(a, b, count, 0.02), ResponseDb(a, b, count, 0.3), 1e-6);
}

TEST(ButterWorth, KnownCoefficients)
{
    double a[kMaxDesignRoots], b[kMaxDesignRoots];
    int count = 0;
    ButterWorth(count, a, b, kFilterLow, 4, 0.1);
    // The expected values are printed to five or six decimals, so each tolerance is half of the
    // last printed digit.
    const double la[] = {1, -2.36951, 2.31399, -1.05467, 0.18738};
    const double lb[] = {0.004824, 0.019297, 0.028946, 0.019297, 0.004824};
    ASSERT_EQ(count, 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(a[k], la[k], 0.5e-5);
        EXPECT_NEAR(b[k], lb[k], 0.5e-6);
    }

    ButterWorth(count, a, b, kFilterBand, 3, 0.1, 0.2);
    // The numerator is b0·(1 - z^-2)^3, three zeros at +1 and three at -1: 1, 0, -3, 0, 3, 0, -1
    // times 0.018099.
    const double bb[] = {0.018099, 0, -0.054297, 0, 0.054297, 0, -0.018099};
    ASSERT_EQ(count, 7);
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(b[k], bb[k], 0.5e-6);

    // High pass: every zero at +1.
    CComplex poles[kMaxDesignRoots], zeros[kMaxDesignRoots];
    double gain = 0;
    int n = 0;
    ButterWorth(gain, n, poles, zeros, kFilterHigh, 3, 0.2);
    ASSERT_EQ(n, 3);
    for (int i = 0; i < n; ++i) {
        EXPECT_DOUBLE_EQ(zeros[i].re, 1.0);
        EXPECT_DOUBLE_EQ(zeros[i].im, 0.0);
        EXPECT_LT(poles[i].Abs(), 1.0);
    }
    // A high pass has unit gain at Nyquist, f = 0.5.
    EXPECT_NEAR(FilterTransfer(gain, n, poles, zeros, 0.5).Abs(), 1.0, 1e-12);
}

TEST(ButterWorth, OrderZeroAndUnknownKindPassThrough)
{
    // Order 0 and an unrecognised kind both yield the identity, a single coefficient 1 over 1.
    // count starts at -1 to show it gets written.
    for (int kind : {kFilterLow, FourCC("what")}) {
        double a[kMaxDesignRoots], b[kMaxDesignRoots];
        int count = -1;
        ButterWorth(count, a, b, kind, kind == kFilterLow ? 0 : 4, 0.1);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(a[0], 1.0);
        EXPECT_EQ(b[0], 1.0);
    }
}

TEST(CComplex, GetPolar)
{
    // On the negative real axis the expected angle is -π, not +π, and zero gives magnitude 0 with
    // angle 0.
    struct {
        CComplex c;
        double mag, angle;
    } const cases[] = {
        {{-1, 0}, 1, -std::numbers::pi}, {{0, 0}, 0, 0},  {{0, 2}, 2, std::numbers::pi / 2},
        {{-1, 1}, std::sqrt(2.0), 3 * std::numbers::pi / 4}, {{-1, -1e-3}, std::hypot(1, 1e-3), -std::numbers::pi + 1e-3},
        {{3, -4}, 5, std::atan2(-4, 3)},
    };
    for (const auto& c : cases) {
        double m = -1, a = -1;
        c.c.GetPolar(m, a);
        EXPECT_NEAR(m, c.mag, 1e-12);
        EXPECT_NEAR(a, c.angle, 1e-6);
    }
}

TEST(ButterWorth, SixthOrderBandThroughCFilterPassesCentreRejectsOctaves)
{
    double a[kMaxDesignRoots], b[kMaxDesignRoots];
    int count = 0;
    // These edges are about 0.0907 and 0.1143 cycles per sample, and order 3 band is sixth order.
    // The octave tones must be at least 40 dB down.
    const double fs = 44100, lo = 4000, hi = 5040;
    ButterWorth(count, a, b, kFilterBand, 3, lo / fs, hi / fs);
    const double centre = (lo + hi) / 2;
    struct {
        double freq, minDb, maxDb;
    } const tones[] = {{centre, -0.05, 0.05}, {lo, -3.1, -2.9}, {hi, -3.1, -2.9}, {centre / 2, -200, -40},
                       {centre * 2, -200, -40}};
    for (const auto& t : tones) {
        // A fresh filter for each tone keeps any history from carrying over.
        CFilter f;
        f.Set(kFilterBand, count, a, b);
        auto x = lwtest::Sine(t.freq, fs, 44100, 0.5);
        std::vector<float> y(x.size());
        f.Act(x.data(), y.data(), static_cast<int>(x.size()));
        const size_t skip = 22050; // past the ringing-in
        // One second of sine at amplitude 0.5 is used, and only its second half is measured.
        // Dividing by 0.5 makes 0 dB mean unit gain.
        const double db = lwtest::Db(lwtest::ToneAmplitude(y.data() + skip, y.size() - skip, t.freq, fs) / 0.5);
        EXPECT_GT(db, t.minDb) << t.freq;
        EXPECT_LT(db, t.maxDb) << t.freq;
    }
}

// ---- the constant banks ----

namespace {

// Two header floats come first, then one record per band. Each record holds r[0] the level, r[1],
// seven a coefficients from r[2] and seven b coefficients from r[9].
const float* Band(const float* bank, int l) { return bank + 2 + CConst::kFilterBankRecord * l; }

void ExpectRow(const float* r, int level, double u, const double (&a)[7], const double (&b)[7])
{
    // Both sides are rounded to five decimals before an exact compare, so 0.992024 and 0.99202
    // both become 99202.
    auto five = [](double v) { return std::round(v * 1e5); };
    EXPECT_EQ(r[0], level);
    EXPECT_EQ(five(r[1]), five(u));
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(five(r[2 + k]), five(a[k])) << "a" << k;
        EXPECT_EQ(five(r[9 + k]), five(b[k])) << "b" << k;
    }
}

} // namespace

TEST(FilterBanks, PrintedRowsReproducedToFiveDecimals)
{
    const float* bank = CConst::FilterBank();
    ExpectRow(Band(bank, 2), 6, 0.99202, {1, -3.06527, 5.73657, -6.40717, 5.01489, -2.34152, 0.66789},
              {0.00084, 0, -0.00253, 0, 0.00253, 0, -0.00084});
    ExpectRow(Band(bank, 23), 0, 0.91822, {1, -2.17108, 2.55012, -1.72943, 0.71849, -0.16728, 0.01705},
              {0.13052, -0.78314, 1.95784, -2.61045, 1.95784, -0.78314, 0.13052});
}

TEST(FilterBanks, EveryBandHasUnitGainAndHalfPowerEdgesAtItsLevelRate)
{
    // Band l runs at 44100 / 2^level. The second bank's levels are equal to or higher than the
    // first's in every band.
    const int levels[2][24] = {{6, 7, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0},
                               {7, 7, 7, 7, 6, 6, 6, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2, 1, 1, 0}};
    const float* banks[2] = {CConst::FilterBank(), CConst::FilterBank_ExtraFast()};
    // FilterBankEdge(l) is the upper edge of band l in Hz.
    EXPECT_NEAR(CConst::FilterBankEdge(2), 120.1, 0.05);
    for (int i = 0; i < 2; ++i) {
        const float* bank = banks[i];
        EXPECT_EQ(bank[0], 24);
        EXPECT_EQ(bank[1], 6);
        for (int l = 0; l < 24; ++l) {
            SCOPED_TRACE(testing::Message() << "bank " << i << " band " << l);
            const float* r = Band(bank, l);
            ASSERT_EQ(r[0], levels[i][l]);
            // For example, level 6 gives 689.0625 Hz, the rate used by the 80 Hz low-pass design
            // case above.
            const double rate = 44100.0 / (1 << levels[i][l]);
            const float* a = r + 2;
            const float* b = r + 9;
            EXPECT_EQ(a[0], 1.0f);
            // Band 0 is a low pass from 0 Hz and band 23 a high pass up to 22050 Hz. Band 0's
            // width is taken as 80 Hz.
            const double lo = l == 0 ? 0 : CConst::FilterBankEdge(l - 1);
            const double hi = l == 23 ? 22050 : CConst::FilterBankEdge(l);
            const double bw = l == 0 ? 80 : hi - lo;
            // For band 0 at level 6 this is exp(-80 / 2756.25) ≈ 0.97139.
            EXPECT_NEAR(r[1], std::exp(-bw / (4 * rate)), 0.5e-5);
            // The unit-gain point is 0 Hz for band 0, the level's Nyquist for band 23, and the
            // arithmetic centre otherwise.
            const double ref = l == 0 ? 0 : l == 23 ? rate / 2 : (lo + hi) / 2;
            EXPECT_NEAR(ResponseDb(a, b, 7, ref / rate), 0.0, 0.05);
            if (l > 0) {
                EXPECT_NEAR(ResponseDb(a, b, 7, lo / rate), kEdgeDb, 0.05);
            }
            if (l < 23) {
                EXPECT_NEAR(ResponseDb(a, b, 7, hi / rate), kEdgeDb, 0.05);
                EXPECT_LT(hi, rate / 2); // the band fits below its level's Nyquist frequency
            }
            if (l > 0 && l < 23) {
                // Middle bands have the band-pass numerator b0·(1 - z^-2)^3. The slack is relative
                // to b0, plus a tiny absolute term for very small b0.
                EXPECT_EQ(b[1], 0.0f);
                EXPECT_NEAR(b[2], -3 * b[0], 1e-6 * std::fabs(b[0]) + 1e-12);
                EXPECT_NEAR(b[4], 3 * b[0], 1e-6 * std::fabs(b[0]) + 1e-12);
                EXPECT_NEAR(b[6], -b[0], 1e-6 * std::fabs(b[0]) + 1e-12);
            }
        }
    }
}
