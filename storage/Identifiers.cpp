#include "storage/Identifiers.h"

#include <algorithm>
#include <random>

namespace lw {

namespace {

std::string Hex(uint64_t v, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        s[static_cast<size_t>(i)] = kDigits[v & 0xF];
    return s;
}

uint64_t Random64(std::random_device& source)
{
    // Four 16-bit draws, the first in the top bits.
    uint64_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 16) | (source() & 0xFFFFu);
    return v;
}

} // namespace

std::string Hex4(uint8_t v) { return Hex(v, 1); }
std::string Hex8(uint8_t v) { return Hex(v, 2); }
std::string Hex32(uint32_t v) { return Hex(v, 8); }
std::string Hex64(uint64_t v) { return Hex(v, 16); }

std::string RandomID_Hex128()
{
    // The kernel's generator (getrandom behind random_device on Linux): IDs
    // made in two processes at the same moment still differ.
    static thread_local std::random_device source;
    const uint64_t high = Random64(source);
    return Hex64(high) + Hex64(Random64(source));
}

bool IsLibraryID(std::string_view id)
{
    return id.size() == 32
        && std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

uint32_t DataHash32(std::span<const uint8_t> data)
{
    uint32_t h = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        const uint32_t b = data[i];
        h = h + b + static_cast<uint32_t>(i & 511) * b;
        h = (h << 8) | (h >> 24);
    }
    return h <= 1 ? 1 : h;
}

uint32_t StringHash32(std::string_view text)
{
    return DataHash32({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::string S8(uint64_t address)
{
    std::string id(8, ' ');
    for (size_t i = 0; i < 8; ++i) {
        const auto byte = static_cast<unsigned>((address >> (8 * i)) & 0xFF);
        if (byte >= 33 && byte <= 127)
            id[i] = static_cast<char>(byte);
    }
    return id;
}

} // namespace lw
