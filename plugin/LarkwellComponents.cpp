/*
 * Describes, registers and loads the three Larkwell audio unit kinds through the shared component
 * registry, and lets a caller wait until a unit's controller reports it is sounding.
 * LoadLarkwellUnit registers before it instantiates, so no separate registration call is needed
 * first.
 */
#include "plugin/LarkwellComponents.h"

#include "plugin/CUnitController.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"

#include <chrono>
#include <thread>

namespace lw {

au::AudioComponentDescription LarkwellDescription(std::string_view kind)
{
    const std::string k(kind);
    // The kind becomes the type code; the subtype and manufacturer codes are the same for all
    // three kinds.
    return {static_cast<uint32_t>(FourCC(k.c_str())), static_cast<uint32_t>(FourCC("lrkw")),
        static_cast<uint32_t>(FourCC("Tarv"))};
}

void RegisterLarkwellComponents()
{
    for (const char* kind : {"aumu", "aufx", "aumf"})
        au::AUComponentRegistry::Shared().registerComponent(
            {LarkwellDescription(kind), "Tarv: Larkwell", [] { return std::make_unique<CUnitController>(); }});
}

std::shared_ptr<au::AUAudioUnit> LoadLarkwellUnit(std::string_view kind, au::AUAudioUnitStatus* error)
{
    RegisterLarkwellComponents();
    std::shared_ptr<au::AUAudioUnit> unit = au::AUComponentRegistry::Shared().instantiate(LarkwellDescription(kind), error);
    if (unit)
        unit->requestViewController([](au::AUViewController* v) {
            if (v)
                v->loadViewIfNeeded();
        });
    return unit;
}

bool WaitUntilSounding(au::AUAudioUnit& unit, double timeout)
{
    CUnitController* controller = nullptr;
    // The controller is read right after this call, so it is only found if the callback runs
    // before the call returns; a view that is not a CUnitController counts as none, and the wait
    // ends at once with true.
    unit.requestViewController([&controller](au::AUViewController* v) { controller = dynamic_cast<CUnitController*>(v); });
    if (!controller)
        return true;
    CMainQueue& queue = CMainQueue::Get();
    const double until = CHostClock::Seconds() + timeout;
    while (controller->State.Main != FourCC("on")) {
        if (CHostClock::Seconds() > until)
            return false;
        // Sleeping on the main thread would keep the start-up work queued there from running, so
        // the queue is pumped in short slices instead.
        if (queue.IsMainThread())
            queue.RunFor(0.002);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace lw
