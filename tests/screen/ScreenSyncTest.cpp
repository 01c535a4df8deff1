// The display tick against the real unit and its real screen: it touches a
// view only when what the view shows changed, whoever changed the setting
// (a host's automation moves the knob), and the lens reads the change.

#include "ScreenFixture.h"

#include "sys/foundation/FourCC.h"
#include "sys/ui/UICompositor.h"
#include "view/CAnimator.h"
#include "sys/ui/UIImage.h"
#include "view/controls/CText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace lw;
using lwtest::Pixels;
using lwtest::ScreenFixture;

namespace {

// Reads the text a lens line holds at the moment, so tests can compare it with the words they
// expect.
std::string Line(const ViewRef& v) { return dynamic_cast<CText*>(v.get())->getText(); }


} // namespace

TEST(ScreenSync, ATickWithNothingChangedTouchesNoView)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    f.Tick();
    EXPECT_GT(f.screen->Sync->LastChanges().size(), 20u) << "the first frame draws everything";
    // Let the first frame's text run out, then hold the clock.
    f.now += 5;
    // One more tick at the later time lets the first frame's texts run out; the ticks that follow
    // keep the clock still, so nothing new should be drawn.
    f.Tick();
    f.TickSameTime();
    EXPECT_EQ(f.screen->Sync->LastChanges().size(), 0u);
    // A second still tick shows that the empty change list was not a one-off.
    f.TickSameTime();
    EXPECT_EQ(f.screen->Sync->LastChanges().size(), 0u);
}

TEST(ScreenSync, AHostMovingOneParameterMovesOnlyItsKnobAndTheLens)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    // The same settling as the test above, so every change seen after the parameter moves comes
    // from that parameter.
    f.Tick();
    f.now += 5;
    f.Tick();
    f.TickSameTime();
    ASSERT_EQ(f.screen->Sync->LastChanges().size(), 0u);
    // A compositor over the whole screen at scale 1, so the knob's pixels can be compared before
    // and after the change.
    ui::UICompositor comp(f.screen->Gfx.Screen, {f.host.controller->State.gfx_width, f.host.controller->State.gfx_height}, 1);
    const CView& knob = *f.screen->Gfx.Delay_Mix;
    const std::vector<uint8_t> before = Pixels(comp, knob);

    // The host sets the parameter addressed DeMi; pumping the main queue carries the change into
    // the settings before the tick reads them.
    f.host.Parameter("DeMi")->setValue(0.5f);
    lw::CMainQueue::Get().Pump();
    EXPECT_FLOAT_EQ(f.Settings().Delay_Mix, 0.5f);
    // The clock stays put, so the setting's change is the only thing that can move the knob.
    f.TickSameTime();
    EXPECT_FLOAT_EQ(knob.m_value, 0.5f);
    // Besides the knob, the tick may redraw the lens' two lines, its logo and iris, and the
    // delay's sync control; any other changed view fails the loop below.
    const std::set<CView*> allowed = {f.screen->Gfx.Delay_Mix.get(), f.screen->Gfx.Text_Top.get(),
        f.screen->Gfx.Text_Bottom.get(), f.screen->Gfx.Lens_Logo.get(), f.screen->Gfx.Eye_Iris.get(),
        f.screen->Gfx.Delay_Sync.get()};
    const auto& changed = f.screen->Sync->LastChanges();
    EXPECT_NE(std::find(changed.begin(), changed.end(), f.screen->Gfx.Delay_Mix.get()), changed.end());
    for (CView* v : changed)
        EXPECT_TRUE(allowed.count(v)) << v->name() << " changed too";
    // A mix of 0.5 reads as -25 dB on the value line.
    EXPECT_EQ(Line(f.screen->Gfx.Text_Top), "-25 dB");
    EXPECT_EQ(Line(f.screen->Gfx.Text_Bottom), "DELAY MIX");
    CAnimator::Get().Stop(); // the knob's turn to its end
    EXPECT_NE(Pixels(comp, knob), before) << "the knob looks moved";
    // Nothing new has happened since the last tick, so this tick must change no view.
    f.TickSameTime();
    EXPECT_EQ(f.screen->Sync->LastChanges().size(), 0u) << "and only once";
    // Names any view that changed anyway, so a failure says which one.
    for (CView* v : f.screen->Sync->LastChanges())
        ADD_FAILURE() << v->name();
}

TEST(ScreenSync, TheLensNamesTheVoiceAndTheBandTheHostChanged)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    f.Tick();
    f.now += 5;
    struct Case {
        const char* address;
        float value;
        const char* top;
        const char* bottom;
    };
    // Voice mode 0 reads NATURAL and 2 reads ROBOT; equalizer band 5 at 0.75 reads +6 dB, and the
    // lens counts bands from 1.
    const Case cases[] = {{"Voco", 0, "NATURAL", "VOICE MODE"}, {"Eq05", 0.75f, "+6 dB", "EQUALIZER 6"},
        {"Voco", 2, "ROBOT", "VOICE MODE"}};
    for (const Case& c : cases) {
        // Each case comes five seconds after the last, so the earlier text has run out before the
        // new one arrives.
        f.now += 5;
        f.host.Parameter(c.address)->setValue(c.value);
        lw::CMainQueue::Get().Pump();
        f.Tick();
        EXPECT_EQ(Line(f.screen->Gfx.Text_Top), c.top);
        EXPECT_EQ(Line(f.screen->Gfx.Text_Bottom), c.bottom);
    }
    // ROBOT was the last voice chosen, so the NATURAL lamp is off.
    EXPECT_EQ(f.screen->Gfx.Menu_Natural->state(), FourCC("Off"));
}

