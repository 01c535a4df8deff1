// Value equations: the documented examples as a table, applied to
// views and checked on their properties and, where the drawing changes, on
// the rendered pixels.

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "view/CViewMath.h"
#include "view/CView_Helper.h"

#include <cmath>

using namespace lw;
using namespace lw::testview;

TEST(MathParse, PartExamples)
{
    struct Row {
        const char* eq;
        float in, out;
    };
    // Terms apply left to right: "M0.75 S0.375" at 1 gives 1 × 0.75 − 0.375 = 0.375, and "MA0 MI1"
    // clamps −2 to 0 and 7 to 1. R, F and C snap to the nearest multiple, the one below and the
    // one above, so R0.25 takes 0.375 up to 0.5. INV negates and INV1 gives 1 − x. Case and spaces
    // do not matter ("a 1 m 2": (1 + 1) × 2 = 4), while a leading bare number or an unknown
    // operator is skipped.
    const Row rows[] = {
        {"M0.75 S0.375", 0.5f, 0.0f}, {"M0.75 S0.375", 1.0f, 0.375f},
        {"MA0 MI1", -2.f, 0.f},       {"MA0 MI1", 0.4f, 0.4f},        {"MA0 MI1", 7.f, 1.f},
        {"R0.25", 0.3f, 0.25f},       {"R0.25", 0.375f, 0.5f},
        {"T0.5", 0.5f, 1.f},          {"T0.5", 1.f, 0.5f},            {"T0.5", 2.f, 0.f},
        {"", 0.7f, 0.7f},             {"A-0.5", 1.f, 0.5f},           {"INV", 0.25f, -0.25f},
        {"INV1", 0.25f, 0.75f},       {"D4", 2.f, 0.5f},              {"F0.5", 0.7f, 0.5f},
        {"C0.5", 0.7f, 1.f},          {"a 1 m 2", 1.f, 4.f},          {"3 A1", 1.f, 2.f},
        {"XYZ5 A1", 1.f, 2.f},        {"MIN0.5", 0.8f, 0.8f} // MIN is its own (unknown) operator, not MI,
    };
    for (const Row& r : rows) {
        CMathParse p;
        p.Set(r.eq);
        EXPECT_NEAR(p.Act(r.in), r.out, 1e-6) << r.eq << " at " << r.in;
    }
    CMathParse many;
    std::string s;
    for (int i = 0; i < 25; ++i)
        s += "A1 ";
    // Twenty-five "A1" terms are given, but only 20 are kept, so acting on 0 gives 20.
    many.Set(s);
    EXPECT_EQ(many.Terms(), 20);
    EXPECT_FLOAT_EQ(many.Act(0), 20);
}

TEST(MathParse, Detents)
{
    int clicks = 0, bumps = 0;
    // "3-2-3" adds up to 3 + 2 + 3 = 8 clicks.
    CViewMath::DV_GetBumps("3-2-3", clicks, bumps);
    EXPECT_EQ(clicks, 8);
    EXPECT_TRUE(CViewMath::DV_Bumping(0.3f, clicks, bumps, 0, 1));
    EXPECT_FALSE(CViewMath::DV_Bumping(0.4f, clicks, bumps, 0, 1));
    EXPECT_FALSE(CViewMath::DV_Bumping(0.6f, clicks, bumps, 0, 1));
    EXPECT_TRUE(CViewMath::DV_Bumping(0.625f, clicks, bumps, 0, 1));
    // A value on a detent of 4 (0.25) is left as it is, while 0.3 is expected to be pulled toward
    // it, to about 0.2622.
    EXPECT_FLOAT_EQ(CViewMath::DV_Flip(0.25f, 4, -1, 0, 1), 0.25f);
    EXPECT_NEAR(CViewMath::DV_Flip(0.3f, 4, -1, 0, 1), 0.2622f, 1e-3);
    // 0.249 × 12 = 2.988 rounds to +3; −0.5 × 24 gives −12.
    EXPECT_EQ(CViewMath::DV_String(0.249f, 12), "+3");
    EXPECT_EQ(CViewMath::DV_String(-0.5f, 24), "-12");
}

