#pragma once
// The three units Larkwell offers: instrument "aumu", effect "aufx" and music
// effect "aumf", subtype "lrkw", manufacturer "Tarv". A host program (our app,
// the renderer, a plug-in binding, a test) registers them once and then
// instantiates them through the registry like any other component.

#include "sys/au/AUComponentRegistry.h"

#include <memory>
#include <string_view>

namespace lw {

// The description of one kind ("aumu", "aufx" or "aumf").
au::AudioComponentDescription LarkwellDescription(std::string_view kind);

// [any non-audio thread] Adds the three components to the shared registry;
// calling it again changes nothing.
void RegisterLarkwellComponents();

// [main thread] Registers the components, instantiates the kind through the
// registry and loads its view, as a host that shows no editor does. Null
// with a status in error when it cannot.
std::shared_ptr<au::AUAudioUnit> LoadLarkwellUnit(std::string_view kind, au::AUAudioUnitStatus* error = nullptr);

// [any non-audio thread] Waits until a Larkwell unit whose render resources
// are allocated has started sounding (its start-up runs on the main thread a
// moment after its view loads), at most timeout seconds. On the main thread it
// pumps the main queue meanwhile; elsewhere the main thread must be running.
// True once it sounds; true at once for a unit that is not Larkwell's.
bool WaitUntilSounding(au::AUAudioUnit& unit, double timeout = 5.0);

} // namespace lw
