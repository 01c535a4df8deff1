// The layer-list and mosaic builders: the fixture builds the tree its
// layers describe, the mosaic of the same content builds the same tree,
// and the drawing matches the committed reference.

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "view/CView_Helper.h"

using namespace lw;
using namespace lw::testview;

namespace {

// A function-local static shared by every test in this binary. It keeps names from earlier runs
// until cleared, as the bottom-up test does before building.
std::vector<std::string>& SetUpOrder()
{
    static std::vector<std::string> order;
    return order;
}

// On set-up it applies a rectangular touch default and then records its own name, so the record
// shows the order in which set-up ran.
class COrderView : public CView {
public:
    std::string ClassName() const override { return "COrderView"; }
    void setUp() override
    {
        setUpWithDefaultParams({{"Touch", "Rect"}});
        SetUpOrder().push_back(name());
    }
};

// Everything a tree says about itself, for comparing two trees.
std::string Describe(ui::UIView* v, int depth = 0)
{
    // One space of indent per depth, so nesting is part of the text that gets compared.
    std::string s(static_cast<size_t>(depth), ' ');
    // For a view that is not a CView, the name and touch mode print empty and no parameters are
    // listed.
    auto* c = AsCView(v);
    char buf[256];
    // Frames and alpha print to two decimals, so differences below that rounding do not show. A
    // line longer than 255 characters is cut off.
    std::snprintf(buf, sizeof buf, "%s '%s' frame %.2f %.2f %.2f %.2f a %.2f h %d tag %lld img %dx%d mode %s\n",
                  v->ClassName().c_str(), c ? c->name().c_str() : "", v->Frame().x, v->Frame().y, v->Frame().width,
                  v->Frame().height, v->Alpha(), v->IsHidden(), static_cast<long long>(v->Tag()),
                  v->Image() ? v->Image()->PixelWidth() : 0, v->Image() ? v->Image()->PixelHeight() : 0,
                  c ? CC(c->m_touchMode).c_str() : "");
    s += buf;
    if (c)
        for (const auto& [k, val] : c->m_params)
            s += std::string(static_cast<size_t>(depth) + 2, ' ') + k + "=" + val + "\n";
    // Children are walked in subview order, so two trees match only if their siblings are in the
    // same order.
    for (const auto& sub : v->Subviews())
        s += Describe(sub.get(), depth + 1);
    return s;
}

} // namespace

TEST(LayerList, FixtureBuildsTheTreeThePartDescribes)
{
    auto res = FixtureResources();
    auto root = treeFromList(res, nullptr);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "Screen");
    EXPECT_EQ(root->ClassName(), "CImage"); // has an image, no Class
    EXPECT_EQ(root->Frame().width, 120);
    EXPECT_EQ(root->Frame().height, 80);

    CView* dial = root->V("Dial");
    ASSERT_TRUE(dial);
    EXPECT_EQ(dial->ClassName(), "CView");
    // The tag is the four-character code "knob" widened to 64 bits.
    EXPECT_EQ(dial->Tag(), static_cast<int64_t>(CC(std::string("knob"))));
    EXPECT_EQ(dial->m_touchMode, CC(std::string("circ")));
    EXPECT_EQ(dial->Frame().x, 10);
    EXPECT_EQ(dial->Frame().width, 40);

    CView* ring = root->V("Dial|Ring");
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->ClassName(), "CFolder"); // no image ("-" is no key)
    EXPECT_DOUBLE_EQ(ring->Alpha(), 0.5);
    EXPECT_EQ(ring->Frame().x, 10); // 40 px of the drawing, 20 pt; the dial starts at 10 pt
    EXPECT_EQ(ring->Frame().width, 20);

    CView* panel = root->V("Panel");
    ASSERT_TRUE(panel);
    // A numeric Tag column value is kept as the number itself.
    EXPECT_EQ(panel->Tag(), 12);
    EXPECT_TRUE(root->V("Panel|Play"));
    EXPECT_EQ(root->V("Panel|Play")->Frame().x, 5);
    // Paths resolve from the root one component at a time. A missing first or last component both
    // give null.
    EXPECT_EQ(root->V("Nothing|Play"), nullptr);
    EXPECT_EQ(root->V("Panel|Nothing"), nullptr);

    // Hidden after set-up exactly when "Hide" is given; its image dropped.
    CView* pause = root->V("Panel|Pause");
    ASSERT_TRUE(pause);
    EXPECT_TRUE(pause->IsHidden());
    EXPECT_FALSE(pause->Image());
    CView* shown = root->V("Shown");
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->IsHidden()); // Visible 0 only holds until set-up

    // The first child listed is frontmost.
    ASSERT_EQ(root->Subviews().size(), 4u);
    EXPECT_EQ(AsCView(root->Subviews().back().get())->name(), "Dial");
    EXPECT_EQ(AsCView(root->Subviews().front().get())->name(), "Label");
    EXPECT_EQ(AsCView(panel->Subviews().back().get())->name(), "Play");

    CView* label = root->V("Label");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->ClassName(), "CLabel");
    // The comma and colon survive inside the text value.
    EXPECT_EQ(label->Param("Text"), "Hi, 1:2");

    // The decoded images went back into the dictionary.
    EXPECT_TRUE(res["dial.png"].image);
    // The first build decodes dial.png into `image` and clears its bytes. A second build from the
    // same dictionary then reuses that image object, so the pointers match.
    EXPECT_TRUE(res["dial.png"].bytes.empty());
    auto again = treeFromList(res, nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->V("Dial")->Image(), dial->Image());
}

