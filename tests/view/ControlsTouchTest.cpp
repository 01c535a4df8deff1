// The touch controls driven by synthetic touches through the dispatcher,
// with the values each control must give: dials circled at
// different distances, sliders along a diagonal track, detents settling,
// swipes and many fingers over keys, multi-buttons, texts.

#include <gtest/gtest.h>

#include "ControlFixtures.h"
#include "view/controls/CButton.h"
#include "view/controls/CRotaryDial.h"
#include "view/controls/CSlider.h"
#include "view/controls/CSwipeTouch.h"
#include "view/controls/CText.h"
#include "sys/ui/CFonts.h"

using namespace lw;
using namespace lw::testview;
using ui::UITouchPhase;

// Each class is made from its name and then set up on a 40 x 20 frame; its default touch mode is
// read back as text through CC. The dial also passes its visual value down and gets the "intr"
// accessibility trait.
TEST(ControlClasses, EveryClassIsMadeByNameWithItsDefaults)
{
    struct Case {
        const char* cls;
        const char* touch;
    } cases[] = {{"CFolder", "thru"},       {"CImage", "off"},         {"CButton", "rect"},
                 {"CRotaryDial", "circ"},   {"CSlider", "thru"},       {"CSwipeTouch", "endp"},
                 {"CMultiTouch", "endp"},   {"CMultiButton", "endp"},  {"CText", "off"},
                 {"CMultiText", "off"}};
    for (const Case& c : cases) {
        auto v = CViewClasses::Create(c.cls);
        ASSERT_TRUE(v) << c.cls;
        EXPECT_EQ(v->ClassName(), c.cls);
        v->SetFrame({0, 0, 40, 20});
        v->setUp();
        EXPECT_EQ(CC(v->m_touchMode), c.touch) << c.cls;
    }
    auto dial = CViewClasses::Create("CRotaryDial");
    dial->setUp();
    EXPECT_TRUE(dial->m_passDownVisualValue);
    EXPECT_EQ(dial->m_accessibilityTrait, CC(std::string("intr")));
}

TEST(RotaryDial, CirclingChangesTheValueAsThePartSays)
{
    struct Case {
        const char* params;
        double radius; // of the knob's radius
        double turns;
        float expected;
    } cases[] = {
        {"Min:-5,Max:5", 0.75, 1, 1.f},       // one turn: exactly 1
        {"Min:-5,Max:5", 0.75, -1, -1.f},     // anticlockwise
        {"Min:-5,Max:5", 0.2, 1, 0.f},        // near the centre nothing
        {"Min:-5,Max:5", 0.4, 1, 0.6f},       // fading in: (0.4 - 0.25) x 4
        {"", 0.75, 1.5, 1.f},                 // clipped to the default 0..1
        {"Min:-5,Max:5,Mul:4", 0.75, 1, 0.25f},
        {"Min:0,Max:10,Mod:1", 0.75, 1.25, 0.25f}, // wrapped
    };
    for (const Case& c : cases) {
        Calls calls;
        auto root = BuildTree({std::string("100 100 200 200 Dial@Class:CRotaryDial,") + c.params}, calls);
        ASSERT_TRUE(root);
        ui::UITouchDispatcher d(root);
        Circle(d, 150, 150, 50 * c.radius, c.turns, 144);
        EXPECT_NEAR(root->V("Dial")->m_value, c.expected, 2e-4) << c.params << " r " << c.radius << " turns " << c.turns;
    }
}

