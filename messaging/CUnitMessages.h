#pragma once
// Our own app's messages to the unit it hosts. They travel in the unit's
// context name: the own-app marker, "Fast:" for a message the unit takes at
// once on the thread that set the name, then the message. A host that is not
// our app never writes the marker, so its track names stay track names.
//
// [main thread] CContextNameSender; the message texts are [any thread].

#include "sys/au/AUAudioUnit.h"

#include <memory>
#include <string>
#include <string_view>

namespace lw {

// One side of an audio route: the port's name and its type ("Speaker",
// "MicrophoneBuiltIn", ...). No port at all is written "None|None".
struct CRoutePort {
    std::string name;
    std::string type;
};

namespace UnitMessages {

inline constexpr const char* HostedByOwnApp = "Hosted By Own App";
inline constexpr const char* SelectSettings = "SelectSettings";
inline constexpr const char* MuteOn = "Mute:1";
inline constexpr const char* MuteOff = "Mute:0";

// "Audio Route|<in name>|<in type>|<out name>|<out type>". The unit splits
// at the bars, so a bar inside a name or type becomes a slash: a device
// called "A|B" must not shift the output into the input's place.
std::string AudioRoute(const CRoutePort* input, const CRoutePort* output);
// "MicAccess:1" when the microphone may be used, else "MicAccess:0".
std::string MicAccess(bool granted);
// A file the app copied into the shared temporary folder under that name.
std::string OpenSharedTempFile(std::string_view fileName);

} // namespace UnitMessages

class CContextNameSender {
public:
    // marker: the own-app marker of the built-in settings table ("AU_APP").
    CContextNameSender(std::shared_ptr<au::AUAudioUnit> unit, std::string marker);

    // Sets the unit's context name to marker [+ "Fast:"] + message. An empty
    // message still marks the unit as hosted by us and delivers nothing.
    void Send(std::string_view message, bool fast = false);
    std::string ContextName(std::string_view message, bool fast) const;

private:
    std::shared_ptr<au::AUAudioUnit> m_unit;
    std::string m_marker;
};

} // namespace lw