TEST(LayerList, PathsPlaceChildrenBehindEarlierSiblings)
{
    CResourceDict r;
    // "(Scale @2)" makes coordinates pixels at two per point, and D is listed after B.
    r["Layers.txt"].bytes = Bytes("Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @2)\n"
                                  "0 0 400 400 1 1 0 n - A\n"
                                  "100 0 300 200 1 1 0 n - A|B\n"
                                  "100 100 200 200 1 1 0 n - A|B|C\n"
                                  "0 0 20 20 1 1 0 n - A|D\n");
    auto root = treeFromList(r, nullptr);
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->V("B|C"));
    ASSERT_TRUE(root->V("D"));
    // D, listed later, sits behind B, so it comes first in back-to-front order.
    EXPECT_EQ(AsCView(root->Subviews()[0].get())->name(), "D");
    EXPECT_EQ(AsCView(root->Subviews()[1].get())->name(), "B");
    // Scale 2: Left 100, Right 300 is 100 points wide at x 50 of the root.
    EXPECT_EQ(root->V("B")->Frame().x, 50);
    EXPECT_EQ(root->V("B")->Frame().width, 100);
    // C's pixel corner (100, 100) minus B's (100, 0) is (0, 100) pixels, which is (0, 50) points
    // inside B.
    EXPECT_EQ(root->V("B|C")->Frame().x, 0);
    EXPECT_EQ(root->V("B|C")->Frame().y, 50);
}

TEST(LayerList, SetUpRunsBottomUp)
{
    // Registering makes "COrderView" usable in a layer's Class parameter.
    CViewClasses::Register("COrderView", [] { return std::make_shared<COrderView>(); });
    SetUpOrder().clear();
    CResourceDict r;
    r["Layers.txt"].bytes = Bytes("Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @1)\n"
                                  "0 0 100 100 1 1 0 n - R@Class:COrderView\n"
                                  "0 0 50 50 1 1 0 n - R|A@Class:COrderView\n"
                                  "0 0 10 10 1 1 0 n - R|A|A1@Class:COrderView\n"
                                  "0 0 10 10 1 1 0 n - R|A|A2@Class:COrderView\n"
                                  "50 50 60 60 1 1 0 n - R|B@Class:COrderView\n");
    auto root = treeFromList(r, nullptr);
    ASSERT_TRUE(root);
    // Children before parents, siblings in subview order (back to front).
    EXPECT_EQ(SetUpOrder(), (std::vector<std::string>{"B", "A2", "A1", "A", "R"}));
    // R and B do not contain "A", leaving A, A1 and A2.
    auto all = root->subviewsInTreeWithNameContaining("A");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->name(), "A2");
    // Unlike V, which takes a path, VTree finds a view two levels down by its bare name.
    EXPECT_EQ(root->VTree("A1")->name(), "A1");
}

