// The offscreen compositor: scale factors, content modes, clipping, masks,
// alpha, and damage tracking (a frame after a small change redraws only
// what changed and ends up exactly as a full redraw).

#include <gtest/gtest.h>

#include "sys/ui/CFonts.h"
#include "sys/ui/CGContext.h"
#include "sys/ui/UICompositor.h"
#include "sys/ui/UILabel.h"

#include <cmath>
#include <random>

using namespace lw::ui;

namespace {

// Reads one pixel, in pixel coordinates rather than points, as its four RGBA bytes from a 1 x 1
// sub-image, so each channel is 0 to 255.
std::array<int, 4> Px(const UIImage& img, int x, int y)
{
    const auto p = img.SubImage(x, y, 1, 1)->RGBA();
    return {p[0], p[1], p[2], p[3]};
}

// A view with frame f, in points, filled with the solid colour c.
std::shared_ptr<UIView> Box(CGRect f, UIColor c)
{
    auto v = std::make_shared<UIView>(f);
    v->SetBackgroundColor(c);
    return v;
}

// Per-channel difference that IncrementalFrames allows between incremental and full frames; it
// stays 0 until that test sets it to 16, and only that test reads it through Tol.
int g_tol = 0;
int Tol() { return g_tol; }

// A w x h pixel image at the given scale, so w / scale by h / scale points, filled in points: red
// left half, blue right half. For example, HalfImage(40, 20, 2) is 20 x 10 points, red below x =
// 10.
std::shared_ptr<UIImage> HalfImage(int w, int h, double scale)
{
    auto img = UIImage::Create(w, h, scale);
    CGContext ctx(img);
    ctx.FillRect({0, 0, w / scale / 2, h / scale}, {1, 0, 0, 1});
    ctx.FillRect({w / scale / 2, 0, w / scale / 2, h / scale}, {0, 0, 1, 1});
    return img;
}

} // namespace

// The image is ceil(points * scale) pixels on each side; at 1.5 that is 45 x 30. The red box
// covers points 10 to 20 by 5 to 15, and the root, with no colour of its own, comes out opaque
// black around it.
TEST(Compositor, ScaleFactors)
{
    for (double s : {1.0, 1.5, 2.0, 3.0}) {
        auto root = std::make_shared<UIView>(CGRect{0, 0, 30, 20});
        root->AddSubview(Box({10, 5, 10, 10}, {1, 0, 0, 1}));
        UICompositor c(root, {30, 20}, s);
        c.Render();
        EXPECT_EQ(c.Image()->PixelWidth(), static_cast<int>(std::ceil(30 * s)));
        EXPECT_EQ(c.Image()->PixelHeight(), static_cast<int>(std::ceil(20 * s)));
        EXPECT_EQ(Px(*c.Image(), static_cast<int>(15 * s), static_cast<int>(10 * s)),
                  (std::array<int, 4>{255, 0, 0, 255}))
            << s;
        EXPECT_EQ(Px(*c.Image(), static_cast<int>(5 * s), static_cast<int>(10 * s)),
                  (std::array<int, 4>{0, 0, 0, 255}))
            << s;
        // The view's edge falls on the pixel grid for whole factors.
        const int edge = static_cast<int>(std::round(10 * s));
        // At scale 2 the edge is pixel 20, which is red, while pixel 19 is black; at 1.5 the edge
        // falls at 15 pixels, inside an antialiased column, so it is not checked.
        if (s == std::floor(s)) {
            EXPECT_EQ(Px(*c.Image(), edge, edge)[0], 255);
            EXPECT_EQ(Px(*c.Image(), edge - 1, edge)[0], 0);
        }
    }
}

