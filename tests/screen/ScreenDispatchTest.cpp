// Playing the real unit on its real screen: touches on the drawn controls and
// keys of the computer keyboard reach the settings the engine plays, the
// unit's operations, and the host's automation as whole gestures.

#include "ScreenRig.h"

#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace lw;
using lwtest::ScreenRig;
using Type = au::AUParameterAutomationEventType;

namespace {

// The events for one address, in order.
std::vector<lwtest::HostEvent> For(const std::vector<lwtest::HostEvent>& all, const std::string& address)
{
    // Copies out, in the host's own order, each event whose address matches, so front() and back()
    // are the first and last events of that parameter's gesture; with no match the result is
    // empty.
    std::vector<lwtest::HostEvent> mine;
    for (const auto& e : all)
        if (e.address == address)
            mine.push_back(e);
    return mine;
}

// A drag round a knob's centre, clockwise by turns, in steps.
void TurnKnob(ScreenRig& rig, const CView* knob, double turns, int steps = 12)
{
    // The path is a circle about the knob's centre in screen points; the angle a runs from
    // straight up, and since screen y grows downward, a rising angle moves clockwise.
    const ui::CGPoint c = rig.At(knob);
    // A radius of 0.4 of the width keeps every point within the knob's width of its centre, so the
    // drag starts on the knob.
    const double r = knob->Bounds().width * 0.4;
    auto at = [&](double a) { return ui::CGPoint{c.x + r * std::sin(a), c.y - r * std::cos(a)}; };
    // Starting 0.3 radians left of the top, a 0.4 turn in 12 steps advances about 0.209 radians
    // per move and ends near 2.21 radians.
    const double from = -0.3;
    rig.Down(at(from));
    for (int i = 1; i <= steps; ++i)
        rig.Move(at(from + 2 * M_PI * turns * i / steps));
    // The lift lands on the last move's point, so the release adds no movement of its own.
    rig.Up(at(from + 2 * M_PI * turns));
}

} // namespace

TEST(ScreenDispatch, TappingTheVoiceButtonsChangesTheVoiceTheEnginePlays)
{
    ScreenRig rig;
    ASSERT_TRUE(rig.Ready());
    CLW_Gfx& g = rig.gfx();
    // A drawing has either the separate robot button or the combined robot/breath one; either one
    // selects the robot voice here.
    const ViewRef& robot = g.Menu_Robot ? g.Menu_Robot : g.Menu_RobotBreath;
    ASSERT_NE(robot, nullptr);
    struct Step {
        const ViewRef* button;
        const char* voice;
        const char* lens;
    } steps[] = {{&g.Menu_Natural, "natu", "NATURAL"}, {&robot, "robo", "ROBOT"}, {&g.Menu_Natural, "natu", "NATURAL"},
        {&robot, "robo", "ROBOT"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.voice);
        // Clearing first lets the count of two Voco events below cover this tap alone.
        rig.ClearEvents();
        EXPECT_EQ(rig.Tap(*s.button), s.button->get()) << "the touch lands on the button";
        EXPECT_EQ(rig.c().Settings.Voice_Mode, FourCC(s.voice));
        EXPECT_EQ(rig.screen->Texts.ValueLine(), s.lens);
        EXPECT_EQ(rig.screen->Texts.TitleLine(), "VOICE MODE");
        // The engine's state is read only after a render block, which tells what the engine took
        // up apart from what the screen set.
        rig.Render();
        EXPECT_EQ(rig.c().State.pVoiceMode, FourCC(s.voice)) << "the engine plays it";
        // The host hears the voice parameter as one gesture.
        const auto voco = For(rig.Events(), "Voco");
        // A tap gives Touch then Release with no Value between them.
        ASSERT_EQ(voco.size(), 2u);
        EXPECT_EQ(voco.front().type, Type::Touch);
        EXPECT_EQ(voco.back().type, Type::Release);
    }
}

