// The latency each voice reports against where its sound comes out on sung
// vowels, measured by syllable onsets and by level contours, for every voice
// with the pitch tracking off, on, and on with a scale correction, at the
// engine's rate and at one the unit converts from. Where NATURAL shifts the
// pitch its delay moves from syllable to syllable (the shifter skips and
// repeats periods): there the report is checked against the median of all
// those syllables together.

#include "engine/Latency.h"
#include "support/Delay.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace lw;
using lwtest::EngineHarness;

namespace {

enum class Tracking { Off, On, Corrected, OctaveUp };

void Set(CSettings& s, const char* voice, Tracking t)
{
    s.Voice_Mode = FourCC(voice);
    s.VoiceVocoderMix = 1.0f;
    s.Pitch_Tracking = t != Tracking::Off;
    s.Enable_Scale = t == Tracking::Corrected;
    s.Pitch_Exponent = 1.0f;
    s.Pitch_Shift = 0.0f;
    s.ScaleNotes.fill(false);
    for (int n : {0, 2, 4, 5, 7, 9, 11}) // C major
        s.ScaleNotes[static_cast<size_t>(n)] = true;
    s.Key.fill(false);
    s.Key[48] = true; // with tracking: the voice at its own pitch
    s.Register.fill(false);
    s.Register[t == Tracking::OctaveUp ? 36 : 24] = true;
}

void Print(const char* what, double rate, double reported, const std::vector<double>& onset,
           const std::vector<double>& contour)
{
    const auto [o0, o1] = std::minmax_element(onset.begin(), onset.end());
    const auto [c0, c1] = std::minmax_element(contour.begin(), contour.end());
    std::printf("[latency] %-22s %5.0f Hz: reported %5.1f ms; onsets %5.1f (%5.1f..%5.1f), contours %5.1f (%5.1f..%5.1f)\n",
        what, rate, reported, lwtest::Median(onset), *o0, *o1, lwtest::Median(contour), *c0, *c1);
}

} // namespace

TEST(ReportedLatency, WithinOneMillisecondOfTheMeasuredMedian)
{
    const struct {
        const char* name;
        const char* voice;
    } voices[] = {{"NATURAL", "natu"}, {"BREATH", "brea"}, {"ROBOT", "robo"}, {"DESIGNER", "desi"}};
    const struct {
        const char* name;
        Tracking tracking;
    } trackings[] = {{"keys", Tracking::Off}, {"tracking", Tracking::On}, {"corrected", Tracking::Corrected},
        {"octave up", Tracking::OctaveUp}};
    for (double rate : {44100.0, 48000.0}) {
        const auto sung = lwtest::MakeSungVowels(rate, 30);
        std::vector<double> shiftedOnsets, shiftedContours; // NATURAL off unison
        double shiftedReported = -1;
        for (const auto& v : voices)
            for (const auto& t : trackings) {
                const bool natural = std::string(v.voice) == "natu";
                if (t.tracking == Tracking::OctaveUp && !natural)
                    continue; // the vocoders' lag does not hang on the pitch
                EngineHarness h(static_cast<float>(rate));
                Set(h.unit->Settings, v.voice, t.tracking);
                std::vector<float> l, r;
                h.Render(sung.x, 256, l, r);
                const auto d = lwtest::MeasureDelay(sung.x, l, sung.onsets, rate);
                ASSERT_GE(d.onset.size(), 25u) << v.name << ", " << t.name;
                const double reported = 1000.0 * UnitLatencyFrames(h.unit->Settings, rate) / rate;
                const std::string what = std::string(v.name) + " " + t.name;
                Print(what.c_str(), rate, reported, d.onset, d.contour);
                if (natural && t.tracking != Tracking::On) {
                    shiftedOnsets.insert(shiftedOnsets.end(), d.onset.begin(), d.onset.end());
                    shiftedContours.insert(shiftedContours.end(), d.contour.begin(), d.contour.end());
                    EXPECT_TRUE(shiftedReported < 0 || shiftedReported == reported) << what;
                    shiftedReported = reported;
                    continue;
                }
                EXPECT_NEAR(reported, lwtest::Median(d.onset), 1.0) << what << " at " << rate << " Hz (onsets)";
                EXPECT_NEAR(reported, lwtest::Median(d.contour), 1.0) << what << " at " << rate << " Hz (contours)";
            }
        Print("NATURAL shifted", rate, shiftedReported, shiftedOnsets, shiftedContours);
        EXPECT_NEAR(shiftedReported, lwtest::Median(shiftedOnsets), 1.0) << "NATURAL shifted at " << rate << " Hz (onsets)";
        EXPECT_NEAR(shiftedReported, lwtest::Median(shiftedContours), 1.0) << "NATURAL shifted at " << rate << " Hz (contours)";
    }
}
