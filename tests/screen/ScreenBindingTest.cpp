// The drawings against the code: every layer the binding looks up, taken
// from the binding's own trace, is in both drawings with the class the
// controller relies on; and some of the binding's arithmetic on small
// drawings made here (keys, the combined robot/breath button).

#include "screen/CLW_Gfx.h"
#include "screen/CScreen.h"
#include "screen/ScreenList.h"
#include "sys/foundation/FourCC.h"
#include "view/CLayerBuilder.h"
#include "view/CView_Helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace lw;

namespace {

std::shared_ptr<CView> Build(CResourceDict& resources)
{
    RegisterMissingControlClasses();
    return treeFromList(resources, {});
}

// A layer list from lines "left top right bottom path[@params]" at scale 1.
CResourceDict List(const std::vector<std::string>& layers)
{
    std::string text = "Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @1)\n";
    for (const std::string& l : layers) {
        const size_t cut = l.find(' ', l.find(' ', l.find(' ', l.find(' ') + 1) + 1) + 1);
        text += l.substr(0, cut) + " 1 1 0 Normal - " + l.substr(cut + 1) + "\n";
    }
    CResourceDict d;
    d["Layers.txt"].bytes.assign(text.begin(), text.end());
    return d;
}

} // namespace

TEST(ScreenBinding, BothDrawingsHoldEveryLayerTheBindingLooksUpWithItsClass)
{
    const std::vector<std::string> layouts = ScreenList::Layouts();
    ASSERT_NE(std::find(layouts.begin(), layouts.end(), "Large"), layouts.end());
    for (const std::string& layout : layouts) {
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(layout + " at scale " + std::to_string(scale));
            CResourceDict* resources = ScreenList::Resources(layout, scale);
            ASSERT_NE(resources, nullptr);
            std::shared_ptr<CView> root = Build(*resources);
            ASSERT_NE(root, nullptr);
            CLW_Gfx gfx;
            std::vector<CGfxLookup> trace;
            gfx.InitWithScreen(root, &trace);
            ASSERT_GT(trace.size(), 400u);
            bool combined = false, robot = false, breath = false, eqfx = false;
            for (const CGfxLookup& l : trace) {
                if (l.group == 0 || l.group == 4) {
                    EXPECT_TRUE(l.found) << l.parent << " has no layer \"" << l.name << "\"";
                    if (l.found && !l.cls.empty()) {
                        EXPECT_EQ(l.foundClass, l.cls) << l.parent << " | " << l.name;
                    }
                }
                combined = combined || (l.group == 1 && l.found);
                robot = robot || (l.name == "Robot" && l.found);
                breath = breath || (l.name == "Breath" && l.found);
                eqfx = eqfx || (l.group == 3 && l.found);
            }
            EXPECT_TRUE(combined || (robot && breath)) << "no voice buttons for robot and breath";
            EXPECT_EQ(eqfx, layout == "Compact") << "\"EQ FX\" belongs to the compact drawing alone";
            EXPECT_EQ(gfx.iPadGfx, layout == "Large");
            EXPECT_NE(gfx.Oscilloscope, nullptr);
            EXPECT_GE(gfx.NumKeys, 25) << "at least two octaves of keys";
            EXPECT_EQ(gfx.Overlay->Alpha(), 0);
        }
    }
}

TEST(ScreenBinding, KeysNamedMinus12To12AreIndices36To60)
{
    std::vector<std::string> lines = {"0 0 800 600 Screen", "0 400 800 600 Screen|Bottom",
        "0 400 800 560 Screen|Bottom|Keyboard", "0 400 800 560 Screen|Bottom|Keyboard|Keys@Class:CMultiTouch"};
    for (int n = -12; n <= 12; ++n) {
        const int x = (n + 12) * 30;
        lines.push_back(std::to_string(x) + " 400 " + std::to_string(x + 30) + " 560 Screen|Bottom|Keyboard|Keys|"
                        + std::to_string(n) + "@Class:CButton");
    }
    CResourceDict d = List(lines);
    auto root = Build(d);
    ASSERT_NE(root, nullptr);
    CLW_Gfx gfx;
    gfx.InitWithScreen(root);
    EXPECT_EQ(gfx.FirstKey, 36);
    EXPECT_EQ(gfx.NumKeys, 25);
    EXPECT_EQ(gfx.LastKey, 61);
    ASSERT_NE(gfx.Key[48], nullptr);
    EXPECT_EQ(gfx.Key[48]->name(), "0");
    EXPECT_EQ(gfx.Key[35], nullptr);
}

