// Fitting the screen into the host's view, and a unit whose "Screen" data
// set is damaged: no screen, but it still sounds and saves.

#include "support/AUTestHost.h"
#include "support/Signals.h"

#include "screen/CScreen.h"
#include "screen/ScreenList.h"
#include "sys/assets/CAssets.h"
#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/CPacker.h"
#include "sys/foundation/FourCC.h"
#include "view/CLayerBuilder.h"

#include <gtest/gtest.h>

using namespace lw;

namespace {

// A drawing 1024 x 1500 points: top 300 high, bottom 400 high.
std::shared_ptr<CView> TallDrawing()
{
    // The drawing is 1024 x 1500. The bottom band runs from 1100 to 1500 (400 high), the top band
    // from 0 to 300, and a side layer sits inside the top band.
    const std::string text = "Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @1)\n"
                             "0 0 1024 1500 1 1 0 Normal - Screen\n"
                             "0 1100 1024 1500 1 1 0 Normal - Screen|Bottom\n"
                             "0 0 1024 300 1 1 0 Normal - Screen|Top\n"
                             "0 0 64 300 1 1 0 Normal - Screen|Top|Side Left\n";
    CResourceDict d;
    // treeFromList reads the layer list from the Layers.txt entry of a resource dictionary, so
    // that entry is the only one the dictionary needs.
    d["Layers.txt"].bytes.assign(text.begin(), text.end());
    RegisterMissingControlClasses();
    return treeFromList(d, {});
}

// Where a point of the drawing lands in the host's view.
ui::CGPoint InView(const CView& root, ui::CGPoint p) { return root.TransformToParent().Apply(p); }

} // namespace

TEST(ScreenFit, ATallDrawingShowsItsTopBandScaledToTheViewHeight)
{
    lwtest::AUTestHost host("aufx");
    ASSERT_NE(host.controller, nullptr);
    CScreen screen(*host.controller);
    screen.InitWithScreen(TallDrawing());
    // A 1024 x 768 view is wider than the drawing scaled to its height. The root is scaled so the
    // part above the bottom band fills the height: 768 / 1100 ≈ 0.698.
    screen.gfxAdaptViewSize(1024, 768);
    EXPECT_EQ(host.controller->State.ViewMode, FourCC("top"));
    // The middle section is the 1100 above the bottom band minus the 300 of the top band.
    EXPECT_FLOAT_EQ(host.controller->State.gfx_height_mid, 800);
    const CView& root = *screen.Gfx.Screen;
    const double s = 768.0 / 1100.0;
    EXPECT_NEAR(root.Transform().a, s, 1e-9);
    const ui::CGPoint top = InView(root, {512, 0}), bandEnd = InView(root, {512, 1100});
    // Point x = 512 staying at 512 shows the scaled drawing, about 715 wide, is centred with an
    // offset of 512 * (1 - 0.698) ≈ 154.5.
    EXPECT_NEAR(top.x, 512, 1e-6);
    EXPECT_NEAR(top.y, 0, 1e-6);
    // Drawing y = 1100, where the bottom band starts, lands on the view's bottom edge.
    EXPECT_NEAR(bandEnd.y, 768, 1e-6);
}

TEST(ScreenFit, OurOwnAppAlwaysFitsTheWholeDrawing)
{
    lwtest::AUTestHost host("aufx");
    ASSERT_NE(host.controller, nullptr);
    // When the host is the unit's own app, the mode becomes "forc" and the whole 1500-high drawing
    // is fitted, bottom band included.
    host.controller->m_isHostedByOwnApp = true;
    CScreen screen(*host.controller);
    screen.InitWithScreen(TallDrawing());
    // Fitting 1500 into 200 gives a scale of 0.133 and a width of about 136.5, which fits inside
    // 300 and leaves space on both sides for centring.
    screen.gfxAdaptViewSize(300, 200);
    EXPECT_EQ(host.controller->State.ViewMode, FourCC("forc"));
    const CView& root = *screen.Gfx.Screen;
    const ui::CGPoint a = InView(root, {0, 0}), b = InView(root, {1024, 1500});
    EXPECT_NEAR(b.y - a.y, 200, 1e-6) << "the whole height fits";
    EXPECT_NEAR((a.x + b.x) / 2, 150, 1e-6) << "centred";
    EXPECT_NEAR((a.y + b.y) / 2, 100, 1e-6);
}

