#pragma once
// The route our program's ports are on, as our app tells the unit after the
// engine starts and on every change: the device port our input hears and the
// one our first output plays into, each with its type. A port of ours that
// is connected to several takes the first; one connected to another
// program's port rather than a device's gets the type "Virtual".
//
// [main thread]

#include "messaging/CUnitMessages.h"
#include "sys/audio/CJackRoutes.h"

#include <optional>
#include <string>

namespace lw {

struct CAudioRouteNow {
    std::optional<CRoutePort> input, output;
    // "Audio Route|..." for the unit.
    std::string Message() const;
};

CAudioRouteNow CurrentAudioRoute(const CJackRoutes& routes, const std::string& ourInput, const std::string& ourOutput);

} // namespace lw
