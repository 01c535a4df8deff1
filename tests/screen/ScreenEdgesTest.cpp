// Buttons at the ends of their ranges, registers against the scale, and the
// steps the arpeggiator's speed buttons take.

#include "ScreenRig.h"

#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace lw;
using lwtest::ScreenRig;

// Each case starts from a fresh rig so no setting from an earlier case carries over, changes the
// settings, shows the named bottom panel, taps one button once and checks the settings that
// result.
TEST(ScreenEdges, TapsAtTheEdgesOfTheirRangesAndOutsideTheScale)
{
    struct Case {
        const char* what;
        const char* bottom; // the bottom panel the button is on
        std::function<void(CSettings&)> before;
        std::function<ViewRef(CLW_Gfx&)> button;
        std::function<void(const CSettings&)> check;
    } cases[] = {
        {"octave up at +3 stays at 3", "keys", [](CSettings& s) { s.Pitch_Shift = 3; },
            [](CLW_Gfx& g) { return g.Octave_Up; }, [](const CSettings& s) { EXPECT_EQ(s.Pitch_Shift, 3); }},
        {"octave up at +2 gives 3", "keys", [](CSettings& s) { s.Pitch_Shift = 2; },
            [](CLW_Gfx& g) { return g.Octave_Up; }, [](const CSettings& s) { EXPECT_EQ(s.Pitch_Shift, 3); }},
        {"octave down at -3 stays at -3", "keys", [](CSettings& s) { s.Pitch_Shift = -3; },
            [](CLW_Gfx& g) { return g.Octave_Down; }, [](const CSettings& s) { EXPECT_EQ(s.Pitch_Shift, -3); }},
        {"a register outside the scale stays off", "regi",
            [](CSettings& s) {
                // Only scale note 0 is on; by the pairing these cases use, register 24 + k stands
                // for scale note k, so register 25 lies outside this scale.
                s.Enable_Scale = true;
                // The scale is cleared first so that only the note set on the next line counts,
                // whatever the rig started with.
                s.ScaleNotes = {};
                s.ScaleNotes[0] = true;
            },
            [](CLW_Gfx& g) { return g.Registers[24 + 1]; }, // a semitone up: C#, not in the scale
            [](const CSettings& s) { EXPECT_FALSE(s.Register[25]); }},
        {"a register in the scale turns on", "regi",
            [](CSettings& s) {
                s.Enable_Scale = true;
                s.ScaleNotes = {};
                s.ScaleNotes[7] = true;
            },
            [](CLW_Gfx& g) { return g.Registers[24 + 7]; }, [](const CSettings& s) { EXPECT_TRUE(s.Register[31]); }},
        {"the reset leaves the unshifted register alone", "regi",
            [](CSettings& s) {
                // Every register starts on, so the check can see which ones the reset turns off.
                for (auto& r : s.Register)
                    r = true;
            },
            [](CLW_Gfx& g) { return g.Registers_Reset; },
            [](const CSettings& s) {
                // Of the 49 registers, only index 24 may still be on after the reset.
                for (int r = 0; r < 49; ++r)
                    EXPECT_EQ(static_cast<bool>(s.Register[r]), r == 24) << r;
            }},
        {"arp speed plus is one step a minute faster", "keys",
            [](CSettings& s) {
                s.ArpSpeed = 0.5f;
                // The speed buttons are looked up after the panels are shown, so the "arp" panel
                // is set as the top one beforehand.
                s.Panel_Top = FourCC("arp");
            },
            [](CLW_Gfx& g) { return g.Arp_SpeedPlus; },
            [](const CSettings& s) {
                // At speed 0.5 the rate is 7.5 * 160^0.5 = 94.87, which rounds to 95. After one
                // tap it must be 96, so ArpSpeed = ln(12.8) / ln(160) ≈ 0.5023.
                const double before = std::round(7.5 * std::pow(160.0, 0.5));
                EXPECT_NEAR(7.5 * std::pow(160.0, static_cast<double>(s.ArpSpeed)), before + 1, 1e-3);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRig rig;
        ASSERT_TRUE(rig.Ready());
        c.before(rig.c().Settings);
        // The bottom panel is set after before() and before ShowPanels, so the button is looked up
        // on a screen that already shows its panel.
        rig.c().Settings.Panel_Bottom = FourCC(c.bottom);
        rig.ShowPanels();
        const ViewRef button = c.button(rig.gfx());
        // An ASSERT ends the whole test, so a missing button also skips the cases after it.
        ASSERT_NE(button, nullptr);
        rig.Tap(button);
        c.check(rig.c().Settings);
    }
}