TEST(ScreenDispatch, DraggingAKnobMovesItsSettingAndTheHostHearsOneGesture)
{
    // Member pointers let one loop drive different knobs, settings and addresses on a fresh rig
    // per case.
    struct Case {
        const char* what;
        ViewRef CLW_Gfx::*knob;
        CRelaxed<float> CSettings::*setting;
        const char* address;
        bool ownApp;
    } cases[] = {
        {"delay mix in a host", &CLW_Gfx::Delay_Mix, &CSettings::Delay_Mix, "DeMi", false},
        {"reverb mix in a host", &CLW_Gfx::Reverb_Mix, &CSettings::Reverb_Mix, "ReMi", false},
        {"delay mix in our own app", &CLW_Gfx::Delay_Mix, &CSettings::Delay_Mix, "DeMi", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third argument picks our own app; in that case no automation may reach the host.
        ScreenRig rig("aufx", "Large", c.ownApp);
        ASSERT_TRUE(rig.Ready());
        const ViewRef& knob = rig.gfx().*c.knob;
        ASSERT_NE(knob, nullptr);
        const float before = rig.c().Settings.*c.setting;
        TurnKnob(rig, knob.get(), 0.4);
        const float after = rig.c().Settings.*c.setting;
        // A 0.4 turn clockwise must raise the setting by more than 0.2.
        EXPECT_GT(after, before + 0.2f) << "a clockwise drag turns it up";
        // The knob's displayed value and the setting must agree exactly after the drag.
        EXPECT_FLOAT_EQ(after, knob->m_value);
        // Comparing member pointers picks out the delay cases, the only ones whose title and unit
        // text are checked.
        if (c.setting == &CSettings::Delay_Mix) {
            EXPECT_EQ(rig.screen->Texts.TitleLine(), "DELAY MIX");
            EXPECT_NE(rig.screen->Texts.ValueLine().find("dB"), std::string::npos) << rig.screen->Texts.ValueLine();
        }
        const auto events = For(rig.Events(), c.address);
        if (c.ownApp) {
            EXPECT_TRUE(events.empty()) << "our own app has no automation to tell";
            continue;
        }
        // Twelve moves should give Touch, at least two Values, then Release: four or more events.
        ASSERT_GE(events.size(), 4u);
        EXPECT_EQ(events.front().type, Type::Touch);
        EXPECT_EQ(events.back().type, Type::Release);
        // Every event strictly between the first and the last must be a Value.
        for (size_t i = 1; i + 1 < events.size(); ++i)
            EXPECT_EQ(events[i].type, Type::Value) << "a value per move";
        // The gesture's last value and the host parameter both end on the setting's final value.
        EXPECT_FLOAT_EQ(events.back().value, after);
        EXPECT_FLOAT_EQ(rig.host.Parameter(c.address)->value(), after) << "the host's parameter follows";
    }
}

TEST(ScreenDispatch, EachMenuButtonOpensItsTopPanel)
{
    struct Case {
        const char* layout;
        ViewRef CLW_Gfx::*button;
        const char* panel;
    } cases[] = {
        {"Large", &CLW_Gfx::Menu_AudioMidi, "audi"},
        {"Large", &CLW_Gfx::Menu_Equalizer, "equa"},
        {"Large", &CLW_Gfx::Menu_Presets, "pres"},
        {"Large", &CLW_Gfx::Menu_Tapes, "tape"},
        {"Large", &CLW_Gfx::Menu_Sampler, "samp"},
        {"Large", &CLW_Gfx::Menu_Designer, "desi"},
        {"Large", &CLW_Gfx::Keyboard_Arp, "arp"},
        {"Compact", &CLW_Gfx::Menu_EQFX, "effe"},
        {"Compact", &CLW_Gfx::Menu_Presets, "pres"},
        {"Compact", &CLW_Gfx::Menu_AudioMidi, "audi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.panel);
        // Each case runs in our own app, so panels that elsewhere only post a notice still open.
        ScreenRig rig("aufx", c.layout, true);
        ASSERT_TRUE(rig.Ready());
        // Starting from "none" means a matching Panel_Top can only come from the tap.
        rig.c().Settings.Panel_Top = FourCC("none");
        const ViewRef& button = rig.gfx().*c.button;
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(rig.Tap(button), button.get());
        EXPECT_EQ(rig.c().Settings.Panel_Top, FourCC(c.panel));
    }
    // The compact screen's combined button goes from the effects to the equalizer.
    ScreenRig rig("aufx", "Compact", true);
    ASSERT_TRUE(rig.Ready());
    rig.Tap(rig.gfx().Menu_EQFX);
    rig.Tap(rig.gfx().Menu_EQFX);
    EXPECT_EQ(rig.c().Settings.Panel_Top, FourCC("equa"));
}

TEST(ScreenDispatch, PanelsThatNeedOurOwnAppSayWhyElsewhere)
{
    // Outside our own app, the tape and sampler buttons leave the open presets panel alone and
    // post a notice each.
    ScreenRig rig("aufx");
    ASSERT_TRUE(rig.Ready());
    rig.c().Settings.Panel_Top = FourCC("pres");
    for (ViewRef CLW_Gfx::*b : {&CLW_Gfx::Menu_Tapes, &CLW_Gfx::Menu_Sampler}) {
        rig.Tap(rig.gfx().*b);
        EXPECT_EQ(rig.c().Settings.Panel_Top, FourCC("pres"));
    }
    // The sampler button must not switch the play mode to the sampler either.
    EXPECT_NE(rig.c().Settings.Play_Mode, FourCC("samp"));
    const auto& n = rig.screen->notices;
    EXPECT_NE(std::find(n.begin(), n.end(), "NO TAPE / IN AUDIO UNIT"), n.end());
    EXPECT_NE(std::find(n.begin(), n.end(), "NO SAMPLER / IN EFFECT AUDIO UNIT"), n.end());
}

TEST(ScreenDispatch, AChordOfCEAndGHeldLatchesExactlyThoseKeys)
{
    ScreenRig rig;
    ASSERT_TRUE(rig.Ready());
    CLW_Gfx& g = rig.gfx();
    ASSERT_TRUE(rig.c().Settings.KeyHold) << "keys latch by default";
    // The first C shown and the E and G above it.
    const int c = g.FirstKey + (12 - g.FirstKey % 12) % 12;
    const int chord[] = {c, c + 4, c + 7};
    for (int k : chord)
        ASSERT_NE(g.Key[k], nullptr);
    // Three fingers down one after the other, then all lifted.
    for (int i = 0; i < 3; ++i)
        rig.Down(rig.At(g.Key[chord[i]].get()), i + 1);
    // While held, each key sounds through State.AppKey.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rig.c().State.AppKey[chord[i]]);
    for (int i = 0; i < 3; ++i)
        rig.Up(rig.At(g.Key[chord[i]].get()), i + 1);
    // After the lift the latch in Settings.Key holds exactly the chord, and no key still sounds.
    for (int k = 0; k < 128; ++k) {
        const bool inChord = k == chord[0] || k == chord[1] || k == chord[2];
        EXPECT_EQ(static_cast<bool>(rig.c().Settings.Key[k]), inChord) << "key " << k;
        EXPECT_FALSE(rig.c().State.AppKey[k]) << "key " << k << " let go";
    }
}

TEST(ScreenDispatch, TheComputerKeyboardPlaysTheKeysFromTheLowestShown)
{
    ScreenRig rig;
    ASSERT_TRUE(rig.Ready());
    // The screen takes the keyboard a moment after it is built.
    for (int i = 0; i < 200 && !rig.screen->View()->IsFirstResponder(); ++i)
        CMainQueue::Get().RunFor(0.02);
    EXPECT_TRUE(rig.screen->View()->IsFirstResponder());
    const int first = rig.gfx().FirstKey;
    // Z, C and B: the lowest key shown, four and seven semitones above.
    constexpr int kZ = 29, kC = 6, kB = 5;
    for (int usage : {kZ, kC, kB})
        rig.Key(usage, ui::UIPressPhase::Began);
    // Checked while the three keys are still down.
    EXPECT_TRUE(rig.c().State.AppKey[first + 4]);
    for (int usage : {kZ, kC, kB})
        rig.Key(usage, ui::UIPressPhase::Ended);
    for (int k = 0; k < 128; ++k) {
        const bool inChord = k == first || k == first + 4 || k == first + 7;
        EXPECT_EQ(static_cast<bool>(rig.c().Settings.Key[k]), inChord) << "key " << k;
    }
    // With Control held each key flips its latch alone: Z takes the lowest out.
    constexpr int kLeftControl = 224;
    rig.Key(kLeftControl, ui::UIPressPhase::Began);
    rig.Press(kZ);
    rig.Key(kLeftControl, ui::UIPressPhase::Ended);
    EXPECT_FALSE(rig.c().Settings.Key[first]);
    EXPECT_TRUE(rig.c().Settings.Key[first + 4]);
    EXPECT_TRUE(rig.c().Settings.Key[first + 7]);
}

TEST(ScreenDispatch, ShiftKeysNudgeTheirSettingsWithinRangeAndTellTheHost)
{
    // Usage codes for the arrows and page keys, from the same HID keyboard page.
    constexpr int kRight = 79, kLeft = 80, kDown = 81, kUp = 82, kPageUp = 75, kPageDown = 78;
    struct Case {
        const char* what;
        int usage;
        bool scale;
        float pitch, formant, scaleShift; // before
        const char* address;
        float expected; // after, as the host's parameter (the scale's key: 0 ... 11)
    } cases[] = {
        {"right: formant up a 24th", kRight, false, 0, 0.5f, 0, "FoSh", 0.5f + 1.f / 24},
        {"left at the bottom stays", kLeft, false, 0, 0, 0, "FoSh", 0},
        {"page up at +2.5 gives 3", kPageUp, false, 2.5f, 0.5f, 0, "PiSh", 3},
        {"page up at 3: nothing", kPageUp, false, 3, 0.5f, 0, "PiSh", 3},
        {"page down: an octave", kPageDown, false, 0, 0.5f, 0, "PiSh", -1},
        {"up without the scale: a semitone", kUp, false, 0, 0.5f, 0, "PiSh", 1.f / 12},
        {"up in the scale: a fifth", kUp, true, 0, 0.5f, 0, "ScSh", 1},
        {"down in the scale from C goes round to F", kDown, true, 0, 0.5f, 0, "ScSh", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRig rig;
        ASSERT_TRUE(rig.Ready());
        CSettings& s = rig.c().Settings;
        s.Enable_Scale = c.scale;
        s.Pitch_Shift = c.pitch;
        s.Formant_Shift = c.formant;
        s.Scale_Shift = c.scaleShift;
        rig.ClearEvents();
        rig.Press(c.usage);
        // Reads back through the host-parameter mapping, so the result is in the host's units and
        // can be compared with the event values.
        const float now = s.GetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC(c.address)));
        EXPECT_NEAR(now, c.expected, 1e-5);
        const auto events = For(rig.Events(), c.address);
        // Cases whose description says "nothing" start at a bound, where a press must send no
        // event at all.
        if (std::string(c.what).find("nothing") != std::string::npos) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().type, Type::Touch);
        EXPECT_EQ(events.back().type, Type::Release);
        EXPECT_NEAR(events.back().value, c.expected, 1e-5);
    }
}

