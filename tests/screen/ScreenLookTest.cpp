// What the drawing shows once the display tick has set each view: a lamp
// lit looks different from the same lamp unlit, the lens' value line is its
// largest text, and every dial and slider runs over its setting's range.

#include "ScreenFixture.h"

#include "engine/SettingsFields.h"
#include "sys/foundation/FourCC.h"
#include "sys/ui/UICompositor.h"
#include "sys/ui/UIImage.h"
#include "view/CAnimator.h"
#include "view/controls/CRotaryDial.h"
#include "view/controls/CSlider.h"
#include "view/controls/CText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

using namespace lw;
using lwtest::Pixels;
using lwtest::ScreenFixture;

namespace {


// The mean difference of two pictures of one view, 0 ... 255.
double Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

} // namespace

TEST(ScreenLook, EachLampLooksLitOnlyWhileItsSettingIsOn)
{
    using Set = std::function<void(CSettings&, bool)>;
    const struct {
        const char* layout;
        const char* what;
        ViewRef CLW_Gfx::*view;
        Set set;
    } cases[] = {
        {"Large", "ROBOT", &CLW_Gfx::Menu_Robot,
            [](CSettings& s, bool on) { s.Voice_Mode = FourCC(on ? "robo" : "natu"); }},
        {"Compact", "ROBOT / BREATH", &CLW_Gfx::Menu_RobotBreath,
            [](CSettings& s, bool on) { s.Voice_Mode = FourCC(on ? "robo" : "natu"); }},
        {"Compact", "ROBOT / BREATH as BREATH", &CLW_Gfx::Menu_RobotBreath,
            [](CSettings& s, bool on) { s.Voice_Mode = FourCC(on ? "brea" : "natu"); }},
        {"Large", "LIVE", &CLW_Gfx::Menu_Live,
            [](CSettings& s, bool on) { s.Play_Mode = FourCC(on ? "live" : "samp"); }},
        {"Compact", "LIVE", &CLW_Gfx::Menu_Live,
            [](CSettings& s, bool on) { s.Play_Mode = FourCC(on ? "live" : "samp"); }},
        {"Compact", "SAMPLER", &CLW_Gfx::Menu_Sampler,
            [](CSettings& s, bool on) { s.Play_Mode = FourCC(on ? "samp" : "live"); }},
        {"Large", "EQ", &CLW_Gfx::Menu_Equalizer,
            [](CSettings& s, bool on) { s.Panel_Top = FourCC(on ? "equa" : "pres"); }},
        {"Compact", "EQ", &CLW_Gfx::Menu_Equalizer,
            [](CSettings& s, bool on) { s.Panel_Top = FourCC(on ? "equa" : "pres"); }},
        {"Large", "AUDIO", &CLW_Gfx::Menu_AudioMidi,
            [](CSettings& s, bool on) { s.Panel_Top = FourCC(on ? "audi" : "pres"); }},
        {"Large", "PRESETS", &CLW_Gfx::Menu_Presets,
            [](CSettings& s, bool on) { s.Panel_Top = FourCC(on ? "pres" : "equa"); }},
        {"Large", "KEYS", &CLW_Gfx::SelectKeyboard,
            [](CSettings& s, bool on) { s.Panel_Bottom = FourCC(on ? "keys" : "info"); }},
        {"Compact", "KEYS", &CLW_Gfx::SelectKeyboard,
            [](CSettings& s, bool on) { s.Panel_Bottom = FourCC(on ? "keys" : "info"); }},
        {"Large", "INFO", &CLW_Gfx::SelectInfo,
            [](CSettings& s, bool on) { s.Panel_Bottom = FourCC(on ? "info" : "keys"); }},
        {"Large", "MONO", &CLW_Gfx::Keyboard_Mono,
            [](CSettings& s, bool on) { s.KeyMode = FourCC(on ? "mono" : "poly"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.what);
        ScreenFixture f(c.layout);
        ASSERT_TRUE(f.Ok());
        f.Settings().Key[60] = true; // no empty keyboard: its lamp would flash
        CView* view = (f.screen->Gfx.*c.view).get();
        ASSERT_NE(view, nullptr);
        ui::UICompositor comp(
            f.screen->Gfx.Screen, {f.host.controller->State.gfx_width, f.host.controller->State.gfx_height}, 1);
        auto look = [&](bool on) {
            c.set(f.Settings(), on);
            f.Tick(0);
            CAnimator::Get().Stop();
            return Pixels(comp, *view);
        };
        const std::vector<uint8_t> off = look(false), lit = look(true);
        EXPECT_GT(Difference(off, lit), 4) << "lit and unlit look alike";
        EXPECT_EQ(Difference(look(false), off), 0) << "unlit again looks as it did";
    }
}

TEST(ScreenLook, RegistersLightAsTheyAreChosen)
{
    for (const char* layout : {"Large", "Compact"}) {
        SCOPED_TRACE(layout);
        ScreenFixture f(layout);
        ASSERT_TRUE(f.Ok());
        ui::UICompositor comp(
            f.screen->Gfx.Screen, {f.host.controller->State.gfx_width, f.host.controller->State.gfx_height}, 1);
        f.Settings().Panel_Bottom = FourCC("regi");
        f.Settings().Enable_Scale = false;
        for (size_t r : {24u, 30u}) { // the voice's own register and one above it
            auto look = [&](bool on) {
                f.Settings().Register[r] = on;
                f.Tick(0);
                return Pixels(comp, *f.screen->Gfx.Registers[r]);
            };
            const std::vector<uint8_t> off = look(false), lit = look(true);
            EXPECT_GT(Difference(off, lit), 4) << r;
        }
    }
}

// A text's capital letters are as tall as its layer: the lens' value line
// is the tallest text of the screen, well above the title line below it.
TEST(ScreenLook, TheLensValueLineIsTheLargestText)
{
    for (const char* layout : {"Large", "Compact"}) {
        SCOPED_TRACE(layout);
        ScreenFixture f(layout);
        ASSERT_TRUE(f.Ok());
        CView* value = f.screen->Gfx.Text_Top.get();
        const double height = value->Frame().height;
        EXPECT_GE(height, 1.5 * f.screen->Gfx.Text_Bottom->Frame().height);
        std::function<void(CView*)> walk = [&](CView* v) {
            if (v != value && dynamic_cast<CText*>(v))
                EXPECT_LT(v->Frame().height, height) << v->name();
            for (CView* c : v->subCViews())
                walk(c);
        };
        walk(f.screen->Gfx.Screen.get());
    }
}

namespace {

// The Number settings with their ranges, from the settings' own table.
std::map<std::string, std::pair<float, float>> NumberRanges()
{
    std::map<std::string, std::pair<float, float>> out;
    std::istringstream lines(SettingsTableListing());
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> col;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '|');)
            col.push_back(cell);
        if (col.size() > 3 && col[1] == "Number")
            out[col[0]] = {std::stof(col[2]), std::stof(col[3])};
    }
    return out;
}

