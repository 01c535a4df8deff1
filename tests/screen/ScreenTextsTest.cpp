// The lens' two lines: notices and echoes compete by priority and expire
// after their duration, and the dismiss rules shorten what is shown. Each
// field's echo reads its setting in the user's words.

#include "ScreenFixture.h"

#include "sys/foundation/FourCC.h"
#include "view/controls/CText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace lw;
using lwtest::ScreenFixture;

namespace {

// One row of the priority table: a notice is set first, then an optional step runs, then an echo
// arrives at the given time.
struct PriorityCase {
    const char* name;
    // After the notice ("NO MIC ACCESS" over "OPEN DEVICE SETTINGS", level
    // 10 for 1.5 s at time 0), at time 0.1 (may do nothing):
    std::function<void(CScreenTexts&)> between;
    double echoAt;        // when the echo (level 2, "-25 dB" over "DELAY MIX") comes
    bool echoReplaces;    // whether the lens then shows it
};

} // namespace

TEST(ScreenTexts, EchoesAndNoticesCompeteByPriorityAndTheDismissRules)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    // The notice lasts 1.5 s. Dismissing after 5 s still ends it at 1.5 s, so the echo at 1.6 gets
    // in. Dismissing after 0.3 s, counted from 0.1, ends it before the echo at 0.5.
    const PriorityCase cases[] = {
        {"an echo does not replace a notice before it expires", [](CScreenTexts&) {}, 0.5, false},
        {"an echo replaces a notice once it expired", [](CScreenTexts&) {}, 1.6, true},
        {"dismissing the notice's level lets the echo in", [](CScreenTexts& t) { t.dismissTextLevel(10); }, 0.5, true},
        {"dismissing another level does not", [](CScreenTexts& t) { t.dismissTextLevel(4); }, 0.5, false},
        {"dismissing the value shown shortens it", [](CScreenTexts& t) { t.dismissText("NO MIC ACCESS", 0.2); }, 0.5, true},
        {"dismissing a value not shown does nothing", [](CScreenTexts& t) { t.dismissText("LISTENING", 0); }, 0.5, false},
        {"dismissing the title shown shortens it", [](CScreenTexts& t) { t.dismissText2("OPEN DEVICE SETTINGS", 0); }, 0.5, true},
        {"a later dismissal never lengthens a text", [](CScreenTexts& t) { t.dismissTextAfterDuration(5); }, 1.6, true},
        {"an earlier dismissal shortens it", [](CScreenTexts& t) { t.dismissTextAfterDuration(0.3); }, 0.5, true},
    };
    for (const PriorityCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScreenTexts& t = f.screen->Texts;
        // Clears the lens before each case, so texts from the previous case cannot compete.
        t.initText();
        // Every time in the case is counted from the fixture's clock at the case's start.
        const double t0 = f.now;
        t.setText("NO MIC ACCESS", "OPEN DEVICE SETTINGS", 10, 1.5);
        f.now = t0 + 0.1;
        c.between(t);
        f.now = t0 + c.echoAt;
        // Level 2 is below the notice's 10, so the echo shows only if the notice has run out or
        // was dismissed.
        t.setText("-25 dB", "DELAY MIX", 2, 1);
        EXPECT_EQ(t.ValueLine(), c.echoReplaces ? "-25 dB" : "NO MIC ACCESS");
        EXPECT_EQ(t.TitleLine(), c.echoReplaces ? "DELAY MIX" : "OPEN DEVICE SETTINGS");
        // Moves the clock far past any text's duration before the next case.
        f.now = t0 + 100;
    }
}

TEST(ScreenTexts, AnEqualOrHigherPriorityReplacesAtOnceAndATitleAloneKeepsTheValueLine)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    CScreenTexts& t = f.screen->Texts;
    // A level-1002 text lasting ten seconds, then a level-2 text with only a title 0.1 s later.
    t.setText("LISTENING", "REPEATED LIVE", 1002, 10);
    f.now += 0.1;
    // A null value changes only the title line.
    t.setText(nullptr, "PLAYING TAPE", 2, 1);
    EXPECT_EQ(t.TitleLine(), "PLAYING TAPE") << "level 2 (of 1002) is not below 2";
    EXPECT_EQ(t.ValueLine(), "LISTENING") << "no value: the value line stays";
    // The state records the level of the text now shown.
    EXPECT_EQ(f.host.controller->State.text_level, 2);
}