TEST(ScreenDispatch, EqualizerBandSixFollowsItsSliderAndTheHostHearsEq05)
{
    ScreenRig rig;
    ASSERT_TRUE(rig.Ready());
    rig.Tap(rig.gfx().Menu_Equalizer);
    ASSERT_EQ(rig.c().Settings.Panel_Top, FourCC("equa"));
    // Called after the tap opened the equalizer and before any touch goes to its sliders.
    rig.ShowPanels();
    const ViewRef& band = rig.gfx().Equalizer_Slider[5];
    ASSERT_NE(band, nullptr);
    CView* knob = band->VTree("Knob");
    ASSERT_NE(knob, nullptr);
    const float before = rig.c().Settings.Equalizer[5];
    const ui::CGPoint from = rig.At(knob);
    // The touch lands on the knob, yet the view that takes it must be the slider itself.
    lw::ui::UIView* hit = rig.Down(from);
    EXPECT_EQ(hit, band.get()) << "the slider takes the touch on its knob, not "
                               << (dynamic_cast<CView*>(hit) ? dynamic_cast<CView*>(hit)->description() : "");
    for (int i = 1; i <= 6; ++i)
        rig.Move({from.x, from.y - 6 * i});
    rig.Up({from.x, from.y - 36});
    const float after = rig.c().Settings.Equalizer[5];
    EXPECT_GT(std::fabs(after - before), 0.05f);
    EXPECT_FLOAT_EQ(after, band->m_value);
    // The title counts bands from one, so index 5 reads "EQUALIZER 6".
    EXPECT_EQ(rig.screen->Texts.TitleLine(), "EQUALIZER 6") << "the sixth band, counted from one";
    const auto events = For(rig.Events(), "Eq05");
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().type, Type::Touch);
    EXPECT_EQ(events.back().type, Type::Release);
    // Band index 4, the neighbour, must send nothing.
    EXPECT_TRUE(For(rig.Events(), "Eq04").empty()) << "only the band moved";
}

