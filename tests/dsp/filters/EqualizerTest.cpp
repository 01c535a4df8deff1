// The multi-rate filter-bank equalizer in processing and analysis mode, and
// the formant split it shares with the vocoder.

#include "dsp/filters/CEqualizer.h"
#include "dsp/filters/CSubSampler.h"
#include "dsp/filters/FilterBanks.h"
#include "dsp/voices/FormantSplit.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;
constexpr double kFs = 44100;

const float* Record(const float* bank, int l) { return bank + 2 + 16 * l; }
int Level(const float* bank, int l) { return static_cast<int>(Record(bank, l)[0]); }

// Magnitude of band l's stored section at frequency f (Hz), at its level's rate.
double BandGain(const float* bank, int l, double f)
{
    const float* r = Record(bank, l);
    const double w = 2 * std::numbers::pi * f * (1 << Level(bank, l)) / kFs;
    std::complex<double> num = 0, den = 0;
    for (int k = 0; k <= 6; ++k) {
        const auto z = std::polar(1.0, -w * k);
        num += static_cast<double>(r[9 + k]) * z;
        den += static_cast<double>(r[2 + k]) * z;
    }
    return std::abs(num / den);
}

// A frequency inside band l's pass band.
double Centre(int l)
{
    if (l == 0)
        return 50.0;
    if (l == 23)
        return 10000.0;
    return 0.5 * (CConst::FilterBankEdge(l - 1) + CConst::FilterBankEdge(l));
}

// Gain of the pyramid path alone at level L: down to L, and (with up) back.
double PyramidGain(int L, double f, bool up)
{
    auto in = std::make_unique<CSubSampler>();
    auto out = std::make_unique<CSubSampler>();
    const auto x = lwtest::Sine(f, kFs, 4 * 44100, 1.0);
    std::vector<float> y;
    for (size_t w = 0; w + kBlock <= x.size(); w += kBlock) {
        in->EnterData(x.data() + w, kBlock);
        if (up) {
            out->EnterZero(kBlock);
            std::copy(in->Data(L), in->Data(L) + in->Size(L), out->Data(L));
            out->Up();
            y.insert(y.end(), out->Data(0), out->Data(0) + kBlock);
        } else {
            y.insert(y.end(), in->Data(L), in->Data(L) + in->Size(L));
        }
    }
    const double rate = up ? kFs : kFs / (1 << L);
    const size_t half = y.size() / 2;
    return lwtest::ToneAmplitude(y.data() + half, y.size() - half, f, rate);
}

std::vector<float> Noise(size_t n, unsigned seed) { return lwtest::Noise(n, seed, 1.0f); }

// Streams x through the equalizer in engine blocks (out empty: analysis).
std::vector<float> Through(CEqualizer& eq, std::vector<float> x, bool process, const float* bank,
                           const float* gains, float shift = 0, float slew = 1, int strobe = 1,
                           float floor = 0.001f)
{
    std::vector<float> out(process ? x.size() : 0);
    for (size_t w = 0; w + kBlock <= x.size(); w += kBlock)
        eq.Act(x.data() + w, process ? out.data() + w : nullptr, kBlock, bank, gains, shift, slew, strobe, floor);
    return out;
}

} // namespace


