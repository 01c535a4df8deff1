#pragma once
// Four-character codes: states, modes, kinds and parameter addresses are 32-bit
// integers made of ASCII letters, first letter in the most significant byte.
// Shorter codes have zero high bytes, so FourCC("rec") == 0x00726563.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lw {

constexpr int32_t FourCC(std::string_view s)
{
    uint32_t v = 0;
    for (char c : s.substr(0, 4))
        v = (v << 8) | static_cast<uint8_t>(c);
    return static_cast<int32_t>(v);
}

// The letters of a code, without its zero high bytes ("" for 0).
std::string FourCCString(int32_t code);

// A code as readable text, for messages and logs: FourCCString with each
// byte outside 33 ... 127 written as a blank.
std::string FourCCText(int32_t code);

// Parses a code of one to four printable ASCII characters; nothing otherwise.
std::optional<int32_t> ParseFourCC(std::string_view s);

} // namespace lw