TEST(ScreenSync, TheLampsShowTheVoiceAndTheOpenPanel)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    f.Settings().Voice_Mode = FourCC("natu");
    f.Settings().Panel_Top = FourCC("pres");
    f.Tick(0);
    EXPECT_EQ(f.screen->Gfx.Menu_Natural->state(), FourCC("On"));
    EXPECT_EQ(f.screen->Gfx.Menu_Presets->state(), FourCC("On"));
    // The drawing's lamp ring on the NATURAL button lights; BREATH's stays dark.
    auto dotLit = [](const ViewRef& v) {
        // A lamp counts as lit when its first CLampDot subview is not hidden; a button without one
        // counts as dark.
        for (const auto& s : v->Subviews())
            if (s->ClassName() == "CLampDot")
                return !s->IsHidden();
        return false;
    };
    EXPECT_TRUE(dotLit(f.screen->Gfx.Menu_Natural));
    // Where the layout has no separate BREATH button, the shared ROBOT / BREATH button is checked
    // instead.
    EXPECT_FALSE(dotLit(f.screen->Gfx.Menu_Breath ? f.screen->Gfx.Menu_Breath : f.screen->Gfx.Menu_RobotBreath));
    f.Settings().Voice_Mode = FourCC("robo");
    f.Tick(0);
    EXPECT_FALSE(dotLit(f.screen->Gfx.Menu_Natural)) << "and goes dark with another voice";
    // The voice is set back without a tick; the equalizer lamp is checked while the top panel is
    // still presets.
    f.Settings().Voice_Mode = FourCC("natu");
    EXPECT_EQ(f.screen->Gfx.Menu_Equalizer->state(), FourCC("Off")) << "the equalizer is not open";
    f.Settings().Panel_Top = FourCC("equa");
    f.Tick(0);
    EXPECT_EQ(f.screen->Gfx.Menu_Equalizer->state(), FourCC("On"));
    EXPECT_EQ(f.screen->Gfx.Menu_Presets->state(), FourCC("Off"));
}

TEST(ScreenSync, WithoutMicrophoneAccessOurAppGreysTheEyeAndCyclesTheHowTo)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    // Hosted by our app, running, and without microphone access: the state the tick reads to grey
    // the eye.
    f.host.controller->m_isHostedByOwnApp = true;
    f.host.controller->State.Main = FourCC("on");
    f.host.controller->State.NoMic = true;
    // The title steps through three hints and then starts over, so the fourth entry checks the
    // wrap.
    const char* const expected[] = {"OPEN DEVICE SETTINGS", "PRIVACY-MICROPHONE", "TO GRANT ACCESS", "OPEN DEVICE SETTINGS"};
    for (const char* title : expected) {
        f.Tick();
        EXPECT_EQ(f.screen->Gfx.pcolor, FourCC("grey"));
        EXPECT_EQ(f.screen->Texts.ValueLine(), "NO MIC ACCESS");
        EXPECT_EQ(f.screen->Texts.TitleLine(), title);
        // Three seconds between ticks move the title on by one hint each time.
        f.now += 3;
    }
    f.host.controller->State.NoMic = false;
    f.Tick();
    EXPECT_EQ(f.screen->Gfx.pcolor, FourCC("orig")) << "access granted: the eye's own colours";
}

TEST(ScreenSync, TheKnobsValueArcsTakeTheVoicesColour)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    f.Settings().Delay_Mix = 1.f; // a full arc
    f.Settings().Voice_Mode = FourCC("robo");
    f.Tick(0);
    CAnimator::Get().Stop();
    ui::UICompositor comp(f.screen->Gfx.Screen, {f.host.controller->State.gfx_width, f.host.controller->State.gfx_height}, 1);
    const CView& knob = *f.screen->Gfx.Delay_Mix;
    // Ratio of green to red over the bright pixels, reading four bytes per pixel with red first;
    // the result is 0 when no pixel passes the threshold.
    auto greenOverRed = [&] {
        double r = 0, g = 0;
        const std::vector<uint8_t> px = Pixels(comp, knob);
        for (size_t i = 0; i + 3 < px.size(); i += 4)
            if (px[i] > 200) { // the lit arc, not the dark body
                r += px[i];
                g += px[i + 1];
            }
        return r > 0 ? g / r : 0.0;
    };
    const double robot = greenOverRed();
    f.Settings().Voice_Mode = FourCC("natu");
    f.Tick(0);
    const double natural = greenOverRed();
    // ROBOT's arc must be clearly red, below 0.45, and NATURAL's clearly amber, above 0.6.
    EXPECT_LT(robot, 0.45) << "ROBOT's red";
    EXPECT_GT(natural, 0.6) << "NATURAL's amber";
}

TEST(ScreenSync, TheLensCountsATapeBeingRecordedOnceASecond)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    CState& st = f.host.controller->State;
    f.Tick();
    f.now += 5;
    st.Tape = FourCC("rec");
    // 65 seconds of samples at 44100, plus 100 more, reads as 1:05.
    st.tape_rec_cnt = 44100 * 65 + 100;
    f.Tick();
    EXPECT_EQ(f.screen->Texts.ValueLine(), "1:05");
    EXPECT_EQ(f.screen->Texts.TitleLine(), "RECORDING TAPE");
    // An echo of a setting still takes the lens (priority 1 is below 2) ...
    f.screen->Texts.displayText(&f.Settings().KeyHold);
    EXPECT_EQ(f.screen->Texts.TitleLine(), "KEY HOLD");
    // ... and the count comes back with the next second.
    st.tape_rec_cnt = 44100 * 66 + 100;
    f.now += 2;
    f.Tick();
    EXPECT_EQ(f.screen->Texts.ValueLine(), "1:06");
    // Leaves the tape off again.
    st.Tape = FourCC("off");
}