TEST(FormantSplit, BandTakesItsEnvelopeFromPositionBandMinusShift)
{
    const float env[4] = {10, 20, 30, 40};  // new values
    const float penv[4] = {2, 4, 6, 8};     // previous values
    struct Case {
        int band;
        float shift;
        int size;
        float own, start, slope;
    };
    const Case cases[] = {
        {2, 0.0f, 8, 1.0f, 0.0f, 0.0f},                     // its own envelope
        {2, 1.0f, 8, 0.0f, 4.0f, (20 - 4) / 8.0f},          // from band 1
        {2, -1.0f, 8, 0.0f, 8.0f, (40 - 8) / 8.0f},         // from band 3
        {2, 0.25f, 8, 0.75f, 0.25f * 4.0f, 0.25f * 16 / 8}, // mostly itself, a quarter of band 1
        {2, 1.5f, 4, 0.0f, 0.5f * 2 + 0.5f * 4, (0.5f * 8 + 0.5f * 16) / 4}, // between bands 0 and 1
        {0, 1.0f, 8, 0.0f, 0.0f, 0.0f},                     // below the bank: nothing
        {3, -0.5f, 8, 0.5f, 0.0f, 0.0f},                    // half falls above the bank
        {1, 1.0f, 0, 0.0f, 2.0f, 0.0f},                     // no samples this block: no ramp
    };
    for (const Case& c : cases) {
        float own = -1, start = -1, slope = -1;
        FormantSplit(c.band, c.shift, 4, c.size, env, penv, own, start, slope);
        EXPECT_FLOAT_EQ(own, c.own) << c.band << " " << c.shift;
        EXPECT_FLOAT_EQ(start, c.start) << c.band << " " << c.shift;
        EXPECT_FLOAT_EQ(slope, c.slope) << c.band << " " << c.shift;
    }
}

// With shift 0, slew 1, strobe 1 and floor 0.001, a steady sine in one
// band's pass band comes out at that band's filtered level times its
// correction factor. Other bands are muted (gain 0) so the band is heard
// alone; the pyramid path of the band's level is measured separately.
TEST(CEqualizer, SteadySinePassesAtTheBandsLevelTimesItsCorrection)
{
    const float* bank = CConst::FilterBank();
    const double A = 0.5;
    for (int l = 0; l < 24; ++l) {
        const double f = Centre(l);
        const int L = Level(bank, l);
        std::vector<float> gains(24, 0.0f);
        gains[static_cast<size_t>(l)] = 1.0f;
        auto eq = std::make_unique<CEqualizer>();
        const auto y = Through(*eq, lwtest::Sine(f, kFs, 66150, A), true, bank, gains.data());
        const double got = lwtest::ToneAmplitude(y.data() + 44100, 22050, f, kFs);
        const double expected = A * BandGain(bank, l, f) * CEqualizer::CorrectionFactor(l) * PyramidGain(L, f, true);
        EXPECT_NEAR(got, expected, 0.015 * expected) << "band " << l << " at " << f << " Hz";
        // Envelope and peak follower agree on a steady tone.
        EXPECT_FLOAT_EQ(eq->m_RS[l], eq->m_R[l]) << l;
    }
    EXPECT_FLOAT_EQ(CEqualizer::CorrectionFactor(0), 0.84f);
    EXPECT_FLOAT_EQ(CEqualizer::CorrectionFactor(22), 0.7f);
    EXPECT_FLOAT_EQ(CEqualizer::CorrectionFactor(23), 1.0f);
}

// Unit gains: every band follows its own envelope, and the summed bank
// reproduces a tone at any band's centre within a few dB.
TEST(CEqualizer, UnitGainsLeaveTheToneNearItsLevel)
{
    const float* bank = CConst::FilterBank();
    for (int l : {0, 2, 5, 9, 13, 17, 20, 22, 23}) {
        const double f = Centre(l);
        auto eq = std::make_unique<CEqualizer>();
        const auto y = Through(*eq, lwtest::Sine(f, kFs, 44100, 0.5), true, bank, nullptr);
        const double db = lwtest::Db(lwtest::ToneAmplitude(y.data() + 22050, 22050, f, kFs) / 0.5);
        EXPECT_NEAR(db, 0.0, 3.0) << "band " << l;
        for (int k = 0; k < 24; ++k)
            ASSERT_EQ(eq->m_Z[k], eq->m_RS[k]) << k;
    }
}

