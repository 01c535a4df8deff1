#pragma once
// Reading a value a person typed for a host parameter: the inverse of the
// value texts. Every display text reads back as a value that shows the same
// text; a number with or without its unit, with spaces, a sign or a decimal
// comma, reads in the parameter's display unit ("2 s" and "2.0 sec" on a
// time, "+12" on Pitch Shift in semitones, "3" on a band in dB); an indexed
// parameter reads its value names in any case, or its index.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lw {

// [any thread] The parameter value (in the host's range, clamped to it) the
// text means, or nothing when the text is no value of that parameter (an
// unknown address, a word it does not know, a unit of another kind, no
// number). Allocates nothing.
std::optional<float> ParameterValueFromText(uint64_t address, std::string_view text);

} // namespace lw
