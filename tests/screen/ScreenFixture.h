#pragma once
// A real unit with its real screen built from the drawing, and a host clock
// the test moves by hand: the lens' texts and the display tick read it, so
// no test waits on the wall clock.

#include "support/AUTestHost.h"

#include "screen/CScreen.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace lwtest
