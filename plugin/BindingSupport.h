#pragma once
// What every plug-in format binding needs beyond the audio-unit interface
// and would otherwise write twice: the unit's full state as text (an XML
// property list) and back with the checks a host's blob needs, and reading
// a parameter's value back from its display text.

#include "sys/au/AUAudioUnit.h"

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

// [any non-audio thread] The value whose display text is text: one of the
// value strings, a value in range whose text reads exactly so, or a plain
// number within the range. Nothing when the text means no value.
std::optional<float> ParameterValueFromText(const au::AUParameter& parameter, std::string_view text);

} // namespace lw
