// Touch dispatch through hit testing with every touch mode, the
// pass-up rules, and views under hidden or transparent ones; synthetic
// touches go through the same dispatcher the SDL window feeds.

#include <gtest/gtest.h>

#include "sys/ui/CGContext.h"
#include "sys/ui/UITouchDispatcher.h"
#include "view/CView.h"
#include "view/CView_Helper.h"

using namespace lw;

namespace {

struct Recorder {
    std::vector<std::string> calls;
    CTouchHandler Handler()
    {
        return [this](CView* v, int32_t phase, const ui::UITouchSet&, const ui::UIEvent*) {
            calls.push_back(v->name() + ":" + CC(phase));
        };
    }
};

std::shared_ptr<CView> Make(const std::string& name, CGRect frame, const std::string& touch, Recorder& r,
                            CParams extra = {})
{
    auto v = CView::viewWithName(name, frame);
    v->m_params = std::move(extra);
    v->m_params["Name"] = name;
    v->m_params["Touch"] = touch;
    v->m_touchHandler = r.Handler();
    return v;
}

void SetUpTree(CView* root)
{
    performBottomUp(root, [](ui::UIView* v) {
        if (auto* c = AsCView(v))
            c->setUp();
    });
}

std::string Tap(ui::UITouchDispatcher& d, double x, double y)
{
    auto v = d.Touch(1, ui::UITouchPhase::Began, {x, y}, 0);
    d.Touch(1, ui::UITouchPhase::Ended, {x, y}, 0.1);
    auto* c = v ? AsCView(v.get()) : nullptr;
    return c ? c->name() : (v ? "?" : "-");
}

} // namespace

TEST(TouchModes, EachModeHitTestsAsThePartSays)
{
    Recorder r;
    auto root = Make("Root", {0, 0, 400, 300}, "Thru", r);
    auto off = Make("Off", {0, 0, 100, 100}, "Off", r);
    off->AddSubview(Make("OffChild", {10, 10, 50, 50}, "Rect", r));
    auto thru = Make("Thru", {100, 0, 100, 100}, "Thru", r);
    thru->AddSubview(Make("ThruChild", {10, 10, 50, 50}, "Rect", r));
    auto endp = Make("Endp", {200, 0, 100, 100}, "Endpoint", r);
    endp->AddSubview(Make("EndpChild", {10, 10, 50, 50}, "Rect", r));
    auto rect = Make("Rect", {300, 0, 100, 100}, "Rectangular", r);
    rect->AddSubview(Make("RectChild", {10, 10, 50, 50}, "Rect", r));
    auto circ = Make("Circ", {0, 100, 100, 50}, "Circular", r);
    auto mask = Make("Mask", {100, 100, 100, 100}, "Mask", r);
    auto img = ui::UIImage::Create(100, 100, 1);
    {
        ui::CGContext ctx(img);
        ctx.FillRect({0, 0, 50, 100}, {1, 1, 1, 1}); // opaque left half only
    }
    mask->SetImage(img);
    auto odd = Make("Odd", {200, 100, 50, 50}, "Sideways", r); // unknown: as rect
    for (auto& v : {off, thru, endp, rect, circ, mask, odd})
        root->AddSubview(v);
    SetUpTree(root.get());
    ui::UITouchDispatcher d(root);

    EXPECT_EQ(Tap(d, 20, 20), "-");         // off and its child: nothing (root is thru)
    EXPECT_EQ(Tap(d, 120, 20), "ThruChild");
    EXPECT_EQ(Tap(d, 190, 90), "-");        // thru itself never
    EXPECT_EQ(Tap(d, 220, 20), "Endp");     // its child never
    EXPECT_EQ(Tap(d, 320, 20), "RectChild");
    EXPECT_EQ(Tap(d, 390, 90), "Rect");
    EXPECT_EQ(Tap(d, 95, 125), "Circ");     // a 100 x 50 ellipse: (95, 25) in
    EXPECT_EQ(Tap(d, 99, 102), "-");        // (99, 2) out
    EXPECT_EQ(Tap(d, 120, 150), "Mask");
    EXPECT_EQ(Tap(d, 180, 150), "-");       // transparent half of the mask
    EXPECT_EQ(Tap(d, 210, 110), "Odd");
    EXPECT_EQ(off->m_touchMode, CC(std::string("off")));
    EXPECT_FALSE(off->IsUserInteractionEnabled());
}

TEST(TouchModes, HiddenAndTransparentViewsLetTouchesThrough)
{
    Recorder r;
    auto root = Make("Root", {0, 0, 200, 100}, "Thru", r);
    auto under = Make("Under", {0, 0, 200, 100}, "Rect", r);
    auto hidden = Make("Hidden", {0, 0, 100, 100}, "Rect", r, {{"Hide", "1"}});
    hidden->AddSubview(Make("HiddenChild", {0, 0, 50, 50}, "Rect", r));
    auto clear = Make("Clear", {100, 0, 100, 100}, "Rect", r);
    root->AddSubview(under);
    root->AddSubview(hidden);
    root->AddSubview(clear);
    SetUpTree(root.get());
    clear->SetAlpha(0);
    ui::UITouchDispatcher d(root);
    EXPECT_EQ(Tap(d, 20, 20), "Under");  // hidden subtree is out of hit testing
    EXPECT_EQ(Tap(d, 150, 50), "Under"); // alpha 0 too
    clear->SetAlpha(0.5);
    EXPECT_EQ(Tap(d, 150, 50), "Clear");
}

