// CView core: codes, names, states, lookups, set-up, values and
// the value animator on the display tick, copies.

#include <gtest/gtest.h>

#include "sys/foundation/CMainQueue.h"
#include "view/CAnimator.h"
#include "view/CView.h"
#include "view/CView_Helper.h"

using namespace lw;

namespace {
// Swaps the animator's clock for a time the test sets, so each Timer() call sees only the time the
// test chose. The lambda captures this, so the destructor must clear the clock before the object
// goes. It calls Stop while the clock is still this one, so any animation left in the table
// finishes and nothing carries over into the next test.
struct FakeClock {
    double now = 100;
    FakeClock()
    {
        CAnimator::Get().SetClock([this] { return now; });
    }
    ~FakeClock()
    {
        CAnimator::Get().Stop();
        CAnimator::Get().SetClock(nullptr);
    }
};
} // namespace

// Codes pack up to four characters with the first in the high byte: "endp" is 0x656E6470. A
// shorter string is right-aligned with zero high bytes ("off" is 0x006F6666), and a longer one
// keeps only its first four. Going back, the leading zero bytes are dropped, and the 0x0A byte
// comes out as a space, giving "A  B".
TEST(CViewCore, FourCharacterCodes)
{
    EXPECT_EQ(CC(std::string("off")), 0x006F6666);
    EXPECT_EQ(CC(std::string("endp")), 0x656E6470);
    EXPECT_EQ(CC(std::string("endpoint")), 0x656E6470);
    EXPECT_EQ(CC(0x656E6470), "endp");
    EXPECT_EQ(CC(0x006F6666), "off");
    EXPECT_EQ(CC(0x41200A42), "A  B");
}

// A name split at whitespace gives several names, so "Play  Big" counts two. setState hides each
// named child whose names don't include the state, keeps "Big" because one of its names matches,
// and leaves the unnamed child alone; state 0 shows them all again.
TEST(CViewCore, NamesAndStates)
{
    auto p = CView::viewWithName("Transport", {0, 0, 10, 10});
    auto play = CView::viewWithName("Play", {});
    auto pause = CView::viewWithName("Pause", {});
    auto big = CView::viewWithName("Play  Big", {});
    auto unnamed = CView::viewWithName("", {});
    for (auto& v : {play, pause, big, unnamed})
        p->AddSubview(v);
    EXPECT_EQ(big->m_ninames, 2);
    p->setState(CC(std::string("Play")));
    EXPECT_FALSE(play->IsHidden());
    EXPECT_TRUE(pause->IsHidden());
    EXPECT_FALSE(big->IsHidden());
    EXPECT_FALSE(unnamed->IsHidden());
    p->setState(0);
    EXPECT_FALSE(pause->IsHidden());
    EXPECT_EQ(p->VN(CC(std::string("Play"))), play.get());
    const std::string v = "x";
    pause->m_params["K"] = "x";
    // Without a value, a child matches on having the key at all; with a value, the parameter must
    // also equal it. Both find pause here.
    EXPECT_EQ(p->subviewWithParam("K"), pause.get());
    EXPECT_EQ(p->subviewWithParam("K", &v), pause.get());
    EXPECT_EQ(p->subviewsWithName("Play").size(), 1u);
    EXPECT_EQ(p->description(), "CView 'Transport' , touchMode ''");
}

