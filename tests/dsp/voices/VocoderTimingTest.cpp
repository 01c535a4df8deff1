// When BREATH's and DESIGNER's bands speak: a tone that starts at once at a
// band's centre raises that band's envelope to half its settled level within
// a few milliseconds in the 2 to 4 kHz bands, and at most 20 ms later in the
// 100 to 250 Hz bands, so a syllable's low and high parts start together.

#include "dsp/filters/FilterBanks.h"
#include "dsp/voices/CVocoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

using namespace lw;

namespace {

constexpr double kFs = 44100;
constexpr int kBlock = 32;
constexpr size_t kOnset = 8192, kLength = kOnset + 22050;

double Centre(int l) { return std::sqrt(CConst::FilterBankEdge(l - 1) * CConst::FilterBankEdge(l)); }

// Milliseconds from the tone's start until band l's envelope reaches half
// its mean over the last 150 ms.
double HalfRiseMs(int l)
{
    auto v = std::make_unique<CVocoder>();
    std::vector<float> x(kLength, 0.0f);
    const std::vector<float> carrier(kLength, 0.0f);
    for (size_t i = kOnset; i < kLength; ++i)
        x[i] = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * Centre(l) * static_cast<double>(i - kOnset) / kFs));
    std::vector<float> envelope;
    for (size_t w = 0; w + kBlock <= kLength; w += kBlock) {
        v->Act(x.data() + w, carrier.data() + w, nullptr, kBlock, CConst::FilterBank_Vocoder(), nullptr, 0, 1, 1,
               false, 0.024f, 1, 0, false);
        if (w >= kOnset)
            envelope.push_back(v->m_RS[l]);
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

} // namespace

TEST(CVocoderTiming, LowBandsSpeakAtMostTwentyMillisecondsAfterTheHighOnes)
{
    double low = 0, high = 0;
    int nLow = 0, nHigh = 0;
    for (int l = 1; l < CConst::kFilterBankBands - 1; ++l) {
        const double hz = Centre(l);
        if (hz >= 100 && hz <= 250)
            low += HalfRiseMs(l), ++nLow;
        else if (hz >= 2000 && hz <= 4000)
            high += HalfRiseMs(l), ++nHigh;
    }
    ASSERT_GT(nLow, 2);
    ASSERT_GT(nHigh, 2);
    low /= nLow;
    high /= nHigh;
    std::printf("[timing] 100-250 Hz bands %.1f ms, 2-4 kHz bands %.1f ms after the onset\n", low, high);
    EXPECT_LE(low - high, 20.0);
    EXPECT_LE(high, 5.0);
}