// The spiral is grabbed at 0.75 of the radius and moved straight out to 60 points. It then winds
// out from 60 to 200 points over the given turns, and the value it reaches is compared with a
// plain turn of 1.
TEST(RotaryDial, OutsideTheKnobMovingAwayUnwindsInTheDirectionCircled)
{
    // A radial stroke alone does nothing; a spiral outwards turns further
    // than its angle, and the extra follows the direction of circling.
    EXPECT_FLOAT_EQ(CGfx::LinearPolar({160, 100}, {300, 100}, {100, 100}, 50), 0.f);
    // Returns the dial's value after one spiral stroke; the finger is never lifted.
    auto spiral = [](double turns) {
        Calls calls;
        auto root = BuildTree({"100 100 200 200 Dial@Class:CRotaryDial,Min:-9,Max:9"}, calls);
        ui::UITouchDispatcher d(root);
        const int steps = 200;
        d.Touch(1, UITouchPhase::Began, {150 + 37.5, 150}, 0);
        d.Touch(1, UITouchPhase::Moved, {150 + 60, 150}, 0);
        for (int i = 1; i <= steps; ++i) {
            const double f = static_cast<double>(i) / steps, a = 2 * M_PI * turns * f, r = 60 + 140 * f;
            d.Touch(1, UITouchPhase::Moved, {150 + r * std::cos(a), 150 + r * std::sin(a)}, f);
        }
        return root->V("Dial")->m_value;
    };
    const float cw = spiral(1), ccw = spiral(-1);
    EXPECT_GT(cw, 1.1f);
    EXPECT_NEAR(ccw, -cw, 1e-3);

    // Grabbed inside, taken straight out to twice the radius (nothing), then
    // circled there once: exactly one turn.
    Calls calls;
    auto root = BuildTree({"100 100 200 200 Dial@Class:CRotaryDial,Min:-9,Max:9"}, calls);
    ui::UITouchDispatcher d(root);
    d.Touch(1, UITouchPhase::Began, {150 + 37.5, 150}, 0);
    d.Touch(1, UITouchPhase::Moved, {150 + 100, 150}, 0.1);
    EXPECT_EQ(root->V("Dial")->m_value, 0);
    for (int i = 1; i <= 144; ++i) {
        const double a = 2 * M_PI * i / 144;
        d.Touch(1, UITouchPhase::Moved, {150 + 100 * std::cos(a), 150 + 100 * std::sin(a)}, 0.1 + i * 0.01);
    }
    EXPECT_NEAR(root->V("Dial")->m_value, 1, 2e-4);
}

// Clicks:4 makes steps of 0.25. A 0.3 turn gives 0.3, the value snaps to 0.25, and the visual
// value eases down over 0.2 s on a sine. At 0.05 s, a quarter of the time, the eased fraction is
// 0.5 - 0.5cos(π/4) ≈ 0.146 of the 0.05 gap, and at 0.1 s it is halfway, 0.275.
TEST(RotaryDial, ReleasedBetweenClicksSettlesOnTheNearestIn02Seconds)
{
    TestClock clock;
    Calls calls;
    auto root = BuildTree({"100 100 200 200 Dial@Class:CRotaryDial,Clicks:4"}, calls);
    ui::UITouchDispatcher d(root);
    Circle(d, 150, 150, 37.5, 0.3, 60);
    CView* dial = root->V("Dial");
    EXPECT_FLOAT_EQ(dial->m_value, 0.25f);
    struct { double t; float visual; } steps[] = {{0, 0.3f}, {0.05, 0.3f - 0.05f * 0.1464466f}, {0.1, 0.275f}, {0.2, 0.25f}};
    for (const auto& s : steps) {
        clock.At(s.t);
        EXPECT_NEAR(dial->m_visualValue, s.visual, 1e-3) << "at " << s.t << " s";
    }
}

// A second finger lands 0.1 s into the settle, at the top of the 37.5-point circle. The value is
// taken from the visual 0.275 and the settle ends, so at 0.3 s it hasn't moved on to 0.25.
TEST(RotaryDial, ATouchDuringTheSettlingContinuesFromWhereItIs)
{
    TestClock clock;
    Calls calls;
    auto root = BuildTree({"100 100 200 200 Dial@Class:CRotaryDial,Clicks:4"}, calls);
    ui::UITouchDispatcher d(root);
    Circle(d, 150, 150, 37.5, 0.3, 60);
    clock.At(0.1);
    d.Touch(2, UITouchPhase::Began, {150, 150 - 37.5}, 1);
    EXPECT_NEAR(root->V("Dial")->m_value, 0.275f, 1e-3);
    clock.At(0.3);
    EXPECT_NEAR(root->V("Dial")->m_visualValue, 0.275f, 1e-3);
}

namespace {
// A slider from (20, 20) to (120, 120), a 20-point knob.
std::shared_ptr<CView> DiagonalSlider(Calls& calls, const std::string& params)
{
    // The Min and Max layers centre at (20, 20) and (120, 120), and these ends are the track the
    // slider projects onto. The knob is 20 points square.
    return BuildTree({"10 10 130 130 Slider@Class:CSlider" + params, "10 10 30 30 Slider|Min@Class:CImage",
                      "110 110 130 130 Slider|Max@Class:CImage", "10 10 30 30 Slider|Knob@Touch:Rectangular"},
                     calls);
}
} // namespace

