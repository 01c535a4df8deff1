#pragma once
// How much one property list of ours may hold: the file's bytes, the values
// it spells out and how deep its containers nest. The shared-defaults suites
// are written and read against the same figures, so that no write leaves a
// file that the next read refuses and reads as empty.
//
// [any non-audio thread].

#include "sys/archive/PlistXml.h"
#include "sys/foundation/CPlist.h"

#include <cstdint>
#include <string>

namespace lw {

struct PlistLimits {
    uint64_t bytes;  // of the file
    uint64_t values; // spelled out: every dictionary key and every element, the root included
    int depth;       // containers nested inside one another, the root included
};

// Ten times what the app stores in values (every preset, sample and tape
// entry and a full state come to some tens of thousands; about 1,790 presets
// reach the cap), low enough that a small file sharing one array down many
// paths cannot make the reader take more than a few hundred megabytes. 32 MB
// holds several thousand presets.
inline constexpr PlistLimits kPlistLimits{uint64_t{32} << 20, 1'000'000, kMaxPlistDepth};

// Whether a tree stays within limits' values and depth, counted as the
// binary reader counts them; false with a one-line reason ("holds 1000001
// values, more than the 1000000 ...") when it does not.
bool WithinPlistLimits(const CPlist& value, const PlistLimits& limits, std::string& error);

} // namespace lw
