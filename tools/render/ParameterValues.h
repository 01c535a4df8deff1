#pragma once
// A host parameter's value as the command line gives it (--set DeMi=0.5):
// checked against what the parameter takes, as a named setting is, so a
// value no host could set is refused with the range instead of being kept
// within it without a word.
//
// [main thread] The renderer's thread.

#include <string>
#include <string_view>

namespace lw::render {

// True when name is exactly one of the four-character parameter addresses.
bool IsParameterAddress(std::string_view name);

// The value text for the parameter at address: a number within its range, a
// whole one for a parameter of named values (the voice, the switches, the
// gear, the scale). False, with a one-line reason naming what it takes.
bool ParameterValueFromText(std::string_view address, std::string_view text, float& value, std::string& error);

// What the parameter takes, in words: "a number from 0 to 1", or "a whole
// number from 0 to 4 (0 NATURAL, 1 BREATH, ...)".
std::string ParameterRangeText(std::string_view address);

} // namespace lw::render
