#pragma once
// The packed dictionary, our compact binary form of a dictionary inside data
// sets: the magic "PemuDct1", then records until the end of the data, each
// a key, a type and a value, all lengths 32-bit signed little-endian.
//
// Types: 1 number (an 8-byte little-endian double), 2 UTF-8 text, 3 raw
// bytes, 4 a nested packed dictionary with its own magic.

#include "sys/foundation/CPlist.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lw {

class CPackedDictionary {
public:
    static constexpr char kMagic[9] = "PemuDct1";
    // Nesting deeper than this is not read (each level would cost a stack
    // frame, and our own data nests two levels at most).
    static constexpr int kMaxDepth = 64;

    // Nothing unless the data begins with the magic. Reading stops quietly at
    // a record that is cut off or has a negative length, keeping the complete
    // records before it; a record of an unknown type, or whose key or value
    // does not decode (text or key not UTF-8, a number not of 8 bytes, a
    // nested dictionary without its magic), adds no entry. A later record
    // replaces an earlier one with the same key.
    static std::optional<CPlist> Decode(std::span<const uint8_t> data);

    // The packed form of a dictionary of numbers (booleans included),
    // strings, data and dictionaries; nothing when the value is not a
    // dictionary or holds an array or a date anywhere, which have no record
    // type, or something larger than the 32-bit lengths allow.
    static std::optional<std::vector<uint8_t>> Encode(const CPlist& dictionary);
};

} // namespace lw