namespace {

// A 40 x 20 point view whose image is red on the left half and blue on the
// right half, in a 40 x 20 root on black, drawn at scale 1.
struct Scene {
    std::shared_ptr<CView> root, view;
    std::unique_ptr<ui::UICompositor> comp;

    explicit Scene(const std::string& valueParam, const std::string& clicks = "")
    {
        root = CView::viewWithName("Root", {0, 0, 40, 20});
        view = CView::viewWithName("V", {0, 0, 40, 20});
        auto img = ui::UIImage::Create(40, 20, 1);
        {
            ui::CGContext ctx(img);
            ctx.FillRect({0, 0, 20, 20}, {1, 0, 0, 1});
            ctx.FillRect({20, 0, 20, 20}, {0, 0, 1, 1});
        }
        view->SetImage(img);
        // The Value parameter names the driven property, optionally followed by "#" and an
        // equation.
        view->m_params["Value"] = valueParam;
        if (!clicks.empty())
            view->m_params["Clicks"] = clicks;
        root->AddSubview(view);
        // setUp is called after the parameters are set so that it reads them.
        view->setUp();
        comp = std::make_unique<ui::UICompositor>(root, ui::CGSize{40, 20}, 1);
    }
    std::array<int, 4> At(int x, int y)
    {
        comp->Render();
        return Pixel(*comp->Image(), x, y);
    }
};

// The rotation angle is read from the matrix's a and b entries and given as a fraction of a full
// turn, between −0.5 and 0.5.
double Turns(const ui::CGAffineTransform& t) { return std::atan2(t.b, t.a) / (2 * M_PI); }

} // namespace

TEST(ValueEquation, RotationNeedle)
{
    Scene s("Rotation#M0.75 S0.375");
    s.view->setValue(0.5f);
    // 0.5 × 0.75 − 0.375 = 0, so there is no rotation and the image stays upright.
    EXPECT_NEAR(Turns(s.view->Transform()), 0, 1e-6);
    EXPECT_EQ(s.At(5, 10)[0], 255); // red stays left
    s.view->setValue(1.0f);
    EXPECT_NEAR(Turns(s.view->Transform()), 0.375, 1e-6);
    // Setting the transform by hand replaces the one the value produced.
    s.view->SetTransform(ui::CGAffineTransform::Rotation(M_PI)); // half a turn, by hand
    EXPECT_EQ(s.At(5, 10)[2], 255); // blue now on the left
}

TEST(ValueEquation, TargetsTable)
{
    struct Row {
        const char* value;
        float in;
        const char* what;
        double expect;
    };
    // Hidden with no equation switches between 0.4 and 0.6. Top at 0.25 keeps the bottom quarter
    // of the contents (y 0.75, height 0.25), and Right keeps the left part at x 0. An unknown
    // target leaves alpha at its default of 1.
    const Row rows[] = {
        {"Alpha#M0.5", 1.f, "alpha", 0.5},         {"alpha", 0.25f, "alpha", 0.25},
        {"Hidden#INV1", 1.f, "hidden", 0},         {"Hidden#INV1", 0.f, "hidden", 1},
        {"Hidden", 0.4f, "hidden", 0},             {"Hidden", 0.6f, "hidden", 1},
        {"Scale#A1", 0.5f, "scale", 1.5},          {"Rotation", 0.25f, "turns", 0.25},
        {"Top", 0.25f, "contentsY", 0.75},         {"Top", 0.25f, "contentsH", 0.25},
        {"Right#M1", 0.3f, "contentsW", 0.3},      {"Right#M1", 0.3f, "contentsX", 0},
        {"Unknown#M2", 0.3f, "alpha", 1},
    };
    for (const Row& r : rows) {
        Scene s(r.value);
        s.view->setValue(r.in);
        // −1 stays in place if what names no property, so such a row fails.
        double got = -1;
        const std::string w = r.what;
        if (w == "alpha") got = s.view->Alpha();
        if (w == "hidden") got = s.view->IsHidden();
        if (w == "scale") got = s.view->Transform().a;
        if (w == "turns") got = Turns(s.view->Transform());
        if (w == "contentsX") got = s.view->ContentsRect().x;
        if (w == "contentsY") got = s.view->ContentsRect().y;
        if (w == "contentsW") got = s.view->ContentsRect().width;
        if (w == "contentsH") got = s.view->ContentsRect().height;
        EXPECT_NEAR(got, r.expect, 1e-5) << r.value << " at " << r.in << " (" << r.what << ")";
    }
}

