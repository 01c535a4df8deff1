#pragma once
// Value trees as binary property lists, the form the shared defaults keep on
// disk (the platform's own defaults files use it too).
//
// Reading gives numbers the way a file holds them: integers as Int64 (the
// two's complement of negative ones), reals as Double. Dates keep
// microseconds. Strings and keys end at an embedded NUL character, and bytes
// that are not well-formed UTF-8 become U+FFFD both ways (see PlistText.h).
// Reading never trusts the bytes: it goes through CBinaryPlistReader without
// recursion, and refuses a tree nested deeper than kMaxBinaryPlistDepth, a
// container that holds itself, or one holding more than
// kMaxBinaryPlistValues values once shared objects are spelled out.
//
// [any non-audio thread] (both directions allocate).

#include "sys/archive/PlistLimits.h"
#include "sys/foundation/CPlist.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lw {

// The reader's caps are the shared limits (see PlistLimits.h).
inline constexpr int kMaxBinaryPlistDepth = kPlistLimits.depth;
inline constexpr uint64_t kMaxBinaryPlistValues = kPlistLimits.values;

// The tree a binary property list holds; nothing, with a one-line reason in
// error, when the bytes are not one or are refused.
std::optional<CPlist> PlistFromBinary(std::span<const uint8_t> bytes, std::string& error);

// The binary property list of a tree; false with a reason when it cannot be
// written (nested too deep, or a date beyond the years 1933 to 2069).
bool PlistToBinary(const CPlist& value, std::vector<uint8_t>& bytes, std::string& error);

} // namespace lw