TEST(ScreenDispatch, TheFlatEqualizerPresetIs24TouchesThen24Releases)
{
    ScreenRig rig;
    ASSERT_TRUE(rig.Ready());
    rig.Tap(rig.gfx().Menu_Equalizer);
    rig.ShowPanels();
    for (int j = 0; j < 24; ++j)
        rig.c().Settings.Equalizer[j] = 0.9f;
    const ViewRef& flat = rig.gfx().Equalizer_Preset[9];
    ASSERT_NE(flat, nullptr);
    rig.ClearEvents();
    const ui::CGPoint p = rig.At(flat.get());
    EXPECT_EQ(rig.Down(p), flat.get());
    int touches = 0, releases = 0;
    // Touches are counted before the lift: all 24 gestures begin as the finger lands.
    for (const auto& e : rig.Events())
        touches += e.type == Type::Touch;
    EXPECT_EQ(touches, 24);
    for (int j = 0; j < 24; ++j)
        EXPECT_NEAR(rig.c().Settings.Equalizer[j], rig.c().Settings.Equalizer[0], 1e-6) << "flat, band " << j;
    rig.Up(p);
    for (const auto& e : rig.Events())
        releases += e.type == Type::Release;
    EXPECT_EQ(releases, 24);
}

TEST(ScreenDispatch, AFingerOnAnEqualizerPresetKeepsOtherFingersOffTheBands)
{
    ScreenRig rig;
    ASSERT_TRUE(rig.Ready());
    rig.Tap(rig.gfx().Menu_Equalizer);
    rig.ShowPanels();
    const ViewRef& flat = rig.gfx().Equalizer_Preset[9];
    const ViewRef& band = rig.gfx().Equalizer_Slider[6];
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(band, nullptr);
    const ui::CGPoint preset = rig.At(flat.get()), knob = rig.At(band->VTree("Knob"));
    EXPECT_EQ(rig.Down(preset, 1), flat.get());
    // The level the preset left on band 6, which the second finger must not change.
    const float flatValue = rig.c().Settings.Equalizer[6];
    // A null result means no view took finger 2.
    EXPECT_EQ(rig.Down(knob, 2), nullptr) << "the band takes no finger while the preset holds one";
    rig.Move({knob.x, knob.y - 30}, 2);
    rig.Up({knob.x, knob.y - 30}, 2);
    EXPECT_FLOAT_EQ(rig.c().Settings.Equalizer[6], flatValue);
    // With a band held, the preset takes no finger either.
    rig.Up(preset, 1);
    EXPECT_EQ(rig.Down(knob, 2), band.get());
    EXPECT_EQ(rig.Down(preset, 1), nullptr);
    rig.Up(preset, 1);
    rig.Up(knob, 2);
}