TEST(ValueEquation, RightUncoversFromTheLeftInPixels)
{
    Scene s("Right");
    s.view->setValue(0.25f);
    // Right anchors the image to the left, so the part that remains visible does not stretch.
    EXPECT_EQ(s.view->ContentMode(), ui::UIContentMode::Left);
    EXPECT_EQ(s.At(5, 10), (std::array<int, 4>{255, 0, 0, 255}));
    // At 0.25 only the first 0.25 × 40 = 10 points are uncovered, so x 15 shows the root.
    EXPECT_EQ(s.At(15, 10)[3], 255); // the root's black shows through past 25 %
    EXPECT_EQ(s.At(15, 10)[0], 0);
    s.view->setValue(1.f);
    EXPECT_EQ(s.At(35, 10), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST(ValueEquation, TopUncoversFromTheBottomInPixels)
{
    Scene s("Top");
    s.view->setValue(0.5f);
    // At 0.5 the top 10 of the 20 rows are covered, so row 3 is black and row 15 is red.
    EXPECT_EQ(s.At(5, 3)[0], 0);    // top half covered
    EXPECT_EQ(s.At(5, 15)[0], 255); // bottom half shows
}

TEST(ValueEquation, AlphaAndHiddenInPixels)
{
    Scene a("Alpha");
    a.view->setValue(0.5f);
    const auto p = a.At(5, 10);
    // Full red at alpha 0.5 over black comes out near 255 / 2 ≈ 128.
    EXPECT_NEAR(p[0], 128, 2);
    Scene h("Hidden");
    h.view->setValue(1.f);
    EXPECT_EQ(h.At(5, 10)[0], 0);
    h.view->setValue(0.f);
    EXPECT_EQ(h.At(5, 10)[0], 255);
}

TEST(ValueEquation, DetentsShapeTheDrivenProperty)
{
    // Four clicks make the same detent shaping that DV_Flip showed: 0.3 turns by about 0.2622,
    // with 0.25 as the stable value.
    Scene s("Rotation", "4");
    s.view->setValue(0.3f);
    EXPECT_NEAR(Turns(s.view->Transform()), 0.2622, 1e-3);
    EXPECT_NEAR(s.view->bumpedStableValue(), 0.25, 1e-6);
    EXPECT_TRUE(s.view->valueBumping());
}

TEST(ValueEquation, PassDownDrivesChildrenFromOneValue)
{
    auto parent = CView::viewWithName("Knob", {0, 0, 40, 40});
    auto pointer = CView::viewWithName("Pointer", {0, 0, 40, 40});
    auto lamp = CView::viewWithName("Lamp", {0, 0, 10, 10});
    // With this parameter, the parent's value also drives each child's own equation.
    parent->m_params["PassDownVisualValue"] = "1";
    pointer->m_params["Value"] = "Rotation#M0.5";
    lamp->m_params["Value"] = "Hidden#INV1";
    parent->AddSubview(pointer);
    parent->AddSubview(lamp);
    // The children are set up before the parent, as in a bottom-up setup.
    pointer->setUp();
    lamp->setUp();
    parent->setUp();
    parent->setValue(1.f);
    // 1 × 0.5 gives half a turn; INV1 maps 1 to 0, so the lamp is shown, and 0 to 1, so it is
    // hidden.
    EXPECT_NEAR(Turns(pointer->Transform()), 0.5, 1e-6);
    EXPECT_FALSE(lamp->IsHidden());
    parent->setValue(0.f);
    EXPECT_TRUE(lamp->IsHidden());
}
