// The latency each voice reports against where its sound comes out on sung
// vowels, measured by syllable onsets and by level contours, for every voice
// with the pitch tracking off, on, and on with a scale correction, at the
// engine's rate and at one the unit converts from. Where NATURAL shifts the
// pitch its delay moves from syllable to syllable (the shifter skips and
// repeats periods): there the report is checked against the median of all
// those syllables over shifts up and down by keys, registers and a scale.

#include "engine/Latency.h"
#include "support/Delay.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

using namespace lw;
using lwtest::EngineHarness;

namespace {

// A voice with the tracking off (the vowels shifted to the latched key
// 48 + shift) or on (the voice's own pitch, on the register shift semitones
// away), with or without the correction to C major.
struct Case {
    const char* voice;
    bool tracking, corrected;
    int shift;
};

void Set(CSettings& s, const Case& c)
{
    s.Voice_Mode = FourCC(c.voice);
    s.VoiceVocoderMix = 1.0f;
    s.Pitch_Tracking = c.tracking;
    s.Enable_Scale = c.corrected;
    s.Pitch_Exponent = 1.0f;
    s.Pitch_Shift = 0.0f;
    s.ScaleNotes.fill(false);
    for (int n : {0, 2, 4, 5, 7, 9, 11})
        s.ScaleNotes[static_cast<size_t>(n)] = true;
    s.Key.fill(false);
    s.Key[static_cast<size_t>(c.tracking ? 48 : 48 + c.shift)] = true;
    s.Register.fill(false);
    s.Register[static_cast<size_t>(c.tracking ? 24 + c.shift : 24)] = true;
}

std::string Name(const Case& c)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s %s%s %+d", c.voice, c.tracking ? "tracking" : "keys",
        c.corrected ? " corrected" : "", c.shift);
    return name;
}

void Print(const std::string& what, double rate, double reported, const std::vector<double>& onset,
           const std::vector<double>& contour)
{
    const auto [o0, o1] = std::minmax_element(onset.begin(), onset.end());
    const auto [c0, c1] = std::minmax_element(contour.begin(), contour.end());
    std::printf("[latency] %-26s %5.0f Hz: reported %5.1f ms; onsets %5.1f (%5.1f..%5.1f), contours %5.1f (%5.1f..%5.1f)\n",
        what.c_str(), rate, reported, lwtest::Median(onset), *o0, *o1, lwtest::Median(contour), *c0, *c1);
}

} // namespace

TEST(ReportedLatency, WithinOneMillisecondOfTheMeasuredMedian)
{
    std::vector<Case> cases;
    for (const char* voice : {"brea", "robo", "desi"})
        for (const auto& [tracking, corrected] : {std::pair{false, false}, {true, false}, {true, true}})
            cases.push_back({voice, tracking, corrected, 0});
    // NATURAL at the voice's own pitch, then shifted every way a singer would.
    cases.push_back({"natu", true, false, 0});
    for (int shift : {-12, -7, -3, 0, 3, 7, 12})
        cases.push_back({"natu", false, false, shift});
    for (int shift : {-12, -7, 7, 12, 19})
        cases.push_back({"natu", true, false, shift});
    cases.push_back({"natu", true, true, 0});

    for (double rate : {44100.0, 48000.0}) {
        const auto sung = lwtest::MakeSungVowels(rate, 30);
        std::vector<double> shiftedOnsets, shiftedContours; // NATURAL off the voice's own pitch
        double shiftedReported = -1;
        for (const Case& c : cases) {
            EngineHarness h(static_cast<float>(rate));
            Set(h.unit->Settings, c);
            std::vector<float> l, r;
            h.Render(sung.x, 256, l, r);
            const auto d = lwtest::MeasureDelay(sung.x, l, sung.onsets, rate);
            const std::string what = Name(c);
            ASSERT_GE(d.onset.size(), 25u) << what;
            const double reported = 1000.0 * UnitLatencyFrames(h.unit->Settings, rate) / rate;
            Print(what, rate, reported, d.onset, d.contour);
            if (std::string(c.voice) == "natu" && (c.corrected || !c.tracking || c.shift != 0)) {
                shiftedOnsets.insert(shiftedOnsets.end(), d.onset.begin(), d.onset.end());
                shiftedContours.insert(shiftedContours.end(), d.contour.begin(), d.contour.end());
                EXPECT_TRUE(shiftedReported < 0 || shiftedReported == reported) << what;
                shiftedReported = reported;
                continue;
            }
            EXPECT_NEAR(reported, lwtest::Median(d.onset), 1.0) << what << " at " << rate << " Hz (onsets)";
            EXPECT_NEAR(reported, lwtest::Median(d.contour), 1.0) << what << " at " << rate << " Hz (contours)";
        }
        Print("natu shifted, all", rate, shiftedReported, shiftedOnsets, shiftedContours);
        std::printf("[latency] natu shifted quartiles: onsets %.1f..%.1f, contours %.1f..%.1f\n",
            lwtest::Quantile(shiftedOnsets, 0.25), lwtest::Quantile(shiftedOnsets, 0.75),
            lwtest::Quantile(shiftedContours, 0.25), lwtest::Quantile(shiftedContours, 0.75));
        EXPECT_NEAR(shiftedReported, lwtest::Median(shiftedOnsets), 1.0) << "NATURAL shifted at " << rate << " Hz (onsets)";
        EXPECT_NEAR(shiftedReported, lwtest::Median(shiftedContours), 1.0) << "NATURAL shifted at " << rate << " Hz (contours)";
    }
}
