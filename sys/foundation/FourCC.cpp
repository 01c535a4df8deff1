/*
 * Turns four-character codes into text and parses text back into codes.
 */
#include "sys/foundation/FourCC.h"

namespace lw {

std::string FourCCString(int32_t code)
{
    std::string s;
    const auto v = static_cast<uint32_t>(code);
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((v >> shift) & 0xFF);
        // Only leading zero bytes are dropped; a zero byte after a letter is kept.
        if (c != 0 || !s.empty())
            s.push_back(c);
    }
    return s;
}

std::string FourCCText(int32_t code)
{
    std::string s = FourCCString(code);
    for (char& c : s)
        if (static_cast<uint8_t>(c) < 33 || static_cast<uint8_t>(c) > 127)
            c = ' ';
    return s;
}

std::optional<int32_t> ParseFourCC(std::string_view s)
{
    // FourCC would silently cut five or more characters down to four, so such strings are refused
    // here.
    if (s.empty() || s.size() > 4)
        return std::nullopt;
    for (char c : s)
        if (c < 0x20 || c > 0x7E)
            return std::nullopt;
    return FourCC(s);
}

} // namespace lw
