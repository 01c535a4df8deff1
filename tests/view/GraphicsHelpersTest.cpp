// Graphics helpers and the level image colour mapping.

#include <gtest/gtest.h>

#include "view/CViewMath.h"
#include "sys/ui/UICompositor.h"
#include "view/CAnimator.h"
#include "view/CGfx.h"
#include "view/CView.h"
#include "view/CXImage.h"

using namespace lw;

// SetPos's first two numbers are expected to choose a point of the view and the last two a point
// of the parent. With -0.5 on both sides, the view's top-left corner lands on the parent's
// top-left corner. With 0 on both sides, the view's centre lands on the parent's centre (50, 40 in
// the 100 x 80 parent).
TEST(CGfx, SetPosAndPixelSnapping)
{
    auto parent = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 100, 80});
    auto v = std::make_shared<ui::UIView>(ui::CGRect{30, 30, 20, 10});
    parent->AddSubview(v);
    CGfx::SetPos(-0.5, 0.5, v.get(), -0.5, 0.5);
    EXPECT_DOUBLE_EQ(v->Frame().x, 0);
    EXPECT_DOUBLE_EQ(v->Frame().y, 0);
    CGfx::SetPos(0, 0, v.get(), 0, 0);
    EXPECT_DOUBLE_EQ(v->Center().x, 50);
    EXPECT_DOUBLE_EQ(v->Center().y, 40);
    // One pixel per point: a 21-point view centred at 10.3 goes to 10.5, a 20-point one to 10.
    auto a = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 21, 10});
    auto b = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 20, 10});
    parent->AddSubview(a);
    parent->AddSubview(b);
    // -0.5 stands for the parent's left edge, so (-0.5 + 0.103) * 100 + 50 puts the target centre
    // at x = 10.3.
    const double px = 10.3 / 100 - 0.5;
    CGfx::SetPos(0, 0, a.get(), px, 0, nullptr, 1);
    CGfx::SetPos(0, 0, b.get(), px, 0, nullptr, 1);
    // The expected centres agree with the left edge rounding to a whole pixel: 10.3 - 10.5 = -0.2
    // rounds to 0, giving centre 10.5. For the 20-point view, 10.3 - 10 = 0.3 also rounds to 0,
    // giving centre 10.
    EXPECT_DOUBLE_EQ(a->Center().x, 10.5);
    EXPECT_DOUBLE_EQ(b->Center().x, 10);
}

TEST(CGfx, RectSubtractAndSmallFunctions)
{
    const ui::CGRect a{0, 0, 90, 30}, third{60, 0, 30, 30};
    // Cutting the right 30 points from the 90 x 30 rect leaves 60 x 30.
    const auto left = CGfx::CGRectSubtract(a, third, -1);
    EXPECT_DOUBLE_EQ(left.width, 60);
    EXPECT_DOUBLE_EQ(left.height, 30);
    // With 0 as the third argument the same cut gives zero height. A rect that misses `a` entirely
    // leaves it unchanged.
    EXPECT_DOUBLE_EQ(CGfx::CGRectSubtract(a, third, 0).height, 0);
    EXPECT_EQ(CGfx::CGRectSubtract(a, {200, 200, 5, 5}, 0), a);
    // The expectations fit a choice by the fractional part of the time: .3 picks the first value
    // and .7 the second. For -0.7, flooring gives .3, so the first value again.
    EXPECT_EQ(TimeFlash(12.3, CC(std::string("On")), CC(std::string("Off"))), CC(std::string("On")));
    EXPECT_EQ(TimeFlash(12.7, CC(std::string("On")), CC(std::string("Off"))), CC(std::string("Off")));
    EXPECT_EQ(TimeFlash(-0.7, 1, 2), 1);
    // "A|B" has components 0 and 1, so index 2 yields an empty result.
    EXPECT_FALSE(StringComponent("A|B", 2, "|"));
    EXPECT_EQ(*StringComponent("A|B", 1, "|"), "B");
    EXPECT_EQ(*StringComponent("A|B", 0, "|"), "A");
    EXPECT_EQ(CurrentDateTimeForSort().size(), 22u);
    const auto show = CurrentDateTimeForShow();
    EXPECT_NE(show.find(" - "), std::string::npos);
    EXPECT_DOUBLE_EQ(CGfx::IsoInv({0, 0}, {0, 0, 10, 10}).y, 0.5);
    // Centring a 4 x 2 frame on (10, 10) gives origin (10 - 2, 10 - 1) = (8, 9).
    EXPECT_EQ(CGfx::CenterFrame(10, 10, 4, 2), (ui::CGRect{8, 9, 4, 2}));
}

