#pragma once
// A real unit with its real screen built from the drawing, and a host clock
// the test moves by hand: the lens' texts and the display tick read it, so
// no test waits on the wall clock.

#include "support/AUTestHost.h"

#include "screen/CScreen.h"
#include "sys/ui/UICompositor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace lwtest {

struct ScreenFixture {
    AUTestHost host{"aufx"};
    std::unique_ptr<lw::CScreen> screen;
    double now = 1000;

    explicit ScreenFixture(const char* layout = "Large", double scale = 1)
    {
        if (!host.controller)
            return;
        screen = std::make_unique<lw::CScreen>(*host.controller, layout, scale);
        host.controller->SetScreen(screen.get());
        screen->Texts.SetClock([this] { return now; });
        if (!screen->InitScreen())
            screen.reset();
    }
    bool Ok() const { return screen != nullptr; }
    lw::CSettings& Settings() { return host.controller->Settings; }
    // One display frame, a sixtieth of a second after the last.
    void Tick(double seconds = 0.25)
    {
        now += 1.0 / 60;
        screen->Sync->Tick(now, seconds);
    }
    // A frame at the same host time as the last (nothing moves with time).
    void TickSameTime() { screen->Sync->Tick(now, 0); }
};

// The pixels of a view as the screen shows it, row by row (RGBA).
inline std::vector<uint8_t> Pixels(lw::ui::UICompositor& comp, const lw::CView& view)
{
    comp.RenderAll();
    const lw::ui::CGRect r = view.ConvertRectToView(view.Bounds(), nullptr);
    const double s = comp.ScaleFactor();
    const std::vector<uint8_t> all = comp.Image()->RGBA();
    const int w = comp.Image()->PixelWidth();
    std::vector<uint8_t> out;
    for (int y = static_cast<int>(r.y * s); y < static_cast<int>(r.MaxY() * s); ++y)
        for (int x = static_cast<int>(r.x * s); x < static_cast<int>(r.MaxX() * s); ++x)
            for (int c = 0; c < 4; ++c)
                out.push_back(all[static_cast<size_t>((y * w + x) * 4 + c)]);
    return out;
}

} // namespace lwtest
