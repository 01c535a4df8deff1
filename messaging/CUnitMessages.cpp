/*
 * Builds the texts our app sends to a hosted unit and writes them into the unit's context name,
 * behind the own-app marker.
 */
#include "messaging/CUnitMessages.h"

#include <algorithm>

namespace lw {

namespace {

std::string Side(const CRoutePort* port)
{
    if (!port)
        return "None|None";
    auto clean = [](std::string text) {
        std::replace(text.begin(), text.end(), '|', '/');
        return text;
    };
    // For example, the name "A|B" with the type "Speaker" gives "A/B|Speaker", so the route keeps
    // exactly five bar-separated fields.
    return clean(port->name) + "|" + clean(port->type);
}

} // namespace

std::string UnitMessages::AudioRoute(const CRoutePort* input, const CRoutePort* output)
{
    return "Audio Route|" + Side(input) + "|" + Side(output);
}

std::string UnitMessages::MicAccess(bool granted)
{
    return granted ? "MicAccess:1" : "MicAccess:0";
}

std::string UnitMessages::OpenSharedTempFile(std::string_view fileName)
{
    return "OpenSharedTempFile:" + std::string(fileName);
}

CContextNameSender::CContextNameSender(std::shared_ptr<au::AUAudioUnit> unit, std::string marker)
    : m_unit(std::move(unit))
    , m_marker(std::move(marker))
{
}

std::string CContextNameSender::ContextName(std::string_view message, bool fast) const
{
    // For example, the marker "AU_APP" with fast set and "Mute:1" gives "AU_APPFast:Mute:1".
    return m_marker + (fast ? "Fast:" : "") + std::string(message);
}

void CContextNameSender::Send(std::string_view message, bool fast)
{
    if (m_unit)
        m_unit->setContextName(ContextName(message, fast));
}

} // namespace lw