// Touch "Circular" is cut to its first four characters, "circ". Clicks "3-2-3" adds up to 8. HTag
// 5 goes into the high 32 bits of the tag and the Tag code into the low ones. PassUpValue "Yes"
// sets only the upward flag, so the downward one stays false.
TEST(CViewCore, SetUpReadsParameters)
{
    auto v = CView::viewWithName("x", {0, 0, 10, 10});
    v->m_params = {{"Name", "Dial One"}, {"Touch", "Circular"}, {"Min", "-1"}, {"Max", "2"}, {"Mul", "3"},
                   {"Mod", "1"},       {"Clicks", "3-2-3"},  {"PassUpValue", "Yes"}, {"ID", "id7"},
                   {"Tag", "cats"},    {"HTag", "5"},        {"ClipsToBounds", "1"}, {"VoiceOver", "Button"}};
    v->setUp();
    EXPECT_EQ(v->name(), "Dial One");
    EXPECT_EQ(v->m_touchMode, CC(std::string("circ")));
    EXPECT_FLOAT_EQ(v->m_min, -1);
    EXPECT_FLOAT_EQ(v->m_max, 2);
    EXPECT_FLOAT_EQ(v->m_mul, 3);
    EXPECT_FLOAT_EQ(v->m_mod, 1);
    EXPECT_EQ(v->m_clicks, 8);
    EXPECT_TRUE(v->m_passUpValue);
    EXPECT_FALSE(v->m_passDownVisualValue);
    EXPECT_EQ(v->m_ID, "id7");
    EXPECT_EQ(v->Tag(), (int64_t{5} << 32) | CC(std::string("cats")));
    EXPECT_TRUE(v->ClipsToBounds());
    EXPECT_EQ(v->m_accessibilityTrait, CC(std::string("butt")));
    // Defaults never overwrite.
    v->setUpWithDefaultParams({{"Touch", "Off"}, {"Extra", "1"}});
    // The defaults only fill keys that are missing, so "Extra" arrives while Touch keeps "circ".
    EXPECT_EQ(v->m_touchMode, CC(std::string("circ")));
    EXPECT_EQ(v->Param("Extra"), "1");
}

// Delete acts during setUp by leaving the parent, so the view must already be a child when setUp
// runs.
TEST(CViewCore, DeleteRemovesFromParent)
{
    auto p = CView::viewWithName("P", {});
    auto c = CView::viewWithName("C", {});
    c->m_params["Delete"] = "1";
    p->AddSubview(c);
    c->setUp();
    EXPECT_TRUE(p->Subviews().empty());
}

TEST(CViewCore, SetValueForwardsAndDoesNotRestartOnSameValue)
{
    auto p = CView::viewWithName("P", {});
    auto c = CView::viewWithName("C", {});
    c->m_params["PassUpValue"] = "1";
    p->AddSubview(c);
    c->setUp();
    p->setUp();
    c->setValue(0.5f);
    EXPECT_FLOAT_EQ(p->m_value, 0.5f);
    EXPECT_FLOAT_EQ(c->m_visualValue, 0.5f);
    p->setValue(0.1f);
    c->setValue(0.5f); // same value: not forwarded
    EXPECT_FLOAT_EQ(p->m_value, 0.1f);
}

// setValue(value, seconds, curve). A duration of 0 sets the value at once. Over 1 s on "line", the
// visual value at 0.25 s is 0.25, and Value:Alpha makes the alpha follow it.
TEST(Animator, CurvesAndRestartFromCurrentValue)
{
    FakeClock clock;
    auto v = CView::viewWithName("V", {});
    v->m_params["Value"] = "Alpha";
    v->setUp();
    v->setValue(0, 0.0f, 0);
    v->setValue(1, 1.0f, CC(std::string("line")));
    EXPECT_TRUE(CAnimator::Get().HasDisplayTimer());
    clock.now += 0.25;
    CAnimator::Get().Timer();
    EXPECT_NEAR(v->m_visualValue, 0.25, 1e-5);
    EXPECT_NEAR(v->Alpha(), 0.25, 1e-5);
    // Again while running: starts from 0.25, not from 0.
    v->setValue(0.0f, 1.0f, CC(std::string("sine")));
    clock.now += 0.5;
    CAnimator::Get().Timer();
    EXPECT_NEAR(v->m_visualValue, 0.25 - 0.25 * (0.5 - 0.5 * std::cos(0.5 * M_PI)), 1e-5);
    // Past the end the value lands exactly on its target, the table empties and the display timer
    // stops.
    clock.now += 0.6;
    CAnimator::Get().Timer();
    EXPECT_FLOAT_EQ(v->m_visualValue, 0);
    EXPECT_EQ(CAnimator::Get().Count(), 0);
    EXPECT_FALSE(CAnimator::Get().HasDisplayTimer());
}

// At half time "esot" gives 2 x sin(π/4) ≈ 1.414, and each Timer call runs the step callback once.
// Stop jumps x to its target 2 and calls the step a second time.
TEST(Animator, EsotCurveAndSetValueAnimated)
{
    FakeClock clock;
    float x = 0;
    int steps = 0;
    CAnimator::Get().Start(&x, [&](float) { ++steps; }, 2, 1, CC(std::string("esot")));
    clock.now += 0.5;
    CAnimator::Get().Timer();
    EXPECT_NEAR(x, 2 * std::sin(0.25 * M_PI), 1e-5);
    EXPECT_EQ(steps, 1);
    CAnimator::Get().Stop();
    EXPECT_FLOAT_EQ(x, 2);
    EXPECT_EQ(steps, 2);
}

