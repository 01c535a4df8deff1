#pragma once
// A real unit with its real screen built from the "Screen" data set, played
// with synthetic touches through the views' own touch handlers and with keys
// through the focus chain, as a window delivers them. Touch times are the
// rig's own (a long press is a later time stamp, never a wait), and the host's
// parameter observer is recorded.

#include "support/AUTestHost.h"
#include "support/ProcessHome.h"

#include "plugin/CGlobals.h"
#include "screen/CScreen.h"
#include "sys/ui/UITouchDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lwtest {

// The screen, with the menus it is asked to show kept for the test to choose
// from, and the notices the unit gives.
struct MenuKeepingScreen : lw::CScreen {
    using lw::CScreen::CScreen;
    std::vector<lw::CMenu> menus;
    std::vector<std::string> notices; // "FIRST / SECOND"
    void DisplayText(const std::string& first, const std::string& second, int level, double seconds) override
    {
        notices.push_back(first + " / " + second);
        lw::CScreen::DisplayText(first, second, level, seconds);
    }
    void ShowMenu(const lw::CMenu& menu) override
    {
        menus.push_back(menu);
        lw::CScreen::ShowMenu(menu);
    }
    // Takes the choice titled so of the last menu, through the menu on the
    // screen while it is open (which closes it); false when there is none.
    bool Choose(const std::string& title)
    {
        if (menus.empty())
            return false;
        const std::vector<lw::CMenuAction>& actions = menus.back().actions;
        for (size_t i = 0; i < actions.size(); ++i)
            if (actions[i].title == title && actions[i].action) {
                if (Menus && Menus->IsOpen())
                    Menus->Choose(static_cast<int>(i));
                else
                    actions[i].action();
                return true;
            }
        return false;
    }
};

// One automation event the host heard.
struct HostEvent {
    std::string address;
    lw::au::AUParameterAutomationEventType type;
    float value;
};

struct ScreenRig {
    // The rig saves presets and records tapes: into a home of its own.
    ProcessHome home;
    AUTestHost host;
    std::unique_ptr<MenuKeepingScreen> screen;
    std::unique_ptr<lw::ui::UITouchDispatcher> touches;
    std::mutex eventsLock;
    std::vector<HostEvent> events;
    lw::au::AUParameterObserverToken token = nullptr;
    double t = 100;

    // kind: "aufx", "aumf", "aumu"; layout "Large" or "Compact"; ownApp:
    // hosted by our app on a route that cannot feed back.
    explicit ScreenRig(const char* kind = "aufx", const char* layout = "Large", bool ownApp = false) : host(kind)
    {
        if (!host.controller)
            return;
        if (ownApp) {
            host.unit->setContextName(*lw::CGlobals::Info("AU_APP").AsString());
            lw::CMainQueue::Get().Pump();
            host.controller->setAudioRouteInName("Mic", "MicrophoneWired", "Phones", "Headphones");
        }
        host.Start(44100.0, 1, 2, 512);
        screen = std::make_unique<MenuKeepingScreen>(*host.controller, layout, 1);
        screen->Attach();
        if (!screen->InitScreen())
            return;
        touches = std::make_unique<lw::ui::UITouchDispatcher>(screen->View());
        ShowPanels();
        token = host.unit->parameterTree()->tokenByAddingParameterObserver(
            [this](const lw::au::AUParameterAutomationEvent& e) {
                std::lock_guard<std::mutex> lock(eventsLock);
                events.push_back({lw::FourCCString(static_cast<int32_t>(e.address)), e.eventType, e.value});
            });
    }
    ~ScreenRig()
    {
        if (token)
            host.unit->parameterTree()->removeParameterObserverWithToken(token);
        touches.reset();
        screen.reset();
    }
    bool Ready() const { return touches != nullptr; }
    lw::CUnitController& c() { return *host.controller; }
    lw::CLW_Gfx& gfx() { return screen->Gfx; }

    // The centre of a view in the screen's coordinates, or a point of it
    // given in fractions of its bounds.
    lw::ui::CGPoint At(const lw::CView* v, double fx = 0.5, double fy = 0.5)
    {
        const lw::ui::CGRect b = v->Bounds();
        return v->ConvertPointToView({b.x + fx * b.width, b.y + fy * b.height}, nullptr);
    }
    lw::ui::UIView* Down(lw::ui::CGPoint p, int64_t finger = 1)
    {
        t += 0.05;
        return touches->Touch(finger, lw::ui::UITouchPhase::Began, p, t).get();
    }
    void Move(lw::ui::CGPoint p, int64_t finger = 1)
    {
        t += 0.02;
        touches->Touch(finger, lw::ui::UITouchPhase::Moved, p, t);
    }
    void Up(lw::ui::CGPoint p, int64_t finger = 1, double held = 0.05)
    {
        t += held;
        touches->Touch(finger, lw::ui::UITouchPhase::Ended, p, t);
    }
    // A tap on a view; the view the touch landed on.
    lw::ui::UIView* Tap(const lw::ViewRef& v, double held = 0.05)
    {
        if (!v)
            return nullptr;
        const lw::ui::CGPoint p = At(v.get());
        lw::ui::UIView* hit = Down(p);
        Up(p, 1, held);
        if (hit != v.get()) {
            const auto* c = dynamic_cast<const lw::CView*>(hit);
            ADD_FAILURE() << "the tap on " << v->description() << " at " << p.x << ", " << p.y << " landed on "
                          << (c ? c->description() : hit ? hit->ClassName() : std::string("nothing"));
        }
        return hit;
    }
    // A key of the computer keyboard by its usage code.
    void Key(int usage, lw::ui::UIPressPhase phase) { touches->Press({usage, phase}); }
    void Press(int usage)
    {
        Key(usage, lw::ui::UIPressPhase::Began);
        Key(usage, lw::ui::UIPressPhase::Ended);
    }
    // What the display tick does for the panels once it runs: shows them.
    void ShowPanels()
    {
        static const char* const tops[][2] = {{"equa", "Equalizer"}, {"desi", "Designer"}, {"arp", "Arp"},
            {"pres", "Presets"}, {"samp", "Sampler"}, {"tape", "Tapes"}, {"audi", "Audio Midi"}};
        for (const auto& [code, name] : tops)
            if (c().Settings.Panel_Top == lw::FourCC(code))
                screen->ShowTopPanel(name);
        static const char* const bottoms[][2] = {
            {"keys", "Keyboard"}, {"regi", "Registers"}, {"scal", "Scale"}, {"info", "Info"}};
        for (const auto& [code, name] : bottoms)
            if (c().Settings.Panel_Bottom == lw::FourCC(code))
                screen->ShowBottomPanel(name);
    }
    std::vector<HostEvent> Events()
    {
        std::lock_guard<std::mutex> lock(eventsLock);
        return events;
    }
    void ClearEvents()
    {
        std::lock_guard<std::mutex> lock(eventsLock);
        events.clear();
    }
    // A few host blocks of silence, so the engine takes up the settings.
    void Render(size_t frames = 2048) { host.Render(std::vector<float>(frames, 0.f), {256}); }
};

} // namespace lwtest