TEST(TouchModes, PassUpTouchHandsTheHitToTheParent)
{
    Recorder r;
    auto root = Make("Root", {0, 0, 200, 100}, "Thru", r);
    // A hidden view with PassUpTouch still takes part: its child's hit goes up through it.
    auto group = Make("Group", {0, 0, 100, 100}, "Rect", r, {{"Hide", "1"}, {"PassUpTouch", "1"}});
    auto child = Make("Child", {0, 0, 50, 50}, "Rect", r, {{"PassUpTouch", "1"}});
    group->AddSubview(child);
    auto button = Make("Button", {100, 0, 100, 100}, "Rect", r);
    button->AddSubview(Make("Face", {0, 0, 50, 50}, "Rect", r, {{"PassUpTouch", "1"}}));
    root->AddSubview(group);
    root->AddSubview(button);
    SetUpTree(root.get());
    ui::UITouchDispatcher d(root);
    EXPECT_EQ(Tap(d, 110, 10), "Button"); // the face hands up to its button
    // Child -> Group (passes up too) -> Root.
    EXPECT_EQ(Tap(d, 10, 10), "Root");
}

TEST(TouchDispatch, PhasesStayWithTheViewAndReachTheHandler)
{
    Recorder r;
    auto root = Make("Root", {0, 0, 200, 100}, "Thru", r);
    auto a = Make("A", {0, 0, 100, 100}, "Rect", r);
    auto b = Make("B", {100, 0, 100, 100}, "Rect", r);
    root->AddSubview(a);
    root->AddSubview(b);
    SetUpTree(root.get());
    ui::UITouchDispatcher d(root);
    d.Touch(7, ui::UITouchPhase::Began, {10, 10}, 0);
    EXPECT_TRUE(a->m_isTouched);
    d.Touch(8, ui::UITouchPhase::Began, {150, 10}, 0); // a second finger
    d.Touch(7, ui::UITouchPhase::Moved, {150, 50}, 0.1); // leaves A, stays with A
    d.Touch(7, ui::UITouchPhase::Ended, {150, 50}, 0.2);
    EXPECT_FALSE(a->m_isTouched);
    b->SetUserInteractionEnabled(false); // cancels finger 8
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A:bega", "B:bega", "A:move", "A:end", "B:canc"}));
    EXPECT_EQ(d.ActiveTouches(), 0u);
}

TEST(TouchDispatch, TransformedViewsHitWhereTheyAreDrawn)
{
    Recorder r;
    auto root = Make("Root", {0, 0, 200, 200}, "Thru", r);
    auto bar = Make("Bar", {50, 90, 100, 20}, "Rect", r); // horizontal bar
    root->AddSubview(bar);
    SetUpTree(root.get());
    ui::UITouchDispatcher d(root);
    EXPECT_EQ(Tap(d, 60, 100), "Bar");
    EXPECT_EQ(Tap(d, 100, 60), "-");
    bar->SetTransform(ui::CGAffineTransform::Rotation(M_PI / 2)); // now vertical
    EXPECT_EQ(Tap(d, 60, 100), "-");
    EXPECT_EQ(Tap(d, 100, 60), "Bar");
}

namespace {
// A view that keeps the presses it is offered, taking them or not.
class PressKeeper : public ui::UIView {
public:
    PressKeeper(bool takes) : m_takes(takes) {}
    bool Presses(const ui::UIPress& p) override
    {
        presses.push_back(p.usage);
        return m_takes;
    }
    std::vector<int> presses;

private:
    bool m_takes;
};
} // namespace

TEST(TouchDispatch, PressesGoToTheFocusedViewThenUpItsSuperviewsAndToTheRootWithoutFocus)
{
    auto root = std::make_shared<PressKeeper>(true);
    auto middle = std::make_shared<PressKeeper>(false);
    auto leaf = std::make_shared<PressKeeper>(false);
    auto aside = std::make_shared<PressKeeper>(true);
    root->AddSubview(middle);
    middle->AddSubview(leaf);
    root->AddSubview(aside);
    ui::UITouchDispatcher d(root);
    constexpr int kZ = 29, kSpace = 44;
    // Nothing focused: the root hears it.
    EXPECT_TRUE(d.Press({kZ, ui::UIPressPhase::Began}));
    EXPECT_EQ(root->presses, (std::vector<int>{kZ}));
    // The focused leaf and its parent pass it on; the root takes it; a sibling never hears it.
    leaf->BecomeFirstResponder();
    EXPECT_TRUE(d.Press({kSpace, ui::UIPressPhase::Ended}));
    EXPECT_EQ(leaf->presses, (std::vector<int>{kSpace}));
    EXPECT_EQ(middle->presses, (std::vector<int>{kSpace}));
    EXPECT_EQ(root->presses, (std::vector<int>{kZ, kSpace}));
    EXPECT_TRUE(aside->presses.empty());
    // A view that takes it ends the walk.
    aside->BecomeFirstResponder();
    EXPECT_TRUE(d.Press({kZ, ui::UIPressPhase::Began}));
    EXPECT_EQ(aside->presses, (std::vector<int>{kZ}));
    EXPECT_EQ(root->presses.size(), 2u);
    aside->ResignFirstResponder();
}