TEST(ScreenDispatch, AScaleNoteGoesOutAtTouchDownAndComesOnAtTouchUp)
{
    ScreenRig rig;
    ASSERT_TRUE(rig.Ready());
    rig.Tap(rig.gfx().SelectScale);
    ASSERT_EQ(rig.c().Settings.Panel_Bottom, FourCC("scal"));
    EXPECT_TRUE(rig.c().Settings.Enable_Scale) << "opening the scale plays in it";
    rig.ShowPanels();
    CSettings& s = rig.c().Settings;
    const ViewRef& d = rig.gfx().Scale_Key[2];
    ASSERT_NE(d, nullptr);
    // The note is lit first, so the first touch shows the lit-note path.
    s.ScaleNotes[2] = true;
    const ui::CGPoint p = rig.At(d.get());
    rig.Down(p);
    EXPECT_FALSE(s.ScaleNotes[2]) << "a lit note goes out as the finger lands";
    rig.Up(p);
    EXPECT_FALSE(s.ScaleNotes[2]) << "and stays out";
    // The second touch starts from a dark note, which changes only when the finger lifts.
    rig.Down(p);
    EXPECT_FALSE(s.ScaleNotes[2]);
    rig.Up(p);
    EXPECT_TRUE(s.ScaleNotes[2]) << "a dark note lights as the finger lifts";
}

