#pragma once
// A unit hosted as our own app hosts it, on a route that cannot feed back
// (so the live voice plays, and the tape and the sampler record it as it
// is), with a screen that records what the controller asks of it.

#include "plugin/CGlobals.h"
#include "support/AUTestHost.h"
#include "support/RecordingScreen.h"

namespace lwtest {

struct AppUnit : AUTestHost {
    RecordingScreen screen;
    explicit AppUnit(uint32_t maxFrames = 512)
    {
        controller->SetScreen(&screen);
        const lw::CPlist marker = lw::CGlobals::Info("AU_APP");
        unit->setContextName(*marker.AsString());
        lw::CMainQueue::Get().Pump();
        controller->setAudioRouteInName("Mic", "MicrophoneWired", "Phones", "Headphones");
        Start(44100.0, 1, 2, maxFrames);
    }
    ~AppUnit() { controller->SetScreen(nullptr); }
    AppUnit(const AppUnit&) = delete;
    AppUnit& operator=(const AppUnit&) = delete;
    lw::CUnitController& c() { return *controller; }
};

} // namespace lwtest