TEST(LayerList, ParameterStringsAndTags)
{
    // A key with no value, such as Hide, is stored as "1".
    auto p = MutableDictionaryFromString("Class:CButton, Touch:Circular, Hide");
    EXPECT_EQ(p.size(), 3u);
    EXPECT_EQ(p["Class"], "CButton");
    EXPECT_EQ(p["Touch"], "Circular");
    EXPECT_EQ(p["Hide"], "1");
    // Quotes keep commas and colons inside a value. An entry with two colons is dropped, an empty
    // entry is skipped and spaces around a value are trimmed.
    auto q = MutableDictionaryFromString("Text:\"a, b: c\" , Odd:1:2, ,Name: x ");
    EXPECT_EQ(q["Text"], "a, b: c");
    EXPECT_EQ(q.count("Odd"), 0u);
    EXPECT_EQ(q["Name"], "x");
    EXPECT_EQ(Int64FromString("12"), 12);
    // Quoted characters are packed first-to-highest byte. Ten characters keep only the first
    // eight.
    EXPECT_EQ(Int64FromString("'abcd'"), 0x61626364);
    EXPECT_EQ(Int64FromString("'abcdefghij'"), static_cast<int64_t>(0x6162636465666768ull));
    const uint8_t px[8] = {7, 0, 0, 0, 9, 1, 1, 1};
    // The first byte of each of the 2 pixels is taken, giving {7, 9}. Seven bytes cannot hold 2
    // four-byte pixels, so that call yields nothing.
    EXPECT_EQ(*GetBytesFromRGBA(px, 8, 2), (std::vector<uint8_t>{7, 9}));
    EXPECT_FALSE(GetBytesFromRGBA(px, 7, 2));
}

TEST(LayerList, UnknownClassFailsTheWholeBuild)
{
    CResourceDict r;
    r["Layers.txt"].bytes = Bytes("Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @1)\n"
                                  "0 0 100 100 1 1 0 n - R\n"
                                  "0 0 50 50 1 1 0 n - R|A@Class:CNoSuchClass\n");
    // One unknown class anywhere means no tree at all, not a tree missing that branch.
    EXPECT_EQ(treeFromList(r, nullptr), nullptr);
    r["Layers.txt"].bytes = Bytes("Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @1)\n"
                                  "0 0 100 100 1 1 0 n - R@Class:UIView\n");
    EXPECT_EQ(treeFromList(r, nullptr), nullptr); // exists, but no CView
}

TEST(Mosaic, SameContentBuildsTheSameTree)
{
    auto res = FixtureResources();
    auto desc = ReadLayerList(res);
    ASSERT_TRUE(desc);
    // The parsed description is encoded into an image. Decoding it must give the same Describe
    // text and identical rendered pixels at 120 x 80, scale 2.
    auto mosaic = MakeMosaic(*desc);
    ASSERT_TRUE(mosaic);
    auto fromList = TreeFromDescription(*desc, nullptr);
    auto fromMosaic = treeFromMosaic(*mosaic, nullptr);
    ASSERT_TRUE(fromList);
    ASSERT_TRUE(fromMosaic);
    EXPECT_EQ(Describe(fromList.get()), Describe(fromMosaic.get()));

    ui::UICompositor a(fromList, {120, 80}, 2), b(fromMosaic, {120, 80}, 2);
    a.Render();
    b.Render();
    EXPECT_EQ(a.Image()->RGBA(), b.Image()->RGBA());
}

TEST(Mosaic, RejectsDamagedHeaders)
{
    auto res = FixtureResources();
    auto desc = ReadLayerList(res);
    auto mosaic = MakeMosaic(*desc);
    ASSERT_TRUE(mosaic);
    // Writes `value` into the first channel of pixel `byte` on a copy. The image is then rebuilt
    // with the same size and scale, so only that one header byte differs.
    auto corrupt = [&](size_t byte, uint8_t value) {
        auto rgba = mosaic->RGBA();
        rgba[4 * byte] = value;
        auto img = ui::UIImage::FromRGBA(rgba.data(), mosaic->PixelWidth(), mosaic->PixelHeight(),
                                         mosaic->PixelWidth() * 4, 2);
        return treeFromMosaic(*img, nullptr);
    };
    EXPECT_TRUE(corrupt(40, 0)); // a coordinate: still builds
    EXPECT_FALSE(corrupt(0, 'x')); // signature
    EXPECT_FALSE(corrupt(23, 0x7F)); // scale far above 10
    EXPECT_FALSE(corrupt(27, 0x7F)); // total length beyond 1 000 000
    EXPECT_FALSE(corrupt(31, 0x80)); // negative record count
    EXPECT_FALSE(corrupt(28, 0xFF)); // more records than the length holds
    auto tiny = ui::UIImage::Create(4, 4, 1);
    // A 4 x 4 image is too small to hold a header.
    EXPECT_FALSE(treeFromMosaic(*tiny, nullptr));
}

TEST(Rendering, FixtureMatchesReferenceImage)
{
    auto res = FixtureResources();
    auto root = treeFromList(res, nullptr);
    ASSERT_TRUE(root);
    ui::UICompositor comp(root, {120, 80}, 2);
    comp.Render();
    // An empty string from the comparison means the render matches the stored reference.
    EXPECT_EQ(CompareWithReference(*comp.Image(), "layers_fixture.png"), "");
}
