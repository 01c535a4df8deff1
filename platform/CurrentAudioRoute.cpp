/*
 * Finds the device port that each of our two ports is connected to, gives each a type, and formats
 * the result for the unit.
 */
#include "platform/CurrentAudioRoute.h"

#include "platform/AudioRouteTypes.h"

namespace lw {

std::string CAudioRouteNow::Message() const
{
    // A side without a connection is passed as null.
    return UnitMessages::AudioRoute(input ? &*input : nullptr, output ? &*output : nullptr);
}

CAudioRouteNow CurrentAudioRoute(const CJackRoutes& routes, const std::string& ourInput, const std::string& ourOutput)
{
    const std::vector<CAudioPortInfo> devices = routes.PhysicalPorts();
    auto side = [&](const std::string& ours) -> std::optional<CRoutePort> {
        // An empty port name of ours is handled like one with no connections: that side has no
        // port.
        const std::vector<std::string> connected = ours.empty() ? std::vector<std::string>{} : routes.Connections(ours);
        if (connected.empty())
            return std::nullopt;
        for (const CAudioPortInfo& p : devices)
            if (p.name == connected.front())
                return CRoutePort{p.name, AudioPortType(p.name, p.aliases, p.capture)};
        // A first connection that is not a physical port belongs to another program and is typed
        // Virtual.
        return CRoutePort{connected.front(), PortType::Virtual};
    };
    return {side(ourInput), side(ourOutput)};
}

} // namespace lw
