#pragma once
// What every plug-in format binding needs beyond the audio-unit interface
// and would otherwise write twice: the unit's full state as text (an XML
// property list) and back with the checks a host's blob needs, and reading
// a parameter's value back from its display text.

#include "sys/au/AUAudioUnit.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lw {

// [main thread] The unit's full state as an XML property list.
std::optional<std::string> FullStateText(au::AUAudioUnit& unit);

// [main thread] Restores a state made by FullStateText. A blob that is empty,
// cut short, not a property list, holds a NUL, or was saved by another
// component is refused (false, with the reason) and changes nothing.
bool RestoreFullStateText(au::AUAudioUnit& unit, std::string_view text, std::string& error);

// The host's transport as a binding keeps it, in beats: the audio thread
// writes it as the host reports, the unit's musical context reads it.
struct HostTransport {
    bool known = false; // nothing is reported until the host has said something
    double tempo = 120.0;
    double beat = 0.0;     // position
    double barStart = 0.0; // position of the current bar's downbeat
    double beatsPerBar = 4.0;
    int64_t beatUnit = 4;
};

// [main thread] A musical-context block that answers from transport at the
// sample rate *rate; both must outlive the unit's render resources.
au::AUHostMusicalContextBlock MusicalContextOf(const HostTransport* transport, const double* rate);

// [audio thread] Renders a host block of any length through the unit: in
// render calls of at most maxFrames, each carrying the events (in time order,
// host sample times from position on) that fall inside it, with the mono
// input (null for silence) pulled from in and the stereo output written to
// left and right. A call the unit refuses leaves silence. Advances position.
// Neither allocates nor locks.
void RenderHostBlock(au::AUAudioUnit& unit, uint64_t& position, uint32_t frames, uint32_t maxFrames,
    au::AURenderEvent* events, size_t eventCount, const float* in, float* left, float* right);

} // namespace lw