// The band meters: a tone in a known band reads highest in that band, at
// its level there (the peak follower reads the sampled peaks, a little low).
// Analysis sees the same band levels as processing.
TEST(CEqualizer, AnalysisReadsTheLevelOfEachBand)
{
    const float* fast = CConst::FilterBank_ExtraFast();
    const double A = 0.5;
    for (int l = 0; l < 24; ++l) {
        const double f = Centre(l);
        const auto x = lwtest::Sine(f, kFs, 44100, A);
        auto eq = std::make_unique<CEqualizer>();
        Through(*eq, x, false, fast, nullptr);
        EXPECT_EQ(std::max_element(eq->m_R, eq->m_R + 24) - eq->m_R, l) << f << " Hz";
        const double expected = A * BandGain(fast, l, f) * CEqualizer::CorrectionFactor(l) *
                                PyramidGain(Level(fast, l), f, false);
        EXPECT_GT(eq->m_R[l], 0.8 * expected) << l;
        EXPECT_LT(eq->m_R[l], 1.02 * expected) << l;

        auto proc = std::make_unique<CEqualizer>();
        Through(*proc, x, true, fast, nullptr);
        for (int k = 0; k < 24; ++k)
            ASSERT_NEAR(proc->m_R[k], eq->m_R[k], 1e-5 * eq->m_R[l]) << l << " " << k;
    }
}

// Analysis leaves the output buffer alone and changes only the band levels
// (and filter histories); the ramps are cleared.
TEST(CEqualizer, NullOutputOnlyMeasures)
{
    const float* bank = CConst::FilterBank_ExtraFast();
    auto eq = std::make_unique<CEqualizer>();
    // Some processing first, so the envelopes are non-zero.
    Through(*eq, Noise(4096, 1), true, bank, nullptr);
    float RS[24], Z[24], R[24];
    std::copy(eq->m_RS, eq->m_RS + 24, RS);
    std::copy(eq->m_Z, eq->m_Z + 24, Z);
    std::copy(eq->m_R, eq->m_R + 24, R);

    auto in = Noise(kBlock, 2);
    for (auto& v : in)
        v *= 4.0f; // louder, so every peak level rises
    const auto inCopy = in;
    std::vector<float> out(kBlock, 123.0f);
    eq->Act(in.data(), nullptr, kBlock, bank, nullptr, 0, 1, 1, 0.001f);
    EXPECT_EQ(out, std::vector<float>(kBlock, 123.0f));
    EXPECT_EQ(in, inCopy);
    int risen = 0;
    for (int k = 0; k < 24; ++k) {
        EXPECT_EQ(eq->m_RS[k], RS[k]);
        EXPECT_EQ(eq->m_Z[k], Z[k]);
        EXPECT_EQ(eq->m_Rstart[k], 0.0f);
        EXPECT_EQ(eq->m_Rend[k], 0.0f);
        risen += eq->m_R[k] != R[k];
    }
    EXPECT_GE(risen, 20);
}

// A strobe period much longer than the block holds every band's target
// between period boundaries; a band whose level sample spans half the
// period or more is never held.
TEST(CEqualizer, StrobeHoldsTargetsBetweenPeriodBoundaries)
{
    const float* bank = CConst::FilterBank();
    auto x = Noise(200 * kBlock, 3);
    std::mt19937 gen(4);
    std::uniform_real_distribution<float> level(0.05f, 1.0f);
    for (size_t w = 0; w < x.size(); w += kBlock) {
        const float a = level(gen); // a new loudness every block
        for (size_t i = w; i < w + kBlock; ++i)
            x[i] *= a;
    }
    struct Case {
        int period;
        int neverHeldFrom; // bands at this level and above follow every sample
    };
    for (const Case c : {Case{1000, 99}, Case{200, 7}}) {
        auto eq = std::make_unique<CEqualizer>();
        std::vector<float> out(kBlock);
        float prevZ[24] = {};
        int boundaries = 0, heldBlocks = 0;
        for (size_t w = 0; w < x.size(); w += kBlock) {
            const int t0 = static_cast<int>(w) % c.period;
            eq->Act(x.data() + w, out.data(), kBlock, bank, nullptr, 0, 1, c.period, 0.001f);
            const bool boundary = t0 + kBlock >= c.period;
            boundaries += boundary;
            heldBlocks += !boundary;
            for (int l = 0; l < 24; ++l) {
                if (Level(bank, l) >= c.neverHeldFrom) {
                    ASSERT_EQ(eq->m_Z[l], eq->m_RS[l]) << c.period << " band " << l;
                } else if (!boundary) {
                    ASSERT_EQ(eq->m_Z[l], prevZ[l]) << c.period << " band " << l << " at " << w;
                } else if (w > 0) {
                    EXPECT_NE(eq->m_Z[l], prevZ[l]) << c.period << " band " << l << " at " << w;
                }
                prevZ[l] = eq->m_Z[l];
            }
        }
        EXPECT_GT(boundaries, 10);
        EXPECT_GT(heldBlocks, 10);
    }
}

