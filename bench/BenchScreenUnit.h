#pragma once
// The one effect unit the screen benchmarks draw, loaded once per process on
// the benchmark's thread (which becomes the main thread), with its libraries
// in a scratch folder rather than the user's.

#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "sys/au/AUAudioUnit.h"
#include "sys/foundation/CMainQueue.h"

#include <cstdlib>
#include <memory>

namespace lwbench {

inline lw::CUnitController& ScreenUnitController()
{
    static std::shared_ptr<lw::au::AUAudioUnit> unit = [] {
        setenv("XDG_CONFIG_HOME", "/tmp/larkwell-bench-screen/config", 0);
        setenv("XDG_DATA_HOME", "/tmp/larkwell-bench-screen/data", 0);
        lw::CMainQueue::Get().AttachToCurrentThread();
        return lw::LoadLarkwellUnit("aufx");
    }();
    lw::CUnitController* controller = nullptr;
    unit->requestViewController(
        [&](lw::au::AUViewController* c) { controller = dynamic_cast<lw::CUnitController*>(c); });
    return *controller;
}

} // namespace lwbench