// With Instant, a touch is projected onto the track. (90, 50) lands on (70, 70), giving 0.5, and
// (45, 45) is 25 of the 100 along each axis, giving 0.25. Points past either end clamp to 0 or 1.
TEST(Slider, InstantProjectsTheFingerOntoADiagonalTrack)
{
    struct Case {
        double x, y;
        float expected;
    } cases[] = {{70, 70, 0.5f}, {90, 50, 0.5f}, {20, 20, 0}, {45, 45, 0.25f}, {125, 125, 1}, {12, 12, 0}};
    for (const Case& c : cases) {
        Calls calls;
        auto root = DiagonalSlider(calls, ",Instant:1");
        ui::UITouchDispatcher d(root);
        d.Touch(1, UITouchPhase::Began, {c.x, c.y}, 0);
        EXPECT_NEAR(root->V("Slider")->m_value, c.expected, 1e-5) << c.x << "," << c.y;
        d.Touch(1, UITouchPhase::Ended, {c.x, c.y}, 0.1);
    }
}

// Each grab point lies inside the 10..30 knob. A drag of +50 on both axes moves the value by
// 50/100 = 0.5, however far from the knob's centre it began.
TEST(Slider, RelativeFollowsTheDragWhereverTheKnobWasGrabbed)
{
    for (ui::CGPoint grab : {ui::CGPoint{20, 20}, ui::CGPoint{26, 14}, ui::CGPoint{13, 28}}) {
        Calls calls;
        auto root = DiagonalSlider(calls, "");
        CView* slider = root->V("Slider");
        ui::UITouchDispatcher d(root);
        Drag(d, grab, {grab.x + 50, grab.y + 50});
        EXPECT_NEAR(slider->m_value, 0.5f, 1e-5);
        // The knob went with it.
        const ui::CGPoint knob = slider->ConvertPointToView(slider->VTree("Knob")->Center(), nullptr);
        EXPECT_NEAR(knob.x, 70, 1e-3);
        EXPECT_NEAR(knob.y, 70, 1e-3);
    }
    // Off the knob a touch falls through and moves nothing.
    Calls calls;
    auto root = DiagonalSlider(calls, "");
    ui::UITouchDispatcher d(root);
    Drag(d, {100, 100}, {120, 120});
    EXPECT_EQ(root->V("Slider")->m_value, 0);
}

TEST(Slider, ReleasedBetweenClicksSettlesOnTheNearestIn02Seconds)
{
    TestClock clock;
    Calls calls;
    auto root = DiagonalSlider(calls, ",Clicks:4");
    CView* slider = root->V("Slider");
    ui::UITouchDispatcher d(root);
    Drag(d, {20, 20}, {50, 50}); // 0.3
    EXPECT_FLOAT_EQ(slider->m_value, 0.25f);
    clock.At(0.1);
    EXPECT_NEAR(slider->m_visualValue, 0.275f, 1e-3);
    clock.At(0.2);
    EXPECT_NEAR(slider->m_visualValue, 0.25f, 1e-6);
}

// Without Min and Max layers there is no track, so even an Instant drag leaves the value at 0.
TEST(Slider, WithoutItsTrackLayersItStaysInert)
{
    Calls calls;
    auto root = BuildTree({"10 10 130 130 Slider@Class:CSlider,Instant:1", "10 10 30 30 Slider|Knob"}, calls);
    ASSERT_TRUE(root);
    ui::UITouchDispatcher d(root);
    Drag(d, {20, 20}, {100, 100});
    EXPECT_EQ(root->V("Slider")->m_value, 0);
}

// The press holds while the finger leaves the button, and lifting it returns the value to 0. A
// cancelled touch also ends at 0.
TEST(Button, StaysPressedWhenDraggedOffUntilLifted)
{
    Calls calls;
    auto root = BuildTree({"10 10 60 60 Play@Class:CButton"}, calls);
    ui::UITouchDispatcher d(root);
    CView* b = root->V("Play");
    d.Touch(1, UITouchPhase::Began, {30, 30}, 0);
    EXPECT_EQ(b->m_value, 1);
    d.Touch(1, UITouchPhase::Moved, {300, 300}, 0.1);
    EXPECT_EQ(b->m_value, 1);
    d.Touch(1, UITouchPhase::Ended, {300, 300}, 0.2);
    EXPECT_EQ(b->m_value, 0);
    d.Touch(1, UITouchPhase::Began, {30, 30}, 0.3);
    d.Touch(1, UITouchPhase::Cancelled, {30, 30}, 0.4);
    EXPECT_EQ(b->m_value, 0);
}

namespace {
// Twelve keys of 20 points in a row, each a button.
std::vector<std::string> Keys(const std::string& container, int n = 12)
{
    // The container spans 240 x 50 points, and key i covers x from 20i to 20i + 20. Keys are named
    // by their index.
    std::vector<std::string> l{"0 100 240 150 Keys@Class:" + container};
    for (int i = 0; i < n; ++i)
        l.push_back(std::to_string(i * 20) + " 100 " + std::to_string(i * 20 + 20) + " 150 Keys|" +
                    std::to_string(i) + "@Class:CButton");
    return l;
}
std::vector<std::string> AllKeys(int n = 12)
{
    std::vector<std::string> k;
    for (int i = 0; i < n; ++i)
        k.push_back(std::to_string(i));
    return k;
}
} // namespace

