// A desktop user's habits on the touch controls: the wheel moves a dial or
// slider by a fine step (finer with Shift, a click at a time when it has
// clicks) and reports like a drag; a double-click returns it to the layer's
// "Default".

#include <gtest/gtest.h>

#include "ControlFixtures.h"

using namespace lw;
using namespace lw::testview;
using ui::UITouchPhase;

TEST(DesktopHabits, TheWheelMovesDialsAndSlidersByFineSteps)
{
    struct Case {
        const char* layer;
        double notches;
        bool fine;
        float start, expected;
    } cases[] = {
        {"100 100 200 200 Dial@Class:CRotaryDial", 1, false, 0.5f, 0.51f},
        {"100 100 200 200 Dial@Class:CRotaryDial", -3, false, 0.5f, 0.47f},
        {"100 100 200 200 Dial@Class:CRotaryDial", 1, true, 0.5f, 0.501f},
        {"100 100 200 200 Dial@Class:CRotaryDial,Min:-10,Max:10", 1, false, 0, 0.2f},
        {"100 100 200 200 Dial@Class:CRotaryDial,Clicks:4", 1, false, 0.5f, 0.75f},
        {"100 100 200 200 Dial@Class:CRotaryDial,Clicks:4", -1, true, 0.3f, 0.f},
        {"100 100 200 200 Dial@Class:CRotaryDial", 5, false, 0.99f, 1.f},
    };
    for (const Case& c : cases) {
        Calls calls;
        auto root = BuildTree({c.layer}, calls);
        ui::UITouchDispatcher d(root);
        CView* dial = root->V("Dial");
        dial->setValue(c.start);
        EXPECT_EQ(d.Wheel({150, 150}, 0, c.notches, c.fine), dial);
        EXPECT_NEAR(dial->m_value, c.expected, 1e-5) << c.layer << " " << c.notches;
        EXPECT_EQ(calls.list, (std::vector<std::string>{"Dial:move", "Dial:end"}));
    }
    // A slider takes the wheel anywhere over it, not only on its knob.
    Calls calls;
    auto root = BuildTree({"10 10 130 30 Slider@Class:CSlider", "10 10 30 30 Slider|Min", "110 10 130 30 Slider|Max",
                           "10 10 30 30 Slider|Knob@Touch:Rect"},
                          calls);
    ui::UITouchDispatcher d(root);
    EXPECT_EQ(d.Wheel({100, 20}, 0, 2, false), root->V("Slider"));
    EXPECT_NEAR(root->V("Slider")->m_value, 0.02f, 1e-6);
    EXPECT_EQ(d.Wheel({300, 300}, 0, 2, false), nullptr);
}

TEST(DesktopHabits, ADoubleClickReturnsToTheDefault)
{
    TestClock clock;
    Calls calls;
    auto root = BuildTree({"100 100 200 200 Dial@Class:CRotaryDial,Default:0.5",
                           "200 100 300 200 Plain@Class:CRotaryDial"},
                          calls);
    ui::UITouchDispatcher d(root);
    for (const char* name : {"Dial", "Plain"}) {
        CView* dial = root->V(name);
        dial->setValue(0.9f);
        const double x = dial->Center().x;
        d.Touch(-1, UITouchPhase::Began, {x, 120}, 0, 1);
        d.Touch(-1, UITouchPhase::Ended, {x, 120}, 0.1);
        d.Touch(-1, UITouchPhase::Began, {x, 120}, 0.2, 2);
        if (dial->HasParam("Default")) // the second click's drag turns nothing
            d.Touch(-1, UITouchPhase::Moved, {x + 30, 130}, 0.25);
        d.Touch(-1, UITouchPhase::Ended, {x + 30, 130}, 0.3);
        clock.At(0.5);
        EXPECT_NEAR(dial->m_visualValue, std::string(name) == "Dial" ? 0.5f : 0.9f, 0.02) << name;
    }
}
