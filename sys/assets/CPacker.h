#pragma once
// The packed form of our data sets and data files: a 12-byte header (an
// 8-character magic, then a big-endian 32-bit seed) followed by the body,
// scrambled in one of three ways so the shipped content is not plain to read.
// Unpacking is cheap and done once per data set at start-up; packing is what
// the data-set generator runs at build time.

#include "sys/foundation/CPlist.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

class CPacker {
public:
    // P stores the body as is, X XORs every byte with one constant, G runs
    // a rotating generator seeded from the header.
    enum class Mode { P, X, G };

    static constexpr size_t kHeaderSize = 12;

    // The first 8 bytes as text; nothing when the data is shorter than
    // minimumLength (or than 8 bytes) or the bytes are not UTF-8.
    static std::optional<std::string> Header(std::span<const uint8_t> data, size_t minimumLength);

    static bool IsPacked(std::string_view header);
    // Data shorter than a whole header is never packed.
    static bool IsPacked(std::span<const uint8_t> data);

    // The descrambled body, or a copy of the data itself when it is not
    // packed. A header with no body gives no bytes.
    static std::vector<uint8_t> Unpack(std::span<const uint8_t> data);

    // The inverse of Unpack: header (magic of the mode, seed) and body.
    static std::vector<uint8_t> Pack(std::span<const uint8_t> plain, Mode mode, uint32_t seed);

    // A packed dictionary (data that begins with its own magic), or else a
    // dictionary archive (a preset file's form) read with the allowed class
    // list; nothing for anything else. The data must already be unpacked.
    static std::optional<CPlist> DictionaryFromData(std::span<const uint8_t> data);
};

} // namespace lw
