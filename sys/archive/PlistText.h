#pragma once
// Text as a property-list string can hold it. libplist takes strings as C
// strings and, given malformed UTF-8, either stops with a message or writes
// UTF-16 its own reader refuses; files from outside may hold such bytes too.
// Every writer and reader of property lists here settles that one way: the
// text ends at its first NUL character and each byte that does not start a
// well-formed UTF-8 sequence becomes U+FFFD.
//
// [any non-audio thread] (it allocates).

#include <cstdint>
#include <string>
#include <string_view>

namespace lw {

std::string PlistText(std::string_view text);

// A code point (below U+110000, no surrogate) appended as UTF-8.
void AppendUtf8(std::string& out, uint32_t c);

} // namespace lw
