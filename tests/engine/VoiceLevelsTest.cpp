// Levels a mix engineer relies on: the NATURAL voice at unison gives the
// voice back at its own level, no voice leaves a DC offset, and no sample
// leaves over -1 dBFS at any host rate.

#include "engine/CEngine.h"
#include "support/EngineHarness.h"
#include "support/Signals.h"
#include "support/VoicedPhrase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

using namespace lw;
using lwtest::EngineHarness;

namespace {

constexpr double kFs = 44100;

// The mean of the whole render, its ends tapered over 50 ms so that a tone's
// last partial period leaks nothing into it: what remains is the offset,
// from the first notes on.
double Dc(const std::vector<float>& x)
{
    const size_t taper = static_cast<size_t>(0.05 * kFs);
    double sum = 0, weights = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const size_t edge = std::min(i, x.size() - 1 - i);
        const double w = edge >= taper ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(edge) / taper);
        sum += w * x[i];
        weights += w;
    }
    return sum / weights;
}

// A NATURAL voice: one register at unison, the noise gate open, no effects.
void Natural(CSettings& s, bool tracking, int key)
{
    s.Voice_Mode = FourCC("natu");
    s.Pitch_Tracking = tracking;
    s.Key.fill(false);
    s.Key[static_cast<size_t>(key)] = true;
    s.Register.fill(false);
    s.Register[24] = true;
}

std::vector<float> Repeat(const std::vector<float>& x, size_t n)
{
    std::vector<float> out;
    while (out.size() < n)
        out.insert(out.end(), x.begin(), x.end());
    out.resize(n);
    return out;
}

} // namespace

// DRY VOICE (your voice at its own pitch, the equalizer flat) and NATURAL on
// the key that is sung give the voice back at its level. Sines at -15 dB RMS
// and a voice-like phrase at -18 dB; the first second (gate, tracking,
// pitch shifter) is left out. A sine that falls on the edge between two of
// the equalizer's 24 bands (220 Hz, between 180-221 and 221-271 Hz) comes
// out up to 2 dB louder where the two bands' skirts add; a voice, whose
// harmonics spread over many bands, does not.
TEST(VoiceLevels, NaturalAtUnisonKeepsTheInputLevel)
{
    const auto phrase = lwtest::VoicedPhrase(kFs, -18);
    const struct {
        const char* signal;
        double freq; // 0: the phrase
        int key;     // the sung note, for NATURAL without tracking
        double tolerance;
    } signals[] = {
        {"sine 110 Hz", 110, 45, 0.5},
        {"sine 220 Hz", 220, 57, 2.0},
        {"sine 440 Hz", 440, 69, 0.5},
        {"voiced phrase", 0, 57, 0.5},
    };
    for (bool tracking : {true, false})
        for (const auto& c : signals) {
            if (!tracking && c.freq == 0)
                continue; // a phrase moves in pitch: only tracking holds unison
            EngineHarness h;
            // Tracking plays the voice at its own pitch from key 48 (C3).
            Natural(h.unit->Settings, tracking, tracking ? 48 : c.key);
            const auto in = c.freq > 0 ? lwtest::Sine(c.freq, kFs, 4 * 44100, std::sqrt(2.0) * std::pow(10.0, -15.0 / 20))
                                       : Repeat(phrase, 2 * phrase.size());
            std::vector<float> l, r;
            h.Render(in, 256, l, r);
            const size_t from = 44100;
            const double gain =
                lwtest::Db(lwtest::Rms(l.data() + from, l.size() - from) / lwtest::Rms(in.data() + from, in.size() - from));
            const char* voice = tracking ? "DRY VOICE" : "NATURAL on the key";
            std::printf("[levels] %-18s %-14s %+6.2f dB\n", voice, c.signal, gain);
            EXPECT_NEAR(gain, 0.0, c.tolerance) << voice << ", " << c.signal;
        }
}

// The offset at the output stays under 1e-4 where a stage used to leave one:
// the designer carrier's limiter and its notes' starts (DESIGNER TEST: TEST
// ORGAN, CYLON BY YOUR COMMAND), the arpeggio gate (TEST PULSE ARP) and Auto
// Clip on a voice (MEGAPHONE).
TEST(VoiceLevels, NoDcOffsetAtTheOutput)
{
    const auto phrase = lwtest::VoicedPhrase(kFs, -18);
    const struct {
        const char* sound;
        std::function<void(CSettings&)> set;
    } sounds[] = {
        {"an organ: sine with harmonics and pulse on a C chord",
         [](CSettings& s) {
             s.Voice_Mode = FourCC("test");
             s.Designer_Trisaw_Amplitude = 0.0f;
             s.Designer_Sine_Amplitude = 1.0f;
             s.Designer_Sine_Harmonics = 0.6f;
             s.Designer_Square_Amplitude = 0.6f;
             s.Key.fill(false);
             for (int k : {48, 55, 60})
                 s.Key[static_cast<size_t>(k)] = true;
         }},
        {"a narrow pulse arpeggiated",
         [](CSettings& s) {
             s.Voice_Mode = FourCC("test");
             s.Designer_Trisaw_Amplitude = 0.0f;
             s.Designer_Square_Amplitude = 1.0f;
             s.Designer_Square_Width = 0.3f;
             s.KeyMode = FourCC("arp");
             s.ArpSpeed = 0.55f;
             s.ArpGate = 0.6f;
             s.Key.fill(false);
             for (int k : {45, 48, 52})
                 s.Key[static_cast<size_t>(k)] = true;
         }},
        {"saw and pulse",
         [](CSettings& s) {
             s.Voice_Mode = FourCC("test");
             s.Designer_Trisaw_Amplitude = 0.7f;
             s.Designer_Square_Amplitude = 0.3f;
             s.Designer_Square_Width = 0.4f;
         }},
        {"the voice clipped",
         [](CSettings& s) {
             Natural(s, true, 48);
             s.Auto_Clip = 0.7f;
         }},
    };
    for (const auto& c : sounds) {
        EngineHarness h;
        c.set(h.unit->Settings);
        const auto in = Repeat(phrase, 2 * phrase.size());
        std::vector<float> l, r;
        h.Render(in, 256, l, r);
        const double rms = lwtest::Rms(l.data() + 44100, l.size() - 44100);
        ASSERT_GT(rms, 0.01) << c.sound;
        EXPECT_LT(std::fabs(Dc(l)), 1e-4) << c.sound << " (RMS " << rms << ")";
    }
}

// A voice 8 dB too hot, through the dry voice and a vocoder, leaves the unit
// at or under -1 dBFS at every host rate: the limit holds after the rate
// converter too, whose ringing would lift the peaks again.
TEST(VoiceLevels, NoSampleLeavesOverMinusOneDbfsAtAnyHostRate)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
        for (const char* voice : {"natu", "robo"}) {
            auto hot = lwtest::VoicedPhrase(rate, -10);
            EngineHarness h(rate);
            Natural(h.unit->Settings, true, 48);
            h.unit->Settings.Voice_Mode = FourCC(voice);
            std::vector<float> l, r;
            h.Render(hot, 256, l, r);
            const double peak = lwtest::Db(std::max(lwtest::Peak(l), lwtest::Peak(r)));
            std::printf("[levels] %s at %.0f Hz, a voice at -10 dBFS RMS: peak %+6.2f dBFS\n", voice, rate, peak);
            EXPECT_LE(peak, -1.0 + 1e-4) << voice << " at " << rate << " Hz";
        }
}