TEST(ScreenFit, TheSameSizeTwiceDoesNothingTheSecondTime)
{
    lwtest::AUTestHost host("aufx");
    ASSERT_NE(host.controller, nullptr);
    CScreen screen(*host.controller);
    screen.InitWithScreen(TallDrawing());
    screen.gfxAdaptViewSize(1024, 768);
    // Anything the second call did would show on the root again.
    screen.Gfx.Screen->SetTransform(ui::CGAffineTransform::Identity());
    host.controller->State.ViewMode = 0;
    screen.gfxAdaptViewSize(1024, 768);
    EXPECT_EQ(host.controller->State.ViewMode, 0);
    EXPECT_TRUE(screen.Gfx.Screen->Transform().IsIdentity());
    // A changed size is applied again, this time choosing the "full" mode.
    screen.gfxAdaptViewSize(1024, 1200);
    EXPECT_EQ(host.controller->State.ViewMode, FourCC("full"));
}

TEST(ScreenFit, TheRealScreenIsBuiltAfterTheViewAndTakesTheSectionHeights)
{
    lwtest::AUTestHost host("aufx");
    ASSERT_NE(host.controller, nullptr);
    CScreen screen(*host.controller);
    // Attach builds the real screen later on the main queue, so the loop runs that queue for up to
    // 400 * 0.05 s = 20 s.
    screen.Attach();
    // Built 1.2 s after the view; wait on it, with a generous outer limit.
    for (int i = 0; i < 400 && !screen.HasScreen(); ++i)
        CMainQueue::Get().RunFor(0.05);
    ASSERT_TRUE(screen.HasScreen());
    const CState& state = host.controller->State;
    EXPECT_FLOAT_EQ(state.gfx_width, 1280);
    EXPECT_FLOAT_EQ(state.gfx_height, 800);
    // The three section heights must add up to the full 800.
    EXPECT_FLOAT_EQ(state.gfx_height_top + state.gfx_height_mid + state.gfx_height_bot, 800);
    EXPECT_GT(state.gfx_height_top, 0);
    EXPECT_GT(state.gfx_height_bot, 0);
    EXPECT_EQ(host.controller->m_defaultTopPanel, FourCC("equa"));
}

TEST(ScreenFit, ADamagedScreenDataSetGivesAUnitWithoutAScreenThatSoundsAndSaves)
{
    std::vector<uint8_t> badList;
    {
        // The data set is packed the way a real one is, so only its content (a layer of an
        // unregistered class) is damaged.
        CPlist set{CPlist::Dictionary{}};
        const std::string text = "Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @2)\n"
                                 "0 0 100 100 1 1 0 Normal - Screen@Class:CNoSuchClass\n";
        set.Set("Large/2/Layers.txt", CPlist(std::vector<uint8_t>(text.begin(), text.end())));
        badList = CPacker::Pack(*CPackedDictionary::Encode(set), CPacker::Mode::X, 1);
    }
    std::vector<uint8_t> cut = badList;
    // Keeping half the packed bytes gives data that starts out valid but ends too early.
    cut.resize(cut.size() / 2);
    const std::vector<uint8_t> garbage(3000, 0x5A);
    struct Case {
        const char* what;
        std::optional<std::vector<uint8_t>> bytes;
    } cases[] = {
        {"missing", std::nullopt},
        {"not a packed dictionary", garbage},
        {"cut short", cut},
        {"a layer of a class that does not exist", badList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ScreenList is reset after each override so that it reads the overridden "Screen" data
        // set rather than anything it loaded before.
        CAssets::OverrideDataSetForTesting("Screen", c.bytes);
        ScreenList::ResetForTesting();
        {
            lwtest::AUTestHost host("aufx", true, false);
            ASSERT_NE(host.controller, nullptr);
            CScreen screen(*host.controller);
            // With no screen, the sizing and eye-colour calls that follow must still return
            // normally.
            EXPECT_FALSE(screen.InitScreen());
            EXPECT_FALSE(screen.HasScreen());
            screen.gfxAdaptViewSize(800, 600);
            screen.Gfx.SetEyeColor(FourCC("blue"));
            ASSERT_EQ(host.Start(), 0);
            const std::vector<float> voice = lwtest::Sine(220, 44100, 44100, 0.3);
            const lwtest::Stereo out = host.Render(voice);
            // The rendered left channel must have an RMS above 0.001 even though there is no
            // screen.
            EXPECT_GT(lwtest::Rms(out.left), 0.001) << "the unit sounds";
            const CPlist state = host.unit->fullState();
            EXPECT_TRUE(state.IsDictionary());
            EXPECT_GT(state.AsDictionary()->size(), 0u) << "the unit saves";
        }
    }
    // The real data sets are restored and the list is reset again, so later tests read the real
    // "Screen" data.
    CAssets::RestoreDataSetsForTesting();
    ScreenList::ResetForTesting();
}