TEST(CGfx, CenterAndScaleToFitParent)
{
    auto parent = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 200, 100});
    auto v = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 100, 100});
    parent->AddSubview(v);
    // The 100 x 100 view in a 200 x 100 parent: "fit" takes the smaller ratio, min(2, 1) = 1, and
    // centres at x 100. "fill" takes the larger ratio, 2, which shows up as the transform's a.
    EXPECT_DOUBLE_EQ(CGfx::CenterAndScaleToFitParent(v.get(), CC(std::string("fit")), 0, 0, 0), 1);
    EXPECT_DOUBLE_EQ(v->Center().x, 100);
    EXPECT_DOUBLE_EQ(CGfx::CenterAndScaleToFitParent(v.get(), CC(std::string("fill")), 0, 0, 0), 2);
    EXPECT_DOUBLE_EQ(v->Transform().a, 2);
}

TEST(CXImage, BuffersMasksAndColourMux)
{
    CXImage x;
    // A 3 x 2 image at scale 2 holds 6 x 4 pixels.
    x.Create(3, 2, 2);
    EXPECT_EQ(x.width, 6);
    EXPECT_EQ(x.height, 4);
    x.SetRGBA(0, 0, 1, 0.5f, 0, 1);
    x.SetRGBA(5, 3, 0, 0, 1, 0.05f); // alpha 13: below the mask threshold
    float r, g, b, a;
    x.GetRGBA(0, 0, r, g, b, a);
    // 0.5 stored in 8 bits comes back as 127/255 or 128/255, both within 0.003 of 0.5.
    EXPECT_NEAR(g, 0.5, 0.003);
    const auto m = x.Mask();
    // Four entries are expected, the same count as the pixel height.
    EXPECT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[3], 0);
    const float grey[9] = {0.333f, 0.333f, 0.333f, 0.333f, 0.333f, 0.333f, 0.333f, 0.333f, 0.333f};
    // Each output channel becomes about a third of r + g + b. For pixel (0, 0) that is (1 + 0.5 +
    // 0) / 3 = 0.5 in red.
    x.ColorMux(grey);
    x.GetRGBA(0, 0, r, g, b, a);
    EXPECT_NEAR(r, 0.5, 0.01);
    CXImage empty;
    EXPECT_FALSE(empty.Image());
    empty.GetRGBA_Average(r, g, b, a);
    EXPECT_EQ(a, 0);
    // These arguments give no image. The 2 x 2 part at scale 1 below is 2 pixels wide.
    EXPECT_FALSE(x.Image(2, 2, 2, 3, 1)); // empty part
    auto part = x.Image(0, 0, 2, 2, 1);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->PixelWidth(), 2);
}

TEST(CGfx, ChangeColorRotatesTheDominantChannel)
{
    auto v = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 4, 4});
    CXImage red;
    red.Create(4, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            red.SetRGBA(x, y, 0.9f, 0.2f, 0.1f, 1);
    auto orig = red.Image();
    v->SetImage(orig);
    // On a 0.9 / 0.2 / 0.1 original, turning green moves the strong channel to green: 0.9 * 255 is
    // about 229.
    CGfx::ChangeColor(v.get(), CC(std::string("gree")));
    auto px = v->Image()->RGBA();
    EXPECT_GT(px[1], 200); // mostly green now
    CGfx::ChangeColor(v.get(), CC(std::string("red")));
    px = v->Image()->RGBA();
    EXPECT_GT(px[0], 200); // red on a red original: unchanged
    CGfx::ChangeColor(v.get(), CC(std::string("grey")));
    px = v->Image()->RGBA();
    EXPECT_NEAR(px[0], px[2], 1);
    // "orig" brings back the very image object that was set, not a copy with equal pixels.
    CGfx::ChangeColor(v.get(), CC(std::string("orig")));
    EXPECT_EQ(v->Image(), orig);
}

