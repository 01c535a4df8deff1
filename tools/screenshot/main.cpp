// larkwell-screenshot: loads a Larkwell unit as a host does, lets it build
// its real screen, applies a preset, opens panels and a modal state, and
// writes the screen as a PNG at a size and scale.
//
//   larkwell-screenshot --out FILE.png [--kind aufx|aumf|aumu]
//       [--layout Large|Compact] [--size WxH] [--scale 1|2|3]
//       [--preset NAME] [--top PANEL] [--bottom PANEL] [--modal NAME]
//       [--own-app] [--eye orig|red|gree|blue|grey]
//       [--text VALUE|TITLE] [--alert TITLE|MESSAGE] [--menu ANCHOR]
//
// Before drawing, the display tick runs once without animation, so the
// picture shows the settings' values, the lens' texts and the lamps as a
// user sees them. --text puts two lines in the lens; --alert opens an alert
// with two choices; --menu a menu hung from the control of that name
// ("Preset_More").
//
// PANEL is a panel's layer name ("Equalizer", "Audio Midi", "Keyboard", ...)
// or its code ('equa', 'desi', 'arp', 'pres', 'samp', 'tape', 'audi',
// 'info', 'keyb', 'regi', 'scal'); NAME of --modal one of the overlay's
// states ("Quit", "Preset Mode", "Live Hint", "Manual"). The size is the
// host's view in points (default: the drawing's own size).

#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "screen/CScreen.h"
#include "sys/au/AUAudioUnit.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/foundation/FourCC.h"
#include "sys/ui/UICompositor.h"
#include "view/CAnimator.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace lw;

namespace {

int Fail(const std::string& msg)
{
    std::fprintf(stderr, "larkwell-screenshot: %s\n", msg.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out, kind = "aufx", layout, preset, top, bottom, modal, eye, text, alert, menu;
    double width = 0, height = 0, scale = 2;
    bool ownApp = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--own-app") {
            ownApp = true;
            continue;
        }
        if (!(v = next()))
            return Fail(a + " needs a value");
        if (a == "--out")
            out = v;
        else if (a == "--kind")
            kind = v;
        else if (a == "--layout")
            layout = v;
        else if (a == "--preset")
            preset = v;
        else if (a == "--top")
            top = v;
        else if (a == "--bottom")
            bottom = v;
        else if (a == "--modal")
            modal = v;
        else if (a == "--eye")
            eye = v;
        else if (a == "--text")
            text = v;
        else if (a == "--alert")
            alert = v;
        else if (a == "--menu")
            menu = v;
        else if (a == "--scale") {
            scale = std::atof(v);
            if (scale != 1 && scale != 1.5 && scale != 2 && scale != 3)
                return Fail("--scale takes 1, 1.5, 2 or 3");
        } else if (a == "--size") {
            if (std::sscanf(v, "%lfx%lf", &width, &height) != 2 || width < 1 || height < 1 || width > 8000
                || height > 8000)
                return Fail("--size takes WxH in points, such as 1280x800");
        } else
            return Fail("unknown option " + a);
    }
    if (out.empty())
        return Fail("--out FILE.png is needed");
    if (kind != "aufx" && kind != "aumf" && kind != "aumu")
        return Fail("--kind takes aufx, aumf or aumu");
    if (!layout.empty() && layout != "Large" && layout != "Compact")
        return Fail("--layout takes Large or Compact");

    CMainQueue::Get().AttachToCurrentThread();
    std::shared_ptr<au::AUAudioUnit> unit = LoadLarkwellUnit(kind);
    if (!unit)
        return Fail("cannot load the unit");
    CUnitController* controller = nullptr;
    unit->requestViewController([&](au::AUViewController* c) { controller = dynamic_cast<CUnitController*>(c); });
    if (!controller)
        return Fail("the unit has no controller");
    controller->m_isHostedByOwnApp = ownApp;
    if (width > 0)
        controller->setViewFrame({0, 0, width, height});
    {
        CScreen screen(*controller, layout, scale);
        screen.Attach();
        // The screen comes 1.2 s after the view; the outer limit is generous.
        const double until = CHostClock::Seconds() + 20;
        while (!screen.HasScreen() && CHostClock::Seconds() < until)
            CMainQueue::Get().RunFor(0.05);
        if (!screen.HasScreen())
            return Fail("the unit built no screen (the \"Screen\" data set is missing or damaged)");
        if (!preset.empty() && !controller->presetItemSelectWithName(preset))
            return Fail("no preset named " + preset);
        CMainQueue::Get().RunFor(0.1);
        // Without a choice, the panels a fresh unit opens on.
        if (top.empty())
            top = screen.Gfx.iPadGfx ? "Equalizer" : "Designer";
        if (bottom.empty())
            bottom = "Keyboard";
        if (!screen.ShowTopPanel(top))
            return Fail("no top panel " + top);
        if (!screen.ShowBottomPanel(bottom))
            return Fail("no bottom panel " + bottom);
        if (!modal.empty() && !screen.ShowModal(modal))
            return Fail("no modal state " + modal);
        if (!eye.empty())
            screen.Gfx.SetEyeColor(FourCC(eye));
        if (!text.empty()) {
            const size_t bar = text.find('|');
            screen.DisplayText(text.substr(0, bar), bar == std::string::npos ? "" : text.substr(bar + 1), 10, 60);
        }
        screen.SyncAllGraphics();
        // Knobs and panels still sliding from earlier ticks come to rest.
        CAnimator::Get().Stop();
        screen.DisplayTick(0);
        if (!alert.empty()) {
            const size_t bar = alert.find('|');
            screen.Alert(alert.substr(0, bar), bar == std::string::npos ? "" : alert.substr(bar + 1),
                {{"Delete", true, {}}, {"Cancel", false, {}}});
        }
        if (!menu.empty()) {
            if (!screen.ViewNamed(menu))
                return Fail("no control named " + menu);
            screen.ShowMenu({"Preset", menu, {{"Rename", false, {}}, {"Duplicate", false, {}},
                                                 {"Export", false, {}}, {"Delete", true, {}}}});
        }
        if (width <= 0) {
            width = controller->State.gfx_width;
            height = controller->State.gfx_height;
            screen.gfxAdaptViewSize(width, height);
        }
        ui::UICompositor comp(screen.View(), {width, height}, scale);
        comp.Render();
        if (!comp.WritePNG(out))
            return Fail("cannot write " + out);
    }
    unit.reset();
    return 0;
}