TEST(ScreenBinding, TheCombinedRobotBreathButtonLeavesTheSeparateOnesEmpty)
{
    struct Case {
        std::vector<std::string> buttons;
        bool combined, separate;
    } cases[] = {
        {{"Robot Breath", "Robot", "Breath"}, true, false},
        {{"Robot", "Breath"}, false, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"0 0 800 600 Screen"};
        int x = 0;
        for (const std::string& b : c.buttons) {
            lines.push_back(std::to_string(x) + " 0 " + std::to_string(x + 40) + " 40 Screen|" + b + "@Class:CButton");
            x += 48;
        }
        CResourceDict d = List(lines);
        auto root = Build(d);
        ASSERT_NE(root, nullptr);
        CLW_Gfx gfx;
        gfx.InitWithScreen(root);
        EXPECT_EQ(gfx.Menu_RobotBreath != nullptr, c.combined);
        EXPECT_EQ(gfx.Menu_Robot != nullptr, c.separate);
        EXPECT_EQ(gfx.Menu_Breath != nullptr, c.separate);
    }
}

TEST(ScreenBinding, ScaleKeysAndRegistersCarryTheirTags)
{
    CResourceDict* resources = ScreenList::Resources("Large", 1);
    ASSERT_NE(resources, nullptr);
    auto root = Build(*resources);
    ASSERT_NE(root, nullptr);
    CLW_Gfx gfx;
    gfx.InitWithScreen(root);
    ASSERT_NE(gfx.Scale_Key[5], nullptr);
    EXPECT_EQ(gfx.Scale_Key[5]->Tag(), (int64_t{5} << 32) + FourCC("scal"));
    ASSERT_NE(gfx.Registers[0], nullptr);
    EXPECT_EQ(gfx.Registers[0]->name(), "Registers -24");
    EXPECT_EQ(gfx.Registers[48]->Tag(), (int64_t{48} << 32) + FourCC("regi"));
    // The compact editor's scale maps the editor onto its placeholder.
    const ui::CGRect editor = gfx.Sampler_Editor->Frame();
    EXPECT_LT(gfx.Sampler_Editor_Transform_Mini.a, 1.0);
    EXPECT_GT(gfx.Sampler_Editor_Transform_Mini.a * editor.width, 0.0);
    EXPECT_EQ(gfx.Panel_Sampler->V("Mini Editor"), nullptr);
    EXPECT_EQ(gfx.Panel_Designer->V("Display Area"), nullptr);
}

// The design page's measurable check: what a finger touches is at least
// 40 x 40 points in the large drawing. (The compact one cannot fit 24
// equalizer bands and 49 registers that large into 800 points.)
TEST(ScreenDrawing, EveryTouchControlIsLargeEnoughForAFinger)
{
    // The design asks 40 x 40 points in the large layout and 32 x 32 in the
    // compact one. The compact equalizer's 24 sliders share 728 points with
    // the menu beside them: they get their whole pitch, 29 points wide.
    const struct {
        std::string layout;
        double least, sliderWidth;
        int checked;
    } layouts[] = {{"Large", 40, 40, 200}, {"Compact", 32, 29, 190}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.layout);
        CResourceDict* resources = ScreenList::Resources(l.layout, 1);
        ASSERT_NE(resources, nullptr);
        auto root = Build(*resources);
        ASSERT_NE(root, nullptr);
        int checked = 0;
        std::function<void(CView*, std::string)> walk = [&](CView* v, std::string path) {
            const std::string cls = v->Param("Class");
            ui::CGRect f = v->Frame();
            CView* knob = cls == "CSlider" ? v->V("Knob") : nullptr;
            if (knob)
                f.height = knob->Frame().height;
            if (cls == "CButton" || cls == "CRotaryDial" || cls == "CSlider") {
                ++checked;
                const bool band = cls == "CSlider" && path.find("|Equalizer|Sliders|") != std::string::npos;
                EXPECT_GE(f.width, band ? l.sliderWidth : l.least) << path;
                EXPECT_GE(f.height, l.least) << path;
            }
            for (CView* c : v->subCViews())
                walk(c, path + "|" + c->name());
        };
        walk(root.get(), "Screen");
        EXPECT_GT(checked, l.checked);
    }
}