TEST(LevelImage, ColoursFollowTheBandLevels)
{
    // 4 rows of 3 bands: band 0 silent, band 1 half, band 2 full.
    std::vector<uint8_t> rows;
    for (int r = 0; r < 4; ++r)
        rows.insert(rows.end(), {0, 128, 255});
    // Four rows of three bands drawn 8 pixels wide over columns [0, 8) give an 8 x 3 image with
    // one pixel row per band.
    auto img = MakeLevelImage(rows.data(), 4, 3, 8, 0, 8);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->PixelWidth(), 8);
    EXPECT_EQ(img->PixelHeight(), 3);
    const auto px = img->RGBA();
    auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * 8 + x) * 4]; };
    float r, g, b;
    // Band 0 is the bottom row: black, opaque.
    EXPECT_EQ(at(3, 2)[0], 0);
    EXPECT_EQ(at(3, 2)[3], 255);
    // The half level's colour is taken from GetDBColor, so the test follows that colour scale
    // rather than fixed numbers.
    CViewMath::GetDBColor(128 / 255.f, r, g, b);
    EXPECT_NEAR(at(3, 1)[0], r * 255, 1);
    EXPECT_NEAR(at(3, 1)[2], b * 255, 1);
    EXPECT_EQ(at(3, 0)[0], 255); // full level: white
    EXPECT_EQ(at(3, 0)[1], 255);
    // Only [d, e) is painted; many rows average into one pixel.
    std::vector<uint8_t> many(100 * 1);
    for (int i = 0; i < 100; ++i)
        many[static_cast<size_t>(i)] = i < 50 ? 0 : 255;
    // 100 rows spread over 4 columns with only [1, 3) painted. Each painted column averages 50
    // rows, and rows below 50 are silent.
    auto avg = MakeLevelImage(many.data(), 100, 1, 4, 1, 3);
    const auto p2 = avg->RGBA();
    EXPECT_EQ(p2[3], 0);            // column 0 empty
    EXPECT_EQ(p2[4 * 1 + 3], 255);  // column 1: rows 0..49, silent
    EXPECT_EQ(p2[4 * 1 + 0], 0);
    EXPECT_EQ(p2[4 * 2 + 1], 255);  // column 2: rows 50..99, full
    EXPECT_EQ(p2[4 * 3 + 3], 0);    // column 3 empty
    // Null level data produces no image.
    EXPECT_FALSE(MakeLevelImage(nullptr, 1, 1, 1, 0, 1));
}

TEST(DrawnPieces, LogoRoundedShapesAndSplash)
{
    auto logo = MakeLogoImage(80, 60, 2, CColors::Accent());
    ASSERT_TRUE(logo);
    // 80 points at scale 2 is 160 pixels wide.
    EXPECT_EQ(logo->PixelWidth(), 160);
    CXImage x;
    x.Copy(*logo);
    float r, g, b, a;
    x.GetRGBA_Average(r, g, b, a);
    EXPECT_GT(a, 0.02); // something is drawn
    EXPECT_GT(r, g);    // in the accent colour
    auto pill = MakeRoundedRectImage(40, 20, 10, 1, {1, 1, 1, 1});
    const auto px = pill->RGBA();
    // With radius 10 on a 40 x 20 image, pixel (0, 0) lies outside the corner arc. Row 10, column
    // 20 is the centre.
    EXPECT_EQ(px[3], 0);                          // rounded corner stays clear
    EXPECT_EQ(px[(10 * 40 + 20) * 4 + 3], 255);   // the middle is filled

    auto root = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 200, 150});
    auto splash = AddSplashScreen(root.get(), {0, 0, 0, 1}, logo, 1.0);
    ASSERT_TRUE(splash);
    ASSERT_EQ(splash->Subviews().size(), 1u);
    auto lv = splash->Subviews()[0];
    EXPECT_EQ(lv->Tag(), CC(std::string("logo")));
    // The logo is centred in the 200 x 150 root.
    EXPECT_DOUBLE_EQ(lv->Center().x, 100);
    EXPECT_DOUBLE_EQ(lv->Center().y, 75);
    ASSERT_EQ(lv->Subviews().size(), 1u);
    EXPECT_EQ(lv->Subviews()[0]->Tag(), CC(std::string("spin")));
    EXPECT_DOUBLE_EQ(lv->Subviews()[0]->Alpha(), 0); // invisible at first
    // After Stop the spinner is expected at its fade's end value of 1.
    CAnimator::Get().Stop();
    EXPECT_DOUBLE_EQ(lv->Subviews()[0]->Alpha(), 1);
}
