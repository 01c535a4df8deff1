#pragma once
// What the command line changes before a render starts: a library preset
// chosen by name, settings and host parameters set by name or address, and
// the keys an instrument holds down.
//
// [main thread] The renderer's thread, before the render begins.

#include <string>
#include <vector>

namespace lw {
class CUnitController;
namespace au {
class AUAudioUnit;
class AUOfflineHost;
} // namespace au
} // namespace lw

namespace lw::render {

// Selects the library preset of that name as the unit's list does; letter
// case aside when no name matches exactly. False, with a one-line reason
// naming the nearest preset, when none is called so.
bool SelectLibraryPreset(CUnitController& controller, const std::string& name, std::string& error);

// A settings field (Delay_Mix=0.5) is ours to set on the controller, as no
// host could; a host parameter (DeMi=0.5) goes through the parameter tree, as
// a host sets it. A value outside what either takes is refused with the range.
bool ApplySetting(CUnitController& controller, au::AUAudioUnit& unit, const std::string& name, const std::string& value,
    std::string& error);

// The instrument sounds only while a key is down: the keys go down at the
// start of the render, as a player's would, and stay down to its end.
void HoldKeys(au::AUOfflineHost& host, const std::vector<int>& keys);

} // namespace lw::render