// The image is 20 x 10 points, the view 40 x 40 points, and the output 80 x 80 pixels. AspectFit
// doubles the image to 40 x 20 points, centred at y 10 to 30, which is pixels 20 to 60. So pixel
// (4, 4) is above it and shows no red.
TEST(Compositor, ImagesAtTheirScaleAndContentModes)
{
    auto root = std::make_shared<UIView>(CGRect{0, 0, 40, 40});
    auto v = std::make_shared<UIView>(CGRect{0, 0, 40, 40});
    v->SetImage(HalfImage(40, 20, 2)); // 20 x 10 points
    root->AddSubview(v);
    UICompositor c(root, {40, 40}, 2);
    v->SetContentMode(UIContentMode::ScaleAspectFit); // 40 x 20 centred
    c.Render();
    EXPECT_EQ(Px(*c.Image(), 4, 4)[0], 0);
    EXPECT_EQ(Px(*c.Image(), 4, 40)[0], 255);
    EXPECT_EQ(Px(*c.Image(), 76, 40)[2], 255);
    // At natural size the image covers pixels 0 to 40 by 0 to 20, and blue starts at pixel x 20;
    // (50, 4) and (4, 30) fall outside it.
    v->SetContentMode(UIContentMode::TopLeft); // natural size at the corner
    c.Render();
    EXPECT_EQ(Px(*c.Image(), 4, 4)[0], 255);
    EXPECT_EQ(Px(*c.Image(), 30, 4)[2], 255);
    EXPECT_EQ(Px(*c.Image(), 50, 4)[2], 0);
    EXPECT_EQ(Px(*c.Image(), 4, 30)[0], 0);
    // The contents rect keeps the image's right half, which is 10 x 10 points, or 20 x 20 pixels,
    // against the corner: pixels 60 to 80 on each axis.
    v->SetContentMode(UIContentMode::BottomRight);
    v->SetContentsRect({0.5, 0, 0.5, 1}); // the blue half only, anchored bottom right
    c.Render();
    EXPECT_EQ(Px(*c.Image(), 75, 75)[2], 255);
    EXPECT_EQ(Px(*c.Image(), 55, 75)[2], 0);
}

// Scale 1, so points are pixels. The green child spans 25 to 75 but is cut at its parent's
// 50-point edge. The mask keeps x 50 to 75 of the white box. Half-alpha red over black gives 128 ±
// 1. The 40 x 10 bar turned about its centre (80, 5) spans x 75 to 85 and y -15 to 25.
TEST(Compositor, ClippingMasksAlphaAndTransforms)
{
    auto root = std::make_shared<UIView>(CGRect{0, 0, 100, 100});
    auto clip = Box({0, 0, 50, 50}, {0, 0, 0, 0});
    clip->SetClipsToBounds(true);
    clip->AddSubview(Box({25, 25, 50, 50}, {0, 1, 0, 1}));
    root->AddSubview(clip);
    auto masked = Box({50, 50, 50, 50}, {1, 1, 1, 1});
    masked->SetMaskRect(CGRect{0, 0, 25, 50});
    root->AddSubview(masked);
    auto half = Box({0, 60, 20, 20}, {1, 0, 0, 1});
    half->SetAlpha(0.5);
    root->AddSubview(half);
    auto turned = Box({60, 0, 40, 10}, {0, 0, 1, 1});
    turned->SetTransform(CGAffineTransform::Rotation(M_PI / 2)); // 10 wide, 40 tall about (80, 5)
    root->AddSubview(turned);
    UICompositor c(root, {100, 100}, 1);
    c.Render();
    const auto& img = *c.Image();
    EXPECT_EQ(Px(img, 40, 40)[1], 255); // inside the clip
    EXPECT_EQ(Px(img, 60, 40)[1], 0);   // clipped away
    EXPECT_EQ(Px(img, 60, 60)[0], 255); // masked view's left part
    EXPECT_EQ(Px(img, 90, 60)[0], 0);   // its right part is masked
    EXPECT_NEAR(Px(img, 10, 70)[0], 128, 1);
    EXPECT_EQ(Px(img, 80, 20)[2], 255); // the rotated bar reaches down
    EXPECT_EQ(Px(img, 62, 5)[2], 0);    // and no longer sideways
}