// Forty-four steps move 5 points each, so every key is crossed. A single 220-point jump reaches
// every key only when MaxTrack walks it; otherwise only the two end keys are hit. Only() leaves
// out the container, and each key must begin and end exactly once, in order, and finish at 0.
TEST(SwipeTouch, ASwipeAcrossTwelveKeysPressesEachOnceInOrder)
{
    struct Case {
        const char* params;
        int steps;
        std::vector<std::string> pressed;
    } cases[] = {
        {"", 44, AllKeys()},                       // slow: every key on the way
        {",MaxTrack:10", 1, AllKeys()},            // one jump, walked in 10-point steps
        {"", 1, {"0", "11"}},                      // one jump, no walking: the two ends
    };
    for (const Case& c : cases) {
        Calls calls;
        auto root = BuildTree(Keys(std::string("CSwipeTouch") + c.params), calls);
        ui::UITouchDispatcher d(root);
        Drag(d, {10, 125}, {230, 125}, c.steps);
        EXPECT_EQ(calls.Only("bega"), c.pressed) << c.params << " " << c.steps;
        EXPECT_EQ(calls.Only("end"), c.pressed) << c.params << " " << c.steps;
        for (CView* k : root->V("Keys")->subCViews())
            EXPECT_EQ(k->m_value, 0) << k->name();
    }
}

// A jump from 10 to 45 covers 35 points, and in steps of at most 10 that takes four hit tests. On
// the way it presses keys 1 and 2, and key 2 stays pressed because the finger rests on it.
TEST(SwipeTouch, AJumpOf35PointsWithMaxTrack10IsWalkedInFourHitTests)
{
    Calls calls;
    auto root = BuildTree(Keys("CSwipeTouch,MaxTrack:10"), calls);
    ui::UITouchDispatcher d(root);
    auto* swipe = dynamic_cast<CSwipeTouch*>(root->V("Keys"));
    d.Touch(1, UITouchPhase::Began, {10, 125}, 0);
    d.Touch(1, UITouchPhase::Moved, {45, 125}, 0.1);
    EXPECT_EQ(swipe->m_lastHitTests, 4);
    EXPECT_EQ(calls.Only("bega"), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(root->V("Keys|2")->m_value, 1);
}

// Fingers 0..9 land on the centres of keys 0..9, and finger 20 lands on key 0 again. Key 0 begins
// only once, and keys 10 and 11 stay at 0.
TEST(MultiTouch, TenFingersPressAndReleaseTenKeys)
{
    Calls calls;
    auto root = BuildTree(Keys("CMultiTouch"), calls);
    ui::UITouchDispatcher d(root);
    for (int f = 0; f < 10; ++f)
        d.Touch(f, UITouchPhase::Began, {f * 20 + 10.0, 125}, f * 0.01);
    d.Touch(20, UITouchPhase::Began, {15, 130}, 0.2); // a second finger on key 0
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(root->V("Keys|" + std::to_string(k))->m_value, k < 10 ? 1 : 0) << k;
    EXPECT_EQ(calls.Only("bega"), AllKeys(10));
    for (int f = 0; f < 10; ++f)
        d.Touch(f, UITouchPhase::Ended, {f * 20 + 10.0, 125}, 1 + f * 0.01);
    EXPECT_EQ(root->V("Keys|0")->m_value, 1); // still under the second finger
    d.Touch(20, UITouchPhase::Ended, {15, 130}, 2);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(root->V("Keys|" + std::to_string(k))->m_value, 0) << k;
    // Key 0 went last: the second finger held it.
    EXPECT_EQ(calls.Only("end"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}));
}

// A move that stays on key 0 gives "move". Crossing onto key 1 begins key 1 before key 0 ends, and
// the container receives its own begin and move calls as well.
TEST(MultiTouch, AFingerSlidingToTheNextKeyMovesThePress)
{
    Calls calls;
    auto root = BuildTree(Keys("CMultiTouch"), calls);
    ui::UITouchDispatcher d(root);
    d.Touch(1, UITouchPhase::Began, {10, 125}, 0);
    d.Touch(1, UITouchPhase::Moved, {12, 125}, 0.1);
    d.Touch(1, UITouchPhase::Moved, {30, 125}, 0.2);
    EXPECT_EQ(root->V("Keys|0")->m_value, 0);
    EXPECT_EQ(root->V("Keys|1")->m_value, 1);
    EXPECT_EQ(calls.list, (std::vector<std::string>{"0:bega", "Keys:bega", "0:move", "Keys:move", "1:bega", "0:end",
                                                    "Keys:move"}));
}

