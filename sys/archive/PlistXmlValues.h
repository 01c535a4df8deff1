#pragma once
// The text of the XML property-list elements as values: XML's blanks,
// integers (decimal or 0x hexadecimal, up to 2^64 - 1 kept as their bits),
// reals, dates ("2001-01-01T00:00:00Z" as seconds since then) and base64
// data. Each gives nothing for text that is no such value.
//
// [any non-audio thread].

#include "sys/foundation/CPlist.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lw::plistxml {

bool IsSpace(char c);
std::string_view Trimmed(std::string_view s);
std::optional<int64_t> ParseInteger(std::string_view s);
std::optional<double> ParseReal(std::string_view s);
std::optional<double> ParseDate(std::string_view s);
std::optional<CPlist::Bytes> ParseBase64(std::string_view s);

} // namespace lw::plistxml