// Fifty 18-point boxes on a 20-point grid, ten across and five down, at scale 2. One box changed
// is 36 x 36 = 1296 pixels, so the damage stays within a single rect under 2500 pixels, and at
// most 5 views are drawn.
TEST(Compositor, SmallChangeRedrawsOnlyWhatChanged)
{
    auto root = std::make_shared<UIView>(CGRect{0, 0, 200, 100});
    std::vector<std::shared_ptr<UIView>> views;
    for (int i = 0; i < 50; ++i) {
        auto v = Box({(i % 10) * 20.0, (i / 10) * 20.0, 18, 18}, {0.1 * (i % 10), 0.5, 0.2, 1});
        root->AddSubview(v);
        views.push_back(v);
    }
    UICompositor c(root, {200, 100}, 2);
    EXPECT_TRUE(c.Render().full);
    EXPECT_EQ(c.Render().rects, 0); // nothing changed, nothing drawn
    views[11]->SetAlpha(0.3);
    const auto st = c.Render();
    EXPECT_FALSE(st.full);
    EXPECT_EQ(st.rects, 1);
    EXPECT_LT(st.pixels, 50.0 * 50.0);
    EXPECT_LE(st.viewsDrawn, 5);
}

// Antialiased edges (rotations, scale 1.5) are rasterised by another path
// inside a clip and may differ by a few steps at edge pixels; a missed
// repaint of these random colours differs by far more.
class IncrementalFrames : public ::testing::TestWithParam<bool> {};