// The table holds 256 entries. Start on a 257th returns false, writes the target at once and calls
// the step exactly once.
TEST(Animator, FullTableMakesTheChangeImmediate)
{
    FakeClock clock;
    std::vector<float> vals(257, 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(CAnimator::Get().Start(&vals[static_cast<size_t>(i)], nullptr, 1, 1, 0));
    int steps = 0;
    EXPECT_FALSE(CAnimator::Get().Start(&vals[256], [&](float) { ++steps; }, 1, 1, 0));
    EXPECT_FLOAT_EQ(vals[256], 1);
    EXPECT_EQ(steps, 1);
    CAnimator::Get().Stop();
}

// Runs with the real main queue and clock, not FakeClock, so the loop runs until the animator
// drops its display timer, for at most 100 x 0.05 s.
TEST(Animator, RunsOnTheDisplayTickOfTheMainQueue)
{
    CMainQueue::Get().AttachToCurrentThread();
    auto v = CView::viewWithName("V", {});
    v->m_params["Value"] = "Alpha";
    v->setUp();
    v->setValue(0);
    v->setValueAnimated(1); // 0.2 s, sine
    // 0.2 s of animation; a loaded machine may drop ticks, so allow up to 5 s.
    for (int i = 0; i < 100 && CAnimator::Get().HasDisplayTimer(); ++i)
        CMainQueue::Get().RunFor(0.05);
    EXPECT_FLOAT_EQ(v->m_visualValue, 1);
    EXPECT_DOUBLE_EQ(v->Alpha(), 1);
    EXPECT_FALSE(CAnimator::Get().HasDisplayTimer());
}

// The copy keeps each view's class and its set-up results, such as the child's hiding and the
// parent's "rect" touch mode, and it is a new object.
TEST(CViewCore, DuplicateTreeSetsUpBottomUp)
{
    auto p = CView::viewWithName("P", {0, 0, 20, 20});
    p->m_params = {{"Name", "P"}, {"Touch", "Rect"}};
    auto c = std::make_shared<CImage>();
    c->m_params = {{"Name", "C"}, {"Hide", "1"}};
    p->AddSubview(c);
    c->setUp();
    p->setUp();
    auto copy = p->duplicateTree();
    ASSERT_TRUE(copy->V("C"));
    EXPECT_EQ(copy->V("C")->ClassName(), "CImage");
    EXPECT_TRUE(copy->V("C")->IsHidden());
    EXPECT_EQ(copy->m_touchMode, CC(std::string("rect")));
    EXPECT_NE(copy.get(), p.get());
}

// The box is in fractions of the frame measured from its centre. For -0.25..0.25 on 100 x 50, the
// mask starts at x = (−0.25 + 0.5) x 100 = 25 and y = 0.25 x 50 = 12.5, and is 50 wide. With one
// axis inside, only the content mode changes and no mask is set.
TEST(CViewHelper, ClipBoxForms)
{
    auto v = CView::viewWithName("V", {0, 0, 100, 50});
    setClipBox(v.get(), -0.5f, -0.5f, 0.5f, 0.0f); // top edge inside
    EXPECT_EQ(v->ContentMode(), ui::UIContentMode::Bottom);
    EXPECT_FALSE(v->MaskRect());
    setClipBox(v.get(), -0.2f, -0.5f, 0.5f, 0.2f); // left and top inside
    EXPECT_EQ(v->ContentMode(), ui::UIContentMode::BottomRight);
    setClipBox(v.get(), -0.25f, -0.25f, 0.25f, 0.25f); // inside on both axes: a mask
    ASSERT_TRUE(v->MaskRect());
    EXPECT_DOUBLE_EQ(v->MaskRect()->x, 25);
    EXPECT_DOUBLE_EQ(v->MaskRect()->width, 50);
    EXPECT_DOUBLE_EQ(v->MaskRect()->y, 12.5);
    const std::string log = logSubViews(v.get());
    EXPECT_NE(log.find("CView 'V'"), std::string::npos);
}
