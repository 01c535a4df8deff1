#pragma once
// Strict UTF-8 validation for text read from packed data: what the platform
// refuses to decode (overlong forms, surrogates, code points past U+10FFFF,
// cut-off sequences) we refuse too.

#include <cstdint>
#include <span>

namespace lw {

bool IsValidUtf8(std::span<const uint8_t> bytes);

} // namespace lw
