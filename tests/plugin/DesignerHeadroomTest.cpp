// DESIGNER's own headroom, with the factory presets that play it: a whole
// unit, since the presets come from its library.

#include "support/Signals.h"
#include "support/UnitHarness.h"
#include "support/VoicedPhrase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace lw;
using lwtest::UnitHarness;

namespace {
constexpr double kFs = 44100;
} // namespace

// DESIGNER on steady vowels peaking at -6 dBFS (the voice held on one note,
// where the band envelopes settle at their highest) stays under -1 dBFS by
// its own levels: the output's peak limiter never has to turn it down. The
// plain DESIGNER voice and every factory DESIGNER preset, on a low and a
// middle voice.
TEST(VoiceLevels, DesignerOnSteadyVowelsStaysUnderMinusOneDbfsWithoutTheLimiter)
{
    const char* sounds[] = {"", "DESIGNER SAW LEAD", "DESIGNER SQUARE BASS", "DESIGNER SINE CHOIR", "DESIGNER NOISE SYNTH"};
    for (double f0 : {130.0, 220.0}) {
        const auto vowels = lwtest::SteadyVowels(kFs, f0, -6);
        for (const char* preset : sounds) {
            UnitHarness h;
            if (*preset)
                ASSERT_TRUE(h.unit->presetItemSelectWithName(preset)) << preset;
            else
                h.unit->Settings.Voice_Mode = FourCC("desi");
            std::vector<float> l, r;
            h.Render(vowels, 256, l, r);
            const double peak = lwtest::Db(std::max(lwtest::Peak(l), lwtest::Peak(r)));
            const double reduction = -lwtest::Db(h.engine().Limiter.LowestGain());
            const char* name = *preset ? preset : "DESIGNER";
            std::printf("[levels] %-22s vowels at %3.0f Hz: peak %+6.2f dBFS, limiter %.2f dB\n", name, f0, peak, reduction);
            EXPECT_LE(peak, -1.0 + 1e-4) << name << " at " << f0 << " Hz";
            EXPECT_LE(reduction, 0.01) << name << " at " << f0 << " Hz";
        }
    }
}
