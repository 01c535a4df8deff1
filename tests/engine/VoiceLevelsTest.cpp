// Levels a mix engineer relies on: the NATURAL voice at unison gives the
// voice back at its own level.

#include "engine/CEngine.h"
#include "support/EngineHarness.h"
#include "support/Signals.h"
#include "support/VoicedPhrase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace lw;
using lwtest::EngineHarness;

namespace {

constexpr double kFs = 44100;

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
            EXPECT_NEAR(gain, 0.0, c.tolerance) << (tracking ? "DRY VOICE, " : "NATURAL on the key, ") << c.signal;
        }
}