TEST(ScreenDispatch, ALongPressOnLiveAllowsLiveOnARouteThatCanFeedBack)
{
    for (const double held : {0.2, 3.5}) {
        SCOPED_TRACE(held);
        ScreenRig rig("aufx");
        ASSERT_TRUE(rig.Ready());
        // Each run starts with the flag opposite to what the tap must leave, so only the tap can
        // set it: 0.2 s must clear it, 3.5 s must set it.
        rig.c().State.AllowLiveWhenNotFeedbackProof = !(held > 3);
        rig.Tap(rig.gfx().Menu_Live, held);
        EXPECT_EQ(rig.c().State.AllowLiveWhenNotFeedbackProof, held > 3);
        // Both the short and the long press switch the play mode to live.
        EXPECT_EQ(rig.c().Settings.Play_Mode, FourCC("live"));
    }
}

TEST(ScreenDispatch, PitchControlsAreInactiveInDesignerTestMode)
{
    ScreenRig rig("aufx", "Large", true);
    ASSERT_TRUE(rig.Ready());
    // Forces the effective play mode to test mode, which the assert below confirms before any tap.
    rig.c().setEffectivePlayMode(FourCC("test"), false);
    ASSERT_EQ(rig.c().effectivePlayModeIncludingRepeat(true), FourCC("test"));
    const bool tracking = rig.c().Settings.Pitch_Tracking;
    rig.Tap(rig.gfx().PitchMode_Pitch);
    EXPECT_EQ(static_cast<bool>(rig.c().Settings.Pitch_Tracking), tracking);
    // Instead of switching tracking, the tap shows why on the screen's two text lines.
    EXPECT_EQ(rig.screen->Texts.ValueLine(), "INACTIVE IN");
    EXPECT_EQ(rig.screen->Texts.TitleLine(), "DESIGNER TEST MODE");
    // Out of test mode the same tap switches tracking.
    rig.Tap(rig.gfx().Menu_Natural);
    rig.Tap(rig.gfx().PitchMode_Pitch);
    EXPECT_NE(static_cast<bool>(rig.c().Settings.Pitch_Tracking), tracking);
}