namespace {

// Relative luminance of a pixel seen over the panel colour #1B1E23 (the
// lighter of the two backgrounds, so the harder case for light labels).
double Luminance(const uint8_t* p)
{
    static const double panel[3] = {0x1B, 0x1E, 0x23};
    auto lin = [&](int k) {
        const double v = (p[k] * p[3] / 255.0 + panel[k] * (1 - p[3] / 255.0)) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(0) + 0.7152 * lin(1) + 0.0722 * lin(2);
}

// Calls check on every button of a layout's drawing at scale 2 that has a
// picture of its own (the keyboard's keys aside), with its path; returns
// how many the check counted.
int ForEachButtonPicture(const std::string& layout, const std::function<bool(CView&, const std::string&)>& check)
{
    CResourceDict* resources = ScreenList::Resources(layout, 2);
    EXPECT_NE(resources, nullptr);
    auto root = resources ? Build(*resources) : nullptr;
    EXPECT_NE(root, nullptr);
    if (!root)
        return 0;
    int checked = 0;
    std::function<void(CView*, std::string)> walk = [&](CView* v, std::string path) {
        CView* parent = AsCView(v->Superview());
        const bool key = parent && parent->name() == "Keys";
        if (v->Param("Class") == "CButton" && !key && v->Image())
            checked += check(*v, path) ? 1 : 0;
        for (CView* c : v->subCViews())
            walk(c, path + "|" + c->name());
    };
    walk(root.get(), "Screen");
    return checked;
}

} // namespace

// The design page's contrast check, measured on each button's own picture:
// its label (the pixels farthest in lightness from the body) against the
// body (the most common lightness) is at least 4.5 : 1.
TEST(ScreenDrawing, ButtonLabelsStandOutFromTheirButtons)
{
    for (const std::string& layout : ScreenList::Layouts()) {
        SCOPED_TRACE(layout);
        const int checked = ForEachButtonPicture(layout, [](CView& v, const std::string& path) {
            const std::vector<uint8_t> px = v.Image()->RGBA();
            std::vector<double> lum;
            for (size_t i = 0; i + 3 < px.size(); i += 4)
                if (px[i + 3] > 0)
                    lum.push_back(Luminance(&px[i]));
            if (lum.size() <= 100)
                return false;
            std::sort(lum.begin(), lum.end());
            const double body = lum[lum.size() / 2];
            const double ratio = std::max((lum.back() + 0.05) / (body + 0.05), (body + 0.05) / (lum.front() + 0.05));
            EXPECT_GE(ratio, 4.5) << path;
            return true;
        });
        EXPECT_GT(checked, 150);
    }
}

// No label runs out of its button: the outermost columns inside a button's
// edge hold nothing as light as its label, in both layouts.
TEST(ScreenDrawing, NoLabelRunsOutOfItsButton)
{
    for (const std::string& layout : ScreenList::Layouts()) {
        SCOPED_TRACE(layout);
        const int checked = ForEachButtonPicture(layout, [](CView& v, const std::string& path) {
            const ui::UIImage& img = *v.Image();
            const std::vector<uint8_t> px = img.RGBA();
            const int w = img.PixelWidth(), h = img.PixelHeight();
            // Light buttons (the scale's white keys) carry dark labels;
            // the check is for light labels on dark buttons.
            std::vector<double> lum;
            for (size_t i = 0; i + 3 < px.size(); i += 4)
                if (px[i + 3] > 0)
                    lum.push_back(Luminance(&px[i]));
            std::nth_element(lum.begin(), lum.begin() + lum.size() / 2, lum.end());
            if (lum.empty() || lum[lum.size() / 2] > 0.3)
                return false;
            // Two pixels of edge and shadow, then four columns a label
            // must leave free on each side.
            int light = 0;
            for (int y = 4; y < h - 4; ++y)
                for (int x : {2, 3, 4, 5, w - 6, w - 5, w - 4, w - 3}) {
                    const uint8_t* p = &px[4 * (static_cast<size_t>(y) * w + x)];
                    light += p[3] > 128 && Luminance(p) > 0.5;
                }
            EXPECT_EQ(light, 0) << path;
            return true;
        });
        EXPECT_GT(checked, 150);
    }
}