// The value is the number in the touched child's name. It keeps 2 when the finger slides onto
// child 3, drops to 0 on lift, and a new touch on child 3 gives 3.
TEST(MultiButton, ReportsTheNumberOfItsChild)
{
    Calls calls;
    auto root = BuildTree({"0 0 90 30 Group@Class:CMultiButton", "0 0 30 30 Group|1@Touch:Rect",
                           "30 0 60 30 Group|2@Touch:Rect", "60 0 90 30 Group|3@Touch:Rect"},
                          calls);
    ui::UITouchDispatcher d(root);
    CView* g = root->V("Group");
    d.Touch(1, UITouchPhase::Began, {45, 15}, 0);
    EXPECT_EQ(g->m_value, 2);
    d.Touch(1, UITouchPhase::Moved, {75, 15}, 0.1);
    EXPECT_EQ(g->m_value, 2);
    d.Touch(1, UITouchPhase::Ended, {75, 15}, 0.2);
    EXPECT_EQ(g->m_value, 0);
    d.Touch(1, UITouchPhase::Began, {75, 15}, 0.3);
    EXPECT_EQ(g->m_value, 3);
}

TEST(Texts, MultiTextSpreadsPartsOverItsTextsInListOrder)
{
    Calls calls;
    auto root = BuildTree({"0 0 200 20 Both@Class:CMultiText", "0 0 100 20 Both|First@Class:CText",
                           "100 0 200 20 Both|Second@Class:CText"},
                          calls);
    auto* m = dynamic_cast<CMultiText*>(root->V("Both"));
    ASSERT_TRUE(m);
    // The text splits at "|" over the child texts in list order. The extra part "C" has no child,
    // yet getText still returns the whole text. With a single part, the second text is emptied.
    m->setText("A|B|C");
    EXPECT_EQ(dynamic_cast<CText*>(m->V("First"))->getText(), "A");
    EXPECT_EQ(dynamic_cast<CText*>(m->V("Second"))->getText(), "B");
    EXPECT_EQ(m->getText(), "A|B|C");
    m->setText("X");
    EXPECT_EQ(dynamic_cast<CText*>(m->V("Second"))->getText(), "");
}

// "255 128 0" is read on a 0..255 scale, while "1 0 0 0.5" is read as fractions with alpha. A
// single number sets only red, and the missing parts, like an empty text, come out as 1.
TEST(Texts, ColoursAndFontsFromTheLayer)
{
    struct Case {
        const char* text;
        ui::UIColor expected;
    } cases[] = {{"255 128 0", {1, 128 / 255.0, 0, 1}}, {"0.5", {0.5, 1, 1, 1}}, {"1 0 0 0.5", {1, 0, 0, 0.5}},
                 {"", {1, 1, 1, 1}}};
    for (const Case& c : cases) {
        const ui::UIColor got = ColorFromNumbers(c.text);
        EXPECT_NEAR(got.r, c.expected.r, 1e-3) << c.text;
        EXPECT_NEAR(got.g, c.expected.g, 1e-3) << c.text;
        EXPECT_NEAR(got.b, c.expected.b, 1e-3) << c.text;
        EXPECT_NEAR(got.a, c.expected.a, 1e-3) << c.text;
    }
    Calls calls;
    // A known font name is kept, an unknown one falls back to Courier, and with no Font the
    // default is SF Compact Rounded. The point size is chosen so that the cap height fills the
    // 20-point layer.
    auto root = BuildTree({"0 0 200 20 Known@Class:CText,Font:LWF-Bold", "0 40 200 60 Unknown@Class:CText,Font:Nope",
                           "0 80 200 100 Lens@Class:CText"},
                          calls);
    EXPECT_EQ(dynamic_cast<CText*>(root->V("Known"))->m_fontName, "LWF-Bold");
    EXPECT_EQ(dynamic_cast<CText*>(root->V("Unknown"))->m_fontName, "Courier");
    EXPECT_EQ(dynamic_cast<CText*>(root->V("Lens"))->m_fontName, "SF Compact Rounded");
    // Capitals as tall as the layer: 20 points over the face's cap height.
    EXPECT_NEAR(dynamic_cast<CText*>(root->V("Lens"))->m_pointSize * ui::CFonts::CapHeight("SF Compact Rounded"), 20,
                1e-6);
}
