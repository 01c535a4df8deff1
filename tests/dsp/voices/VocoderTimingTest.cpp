// When the vocoders' bands speak: a tone that starts at once at a band's
// centre raises that band's envelope to half its settled level within a few
// milliseconds in the 2 to 4 kHz bands, and at most 20 ms later in the 100
// to 250 Hz bands, so a syllable's low and high parts start together. ROBOT
// runs CBankVocoder; BREATH and DESIGNER run CVocoder.

#include "dsp/filters/FilterBanks.h"
#include "dsp/voices/CBankVocoder.h"
#include "dsp/voices/CVocoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

using namespace lw;

namespace {

constexpr double kFs = 44100;
constexpr int kBlock = 32;
constexpr size_t kOnset = 8192, kLength = kOnset + 22050;

// Runs one block of input through a fresh vocoder and returns the band's
// envelope after it.
using BandStep = std::function<float(const float* x, int n)>;

// Milliseconds from the start of a tone at hz until the band's envelope
// reaches half its mean over the last 150 ms.
double HalfRiseMs(double hz, const BandStep& step)
{
    std::vector<float> x(kLength, 0.0f);
    for (size_t i = kOnset; i < kLength; ++i)
        x[i] = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i - kOnset) / kFs));
    std::vector<float> envelope;
    for (size_t w = 0; w + kBlock <= kLength; w += kBlock) {
        const float level = step(x.data() + w, kBlock);
        if (w >= kOnset)
            envelope.push_back(level);
    }
    const size_t tail = static_cast<size_t>(0.15 * kFs / kBlock);
    double settled = 0;
    for (size_t k = envelope.size() - tail; k < envelope.size(); ++k)
        settled += envelope[k];
    settled /= static_cast<double>(tail);
    for (size_t k = 0; k < envelope.size(); ++k)
        if (envelope[k] >= 0.5 * settled)
            return 1000.0 * static_cast<double>((k + 1) * kBlock) / kFs;
    return 1e9;
}

// The mean rise of the 100-250 Hz bands and of the 2-4 kHz bands; hz(b) is
// band b's centre, rise(b) its half-rise time.
void ExpectLowBandsKeepUp(int bands, const std::function<double(int)>& hz, const std::function<double(int)>& rise)
{
    double low = 0, high = 0;
    int nLow = 0, nHigh = 0;
    for (int b = 0; b < bands; ++b) {
        if (hz(b) >= 100 && hz(b) <= 250)
            low += rise(b), ++nLow;
        else if (hz(b) >= 2000 && hz(b) <= 4000)
            high += rise(b), ++nHigh;
    }
    ASSERT_GT(nLow, 2);
    ASSERT_GT(nHigh, 2);
    low /= nLow;
    high /= nHigh;
    std::printf("[timing] 100-250 Hz bands %.1f ms, 2-4 kHz bands %.1f ms after the onset\n", low, high);
    EXPECT_LE(low - high, 20.0);
    EXPECT_LE(high, 5.0);
}

} // namespace

TEST(CBankVocoderTiming, LowBandsSpeakAtMostTwentyMillisecondsAfterTheHighOnes)
{
    CBankVocoder bands;
    bands.Init(24, 4);
    const auto hz = [&](int b) { return bands.m_f[b] * kFs / 4; };
    ExpectLowBandsKeepUp(bands.m_nf, hz, [&](int b) {
        auto v = std::make_unique<CBankVocoder>();
        v->Init(24, 4);
        std::vector<float> out(kBlock);
        return HalfRiseMs(hz(b), [&](const float* x, int n) {
            v->Act(x, out.data(), n, true, 0.001f);
            return v->m_r[b];
        });
    });
}

TEST(CVocoderTiming, LowBandsSpeakAtMostTwentyMillisecondsAfterTheHighOnes)
{
    // Band l lies between edges l-1 and l; the outermost bands are open.
    const auto hz = [](int b) {
        const int l = b + 1;
        return std::sqrt(CConst::FilterBankEdge(l - 1) * CConst::FilterBankEdge(l));
    };
    ExpectLowBandsKeepUp(CConst::kFilterBankBands - 2, hz, [&](int b) {
        const int l = b + 1;
        auto v = std::make_unique<CVocoder>();
        const std::vector<float> carrier(kBlock, 0.0f);
        return HalfRiseMs(hz(b), [&](const float* x, int n) {
            v->Act(x, carrier.data(), nullptr, n, CConst::FilterBank_Vocoder(), nullptr, 0, 1, 1, false, 0.024f, 1, 0,
                false);
            return v->m_RS[l];
        });
    });
}
