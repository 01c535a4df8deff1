#pragma once
// The three units Larkwell offers: instrument "aumu", effect "aufx" and music
// effect "aumf", subtype "lrkw", manufacturer "Tarv". A host program (our app,
// the renderer, a plug-in binding, a test) registers them once and then
// instantiates them through the registry like any other component.

#include "sys/au/AUComponentRegistry.h"

#include <string_view>

namespace lw {

// The description of one kind ("aumu", "aufx" or "aumf").
au::AudioComponentDescription LarkwellDescription(std::string_view kind);

// [any non-audio thread] Adds the three components to the shared registry;
// calling it again changes nothing.
void RegisterLarkwellComponents();

} // namespace lw