TEST(ScreenTexts, TheLensReadsEachSettingInTheUsersWords)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    CSettings& s = f.Settings();
    struct FieldCase {
        std::function<const void*()> set; // sets the field, returns its address
        const char* value;
        const char* title;
    };
    const FieldCase cases[] = {
        {[&] { s.Delay_Mix = 0.5f; return &s.Delay_Mix; }, "-25 dB", "DELAY MIX"},
        {[&] { s.Delay_Mix = 0.f; return &s.Delay_Mix; }, "OFF", "DELAY MIX"},
        {[&] { s.Reverb_Mix = 1.f; return &s.Reverb_Mix; }, "0 dB", "REVERB MIX"},
        {[&] { s.Voice_Mode = FourCC("natu"); return &s.Voice_Mode; }, "NATURAL", "VOICE MODE"},
        {[&] { s.Voice_Mode = FourCC("test"); return &s.Voice_Mode; }, "DESIGNER", "TEST MODE"},
        {[&] { s.Equalizer[5] = 0.75f; return &s.Equalizer[5]; }, "+6 dB", "EQUALIZER 6"},
        {[&] { s.KeyHold = true; return &s.KeyHold; }, "ON", "KEY HOLD"},
        {[&] { s.MidiChannel = 0; return &s.MidiChannel; }, "ALL", "MIDI CHANNEL"},
        {[&] { s.Auto_Clip = 0.5f; return &s.Auto_Clip; }, "50 %", "AUTO CLIP"},
        {[&] { s.VoiceVocoderMix = 1.f; s.Voice_Mode = FourCC("robo"); return &s.VoiceVocoderMix; },
            "VOICE 0 % VOCODER 100 %", "VOCODER MIX"},
    };
    for (const FieldCase& c : cases) {
        // Ten seconds before each echo, so the previous one has run out.
        f.now += 10;
        const void* field = c.set();
        // The echo is chosen by the field's address, which the case returns.
        f.screen->Texts.displayText(field);
        EXPECT_EQ(f.screen->Texts.ValueLine(), c.value) << c.title;
        EXPECT_EQ(f.screen->Texts.TitleLine(), c.title);
    }
    // A field that does not sound in designer test mode says nothing there.
    f.now += 10;
    s.Voice_Mode = FourCC("test");
    // In test mode, FORMANT SHIFT must not take the title line.
    f.screen->Texts.displayText(&s.Formant_Shift);
    EXPECT_NE(f.screen->Texts.TitleLine(), "FORMANT SHIFT");
}

TEST(ScreenTexts, ASecondTapOnAPanelClosesItOnlyOnTheCompactScreen)
{
    for (const char* layout : {"Large", "Compact"}) {
        SCOPED_TRACE(layout);
        ScreenFixture f(layout);
        ASSERT_TRUE(f.Ok());
        CScreenTexts& t = f.screen->Texts;
        const bool compact = std::string(layout) == "Compact";
        // The top panel starts at tape, so the first call opens presets and the second repeats the
        // same tap.
        f.Settings().Panel_Top = FourCC("tape");
        t.setTopPanel(FourCC("pres"));
        t.setTopPanel(FourCC("pres"));
        // On Compact the repeated tap closes presets, leaving effe; on Large presets stays open.
        EXPECT_EQ(f.Settings().Panel_Top, compact ? FourCC("effe") : FourCC("pres"));
        t.setBottomPanel(FourCC("regi"));
        t.setBottomPanel(FourCC("regi"));
        EXPECT_EQ(f.Settings().Panel_Bottom, FourCC("keys")) << "the registers twice return to the keyboard";
    }
}

TEST(ScreenTexts, ThePanelsAreLaidOutByTheTickAndHiddenOnesLeaveTheTree)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    f.screen->Texts.setTopPanel(FourCC("tape"), false);
    // Lays the panels out now instead of waiting for a tick.
    f.screen->SyncAllGraphics();
    EXPECT_NE(f.screen->Gfx.Panel_Tapes->Superview(), nullptr);
    EXPECT_EQ(f.screen->Gfx.Panel_Presets->Superview(), nullptr) << "a hidden panel is not in the tree";
    EXPECT_EQ(f.host.controller->State.pPanel_Top, FourCC("tape"));
    // The same modal state twice neither animates again nor resets its title.
    f.screen->Texts.setModalState(FourCC("pres"), "Preset Settings");
    f.screen->OverlayTitle("Changed");
    f.screen->Texts.setModalState(FourCC("pres"), "Preset Settings");
    // The title is shown in capitals.
    EXPECT_EQ(dynamic_cast<CText*>(f.screen->Gfx.Overlay_Title.get())->getText(), "CHANGED");
    f.screen->SyncAllGraphics();
    EXPECT_EQ(f.screen->Gfx.Overlay->Alpha(), 1);
    EXPECT_FALSE(f.screen->Gfx.Overlay_PresetMode->IsHidden());
}

TEST(ScreenTexts, EveryBottomPanelOpensAgainAfterAnotherWasShown)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    // Registers appears again at the end, so it must reopen after other panels were shown.
    for (const char* name : {"Info", "Registers", "Scale", "Keyboard", "Registers"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(f.screen->ShowBottomPanel(name));
        const ViewRef shown = std::string(name) == "Info" ? f.screen->Gfx.Panel_Info
            : std::string(name) == "Registers"             ? f.screen->Gfx.Panel_Registers
            : std::string(name) == "Scale"                 ? f.screen->Gfx.Panel_Scale
                                                           : f.screen->Gfx.Panel_Keyboard;
        EXPECT_EQ(shown->Superview(), f.screen->Gfx.Bottom_Panel.get());
        EXPECT_FALSE(shown->IsHidden());
        // The keyboard is in the view tree only while it is the panel shown.
        EXPECT_EQ(f.screen->Gfx.Panel_Keyboard->Superview() != nullptr, shown == f.screen->Gfx.Panel_Keyboard)
            << "the keyboard does not show through another panel";
    }
}