// A band borrows its envelope from band - shift within the same block: for
// a negative shift the bands are visited from the top down, for a positive
// one from the bottom up, so the lender is always processed first. The
// borrowed envelope is ramped from the lender's start to its end estimate.
TEST(CEqualizer, FormantShiftBorrowsTheLendersEnvelopeOfTheSameBlock)
{
    const float* bank = CConst::FilterBank(); // bands 10 and 11 share a level
    struct Case {
        float shift;
        int lender, borrower;
        double freq; // inside the lender's band
    };
    for (const Case c : {Case{-1.0f, 11, 10, Centre(11)}, Case{1.0f, 10, 11, Centre(10)}}) {
        auto eq = std::make_unique<CEqualizer>();
        std::vector<float> gains(24, 0.0f);
        gains[static_cast<size_t>(c.borrower)] = 1.0f;
        std::vector<float> silence(10 * kBlock, 0.0f);
        Through(*eq, silence, true, bank, gains.data(), c.shift);
        ASSERT_EQ(eq->m_Z[c.borrower], 0.0f);

        auto tone = lwtest::Sine(c.freq, kFs, 44100, 0.5);
        std::vector<float> out(kBlock);
        eq->Act(tone.data(), out.data(), kBlock, bank, gains.data(), c.shift, 1, 1, 0.001f);
        const float rs = eq->m_Rstart[c.lender], re = eq->m_Rend[c.lender];
        ASSERT_GT(re, 0.0f);
        const int W = eq->m_ssin.Size(Level(bank, c.lender));
        EXPECT_NEAR(eq->m_Z[c.borrower], rs + (W - 1) * (re - rs) / W, 2e-5f * re) << c.shift;

        // Heard: the borrower's band carries the lender's level.
        std::vector<float> rest(tone.begin() + kBlock, tone.end());
        const auto y = Through(*eq, rest, true, bank, gains.data(), c.shift);
        const double lenderLevel = 0.5 * BandGain(bank, c.lender, c.freq) * CEqualizer::CorrectionFactor(c.lender);
        EXPECT_NEAR(lwtest::Rms(y.data() + 22050, 11025) * std::sqrt(2.0), lenderLevel, 0.2 * lenderLevel)
            << c.shift;
    }
}

// One long call sounds exactly like the same signal in engine blocks, and
// Clean starts over like a new equalizer.
TEST(CEqualizer, LongCallsAndCleanStreamSeamlessly)
{
    const float* bank = CConst::FilterBank();
    const auto x = Noise(8192, 5);
    auto a = std::make_unique<CEqualizer>();
    const auto blocks = Through(*a, x, true, bank, nullptr);
    auto b = std::make_unique<CEqualizer>();
    auto whole = x;
    std::vector<float> out(x.size());
    b->Act(whole.data(), out.data(), static_cast<int>(x.size()), bank, nullptr, 0, 1, 1, 0.001f);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(out[i], blocks[i], 1e-5f) << i;

    a->Clean();
    const auto again = Through(*a, x, true, bank, nullptr);
    EXPECT_EQ(again, blocks);
}
