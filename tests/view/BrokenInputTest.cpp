// Broken input builds what it can and never crashes: missing images, bad
// numbers, unknown parameters, paths that loop or skip levels, absurd sizes,
// damaged headers (the fuzz corpora replay more of the same).

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "sys/ui/UITouchDispatcher.h"
#include "view/CView_Helper.h"

using namespace lw;
using namespace lw::testview;

namespace {
const char* kHeader = "Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @2)\n";

std::shared_ptr<CView> Build(const std::string& body, CResourceDict extra = {})
{
    CResourceDict r = std::move(extra);
    r["Layers.txt"].bytes = Bytes(std::string(kHeader) + body);
    return treeFromList(r, nullptr);
}

int Count(ui::UIView* v)
{
    int n = 1;
    for (const auto& s : v->Subviews())
        n += Count(s.get());
    return n;
}
} // namespace

TEST(BrokenList, MissingImagesBadNumbersUnknownParameters)
{
    CResourceDict extra;
    extra["junk.png"].bytes = {1, 2, 3};
    auto root = Build("0 0 100 100 1 1 0 n nothere.png Root@Touch:Thru\n"
                      "0 x 20 20 nan 1 'ab' n junk.png Root|A@Frobnicate:7,Touch:Sideways\n"
                      "0 0 20 1e9 2.5 seven 12abc n - Root|B@Value:Scale#Q1 Z2,Clicks:banana\n",
                      extra);
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->Image());
    EXPECT_EQ(root->ClassName(), "CFolder");
    CView* a = root->V("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Frame().y, 0);          // "x" reads as 0
    EXPECT_DOUBLE_EQ(a->Alpha(), 1);     // "nan" as fully opaque
    EXPECT_FALSE(a->Image());            // bytes that are no PNG: no image
    EXPECT_EQ(a->Param("Frobnicate"), "7");
    EXPECT_EQ(a->m_touchMode, CC(std::string("side"))); // unknown mode, hit-tests as rect
    CView* b = root->V("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Frame().height, 0);     // "1e9" is no integer
    EXPECT_DOUBLE_EQ(b->Alpha(), 1);     // clamped
    b->setValue(0.5f);                   // unknown operators do nothing
    EXPECT_DOUBLE_EQ(b->Transform().a, 0.5);
    ui::UICompositor c(root, {50, 50}, 2);
    c.Render();
}

TEST(BrokenList, LoopingAndSkippingPathsStillMakeATree)
{
    auto root = Build("0 0 100 100 1 1 0 n - A\n"
                      "0 0 10 10 1 1 0 n - A|B|C|D|E\n" // parents that were never listed
                      "0 0 10 10 1 1 0 n - A|B|A|B\n"
                      "0 0 10 10 1 1 0 n - A\n"         // a second root goes under the first
                      "0 0 10 10 1 1 0 n - |||\n"
                      "1 1 2 2 1 1 0 n - A|C\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(Count(root.get()), 6);
    performBottomUp(root.get(), [&](ui::UIView* v) {
        int depth = 0;
        for (ui::UIView* u = v; u; u = u->Superview())
            ASSERT_LT(++depth, 10);
    });
}

TEST(BrokenList, AbsurdSizesAreClamped)
{
    auto root = Build("-99999999999 -5 99999999999 400000000 1 1 0 n - Root\n"
                      "-2147483648 0 2147483647 10 1 1 0 n - Root|Wide@Touch:Mask\n");
    ASSERT_TRUE(root);
    EXPECT_LE(root->Frame().width, kMaxLayerCoordinate);
    ui::UICompositor c(root, {64, 64}, 3);
    c.Render();
    ui::UITouchDispatcher d(root);
    d.Touch(1, ui::UITouchPhase::Began, {1, 1}, 0);
    // A PNG whose header claims 100000 x 100000 pixels is refused before decoding.
    std::vector<uint8_t> bomb = MakePng(2, 2, {1, 0, 0, 1});
    bomb[16] = 0, bomb[17] = 1, bomb[18] = 0x86, bomb[19] = 0xA0; // width 100000
    EXPECT_FALSE(ui::UIImage::FromPNG(bomb.data(), bomb.size(), 1));
}

TEST(BrokenList, DamagedHeadersBuildNothing)
{
    CResourceDict r;
    EXPECT_FALSE(treeFromList(r, nullptr)); // no Layers.txt
    r["Layers.txt"].bytes = Bytes("Left Top Right Bottom Alpha Visible Tag Blend Picture Layer (Scale @2)\n0 0 1 1 1 1 0 n - A\n");
    EXPECT_FALSE(treeFromList(r, nullptr));
    r["Layers.txt"].bytes = Bytes("Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @0.5)\n0 0 1 1 1 1 0 n - A\n");
    EXPECT_FALSE(treeFromList(r, nullptr));
    r["Layers.txt"].bytes = Bytes("Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale\n");
    EXPECT_FALSE(treeFromList(r, nullptr));
    r["Layers.txt"].bytes = Bytes(std::string(kHeader)); // header alone: no layer, no tree
    EXPECT_FALSE(treeFromList(r, nullptr));
    r["Layers.txt"].bytes = Bytes(std::string(kHeader) + "\n\n0 0 10 10 1 1 0 n - A\r\nthe end\n0 0 1 1 1 1 0 n - A|B\n");
    auto root = treeFromList(r, nullptr);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->Subviews().empty()); // the list ends at "the end"
}