// The parameter decides whether edit 3 sets real rotations or only the identity. Seed 7 makes
// every run the same tree and the same edits. From the seventh view on, about half the views are
// nested inside an earlier view, so edits can reach clipped and transformed ancestors.
TEST_P(IncrementalFrames, EqualFullRedraws)
{
    const bool rotate = GetParam();
    g_tol = 16;
    std::mt19937 rng(7);
    auto root = std::make_shared<UIView>(CGRect{0, 0, 120, 80});
    std::vector<std::shared_ptr<UIView>> all;
    for (int i = 0; i < 30; ++i) {
        auto v = Box({rng() % 100 * 1.0, rng() % 60 * 1.0, 5.0 + rng() % 30, 5.0 + rng() % 30},
                     {(rng() % 255) / 255.0, (rng() % 255) / 255.0, (rng() % 255) / 255.0, 1});
        (i > 5 && rng() % 2 ? all[rng() % all.size()] : root)->AddSubview(v);
        all.push_back(v);
    }
    // For each scale, 40 frames of three random edits each. Every frame is drawn incrementally and
    // also by a fresh compositor, and the two must agree byte for byte within Tol.
    for (double scale : {1.0, 1.5, 2.0}) {
        UICompositor inc(root, {120, 80}, scale);
        inc.Render();
        for (int frame = 0; frame < 40; ++frame) {
            for (int k = 0; k < 3; ++k) {
                auto& v = all[rng() % all.size()];
                switch (rng() % 6) {
                case 0: v->SetAlpha((rng() % 100) / 100.0); break;
                case 1: v->SetHidden(!v->IsHidden()); break;
                case 2: v->SetFrame({rng() % 100 * 1.0, rng() % 60 * 1.0, v->Frame().width, v->Frame().height}); break;
                case 3: v->SetTransform(CGAffineTransform::Rotation(rotate ? (rng() % 628) / 100.0 : 0)); break;
                case 4: v->SetBackgroundColor({(rng() % 255) / 255.0, 0.5, 0.5, 1}); break;
                case 5: v->SetClipsToBounds(!v->ClipsToBounds()); break;
                }
            }
            inc.Render();
            UICompositor full(root, {120, 80}, scale);
            root->TakeDamage(); // the fresh compositor draws everything anyway
            full.Render();
            const auto a = inc.Image()->RGBA(), b = full.Image()->RGBA();
            int worst = 0, bad = 0, where = -1;
            // A single pixel failing fails the frame. worst and where only feed the message; where
            // is the first failing byte's index / 4, printed as x,y through the image width.
            for (size_t i = 0; i < a.size(); ++i) {
                const int d = std::abs(a[i] - b[i]);
                if (d > Tol() && where < 0)
                    where = static_cast<int>(i / 4);
                worst = std::max(worst, d);
                bad += d > Tol(); 
            }
            ASSERT_EQ(bad, 0) << "frame " << frame << " scale " << scale << " worst " << worst << " first at "
                              << where % inc.Image()->PixelWidth() << "," << where / inc.Image()->PixelWidth();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Compositor, IncrementalFrames, ::testing::Values(false, true));

// Moving or removing a view must repaint the area it left, so the old spot returns to the root's
// black.
TEST(Compositor, RemovedAndMovedViewsLeaveNoTrail)
{
    auto root = std::make_shared<UIView>(CGRect{0, 0, 50, 50});
    auto v = Box({0, 0, 10, 10}, {1, 1, 1, 1});
    root->AddSubview(v);
    UICompositor c(root, {50, 50}, 1);
    c.Render();
    v->SetFrame({30, 30, 10, 10});
    c.Render();
    EXPECT_EQ(Px(*c.Image(), 5, 5)[0], 0);
    EXPECT_EQ(Px(*c.Image(), 35, 35)[0], 255);
    v->RemoveFromSuperview();
    c.Render();
    EXPECT_EQ(Px(*c.Image(), 35, 35)[0], 0);
}

// An 8 x 4 pixel PNG decoded at scale 2 is 4 points wide. Half the bytes, junk bytes, zero width
// and a 100000-pixel width are all rejected.
TEST(Images, PngRoundTripAndBrokenInput)
{
    auto img = HalfImage(8, 4, 1);
    const auto png = img->EncodePNG();
    auto back = UIImage::FromPNG(png.data(), png.size(), 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->RGBA(), img->RGBA());
    EXPECT_DOUBLE_EQ(back->Size().width, 4);
    EXPECT_FALSE(UIImage::FromPNG(png.data(), png.size() / 2, 1));
    const uint8_t junk[20] = {1, 2, 3};
    EXPECT_FALSE(UIImage::FromPNG(junk, sizeof junk, 1));
    EXPECT_FALSE(UIImage::Create(0, 10, 1));
    EXPECT_FALSE(UIImage::Create(100000, 10, 1));
    // Straight alpha survives the premultiplied store within rounding.
    const uint8_t px[4] = {200, 100, 50, 128};
    // One pixel at alpha 128: the straight colour comes back within 2 steps after the
    // premultiplied store.
    auto one = UIImage::FromRGBA(px, 1, 1, 4, 1);
    const auto got = one->RGBA();
    EXPECT_NEAR(got[0], 200, 2);
    EXPECT_NEAR(got[1], 100, 2);
    EXPECT_EQ(got[3], 128);
}

// Fails, rather than skips, when the fonts are absent. An unknown font name measures the same as
// LWF-Regular.
TEST(Fonts, TheThreeProductFontsDrawText)
{
    ASSERT_TRUE(CFonts::Available()) << "install fonts-dejavu-core";
    for (const auto& n : CFonts::Names())
        EXPECT_FALSE(CFonts::FileOf(n).empty()) << n;
    auto img = UIImage::Create(100, 20, 1);
    CGContext ctx(img);
    const double regular = ctx.TextWidth("iiii", "LWF-Regular", 12);
    const double mono = ctx.TextWidth("iiii", "LWF-Regular-Mono", 12);
    const double bold = ctx.TextWidth("iiii", "LWF-Bold", 12);
    EXPECT_GT(mono, regular); // a monospaced i is as wide as an m
    EXPECT_GT(bold, regular);
    EXPECT_EQ(ctx.TextWidth("iiii", "No-Such-Font", 12), regular);

    // The bold label at scale 2 renders 120 x 40 pixels on black, and more than 100 of them have
    // red above 128. Changing only the text then damages part of the frame, not all of it.
    auto root = std::make_shared<UIView>(CGRect{0, 0, 60, 20});
    auto label = std::make_shared<UILabel>(CGRect{0, 0, 60, 20});
    label->SetText("Larkwell");
    label->SetFont("LWF-Bold", 12);
    root->AddSubview(label);
    UICompositor c(root, {60, 20}, 2);
    c.Render();
    int lit = 0;
    const auto rgba = c.Image()->RGBA();
    for (size_t i = 0; i < rgba.size(); i += 4)
        lit += rgba[i] > 128;
    EXPECT_GT(lit, 100);
    label->SetText("L");
    EXPECT_FALSE(c.Render().full);
}