// Every dial and slider of the screen.
void Controls(CView* v, std::vector<CView*>& out)
{
    if (dynamic_cast<CRotaryDial*>(v) || dynamic_cast<CSlider*>(v))
        out.push_back(v);
    for (CView* c : v->subCViews())
        Controls(c, out);
}

// The pointer's turn (in turns, clockwise from the top) of a dial.
double PointerTurn(CView& dial)
{
    CView* p = dial.V("Pointer");
    if (!p)
        return NAN;
    const ui::CGAffineTransform& t = p->Transform();
    return std::atan2(t.b, t.a) / (2 * M_PI);
}

} // namespace

// Every setting at its least, then its greatest, then halfway: each dial or
// slider the tick moves goes from its least to its greatest, and a dial's
// pointer from -135 degrees through the top to +135.
TEST(ScreenLook, EveryDialAndSliderRunsOverItsSettingsRange)
{
    const auto ranges = NumberRanges();
    ASSERT_GT(ranges.size(), 30u);
    ASSERT_TRUE(ranges.count("Pitch_Shift"));
    for (const char* layout : {"Large", "Compact"}) {
        SCOPED_TRACE(layout);
        ScreenFixture f(layout);
        ASSERT_TRUE(f.Ok());
        std::vector<CView*> controls;
        Controls(f.screen->Gfx.Screen.get(), controls);
        auto setAll = [&](double where) {
            for (const auto& [name, r] : ranges) {
                std::string error;
                // The table prints six digits: a greatest value read back
                // from it may lie a step or two above the field's own.
                float value = static_cast<float>(r.first + where * (r.second - r.first));
                bool set = false;
                for (int step = 0; step < 8 && !set; ++step, value = std::nextafter(value, r.first)) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%.9g", value);
                    set = SetSettingsFieldFromText(f.Settings(), name, text, error);
                }
                EXPECT_TRUE(set) << error;
            }
            f.Tick(0);
            CAnimator::Get().Stop();
            std::vector<std::pair<float, double>> seen;
            for (CView* c : controls)
                seen.push_back({c->m_value, PointerTurn(*c)});
            return seen;
        };
        const auto lo = setAll(0), hi = setAll(1), mid = setAll(0.5);
        int bound = 0;
        for (size_t i = 0; i < controls.size(); ++i) {
            if (lo[i].first == hi[i].first)
                continue; // no setting moves it
            ++bound;
            CView& c = *controls[i];
            SCOPED_TRACE(c.name());
            EXPECT_FLOAT_EQ(lo[i].first, c.m_min) << "its least is the setting's";
            EXPECT_FLOAT_EQ(hi[i].first, c.m_max) << "its greatest is the setting's";
            if (!std::isnan(lo[i].second)) {
                EXPECT_NEAR(lo[i].second, -0.375, 1e-3);
                EXPECT_NEAR(hi[i].second, 0.375, 1e-3);
                EXPECT_NEAR(mid[i].second, 0, 1e-3) << "halfway at the top";
            }
        }
        EXPECT_GT(bound, 20);
    }
}
