#include "sys/archive/CBinaryPlistReader.h"

#include "sys/archive/PlistText.h"

#include <bit>
#include <cstring>

namespace lw {

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr uint64_t kTrailerBytes = 32;

} // namespace

uint64_t CBinaryPlistReader::Unsigned(uint64_t at, unsigned size) const
{
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i)
        v = (v << 8) | m_data[at + i];
    return v;
}

bool CBinaryPlistReader::Open(std::span<const uint8_t> data, std::string& error)
{
    m_data = data;
    if (data.size() < kMagic.size() || std::memcmp(data.data(), kMagic.data(), kMagic.size()) != 0) {
        error = "not a binary property list";
        return false;
    }
    // The header, at least one object and the trailer.
    if (data.size() < kMagic.size() + 1 + kTrailerBytes) {
        error = "the binary property list is truncated";
        return false;
    }
    const uint64_t trailer = data.size() - kTrailerBytes;
    m_offsetSize = data[trailer + 6];
    m_refSize = data[trailer + 7];
    m_count = Unsigned(trailer + 8, 8);
    m_top = Unsigned(trailer + 16, 8);
    m_table = Unsigned(trailer + 24, 8);
    // A cut or damaged file leaves no trailer that agrees with its own
    // length, so all of these are one complaint.
    const bool sizesValid = m_offsetSize >= 1 && m_offsetSize <= 8 && m_refSize >= 1 && m_refSize <= 8;
    const bool tableInside = m_table > kMagic.size() && m_table <= trailer;
    if (!sizesValid || !tableInside || m_count == 0 || m_count > (trailer - m_table) / m_offsetSize || m_top >= m_count) {
        error = "the binary property list is truncated or damaged (its trailer does not fit the file)";
        return false;
    }
    return true;
}

bool CBinaryPlistReader::Read(uint64_t index, Object& object, std::string& error) const
{
    if (index >= m_count) {
        error = "a reference points past the object table";
        return false;
    }
    const uint64_t offset = Unsigned(m_table + index * m_offsetSize, m_offsetSize);
    if (offset < kMagic.size() || offset >= m_table) {
        error = "an object lies outside the object area";
        return false;
    }
    const uint8_t marker = m_data[offset];
    const unsigned low = marker & 0x0F;
    uint64_t at = offset + 1;
    auto available = [&] { return m_table - at; };
    auto runsPast = [&] {
        error = "an object runs past the end of the object area";
        return false;
    };
    // Lengths of 15 and more follow the marker as an integer object.
    auto length = [&](uint64_t& n) {
        n = low;
        if (low != 0x0F)
            return true;
        if (available() < 1)
            return runsPast();
        const uint8_t m = m_data[at];
        const unsigned size = 1u << (m & 0x0F);
        if ((m & 0xF0) != 0x10 || size > 8) {
            error = "an object's length is not an integer";
            return false;
        }
        if (available() < 1 + size)
            return runsPast();
        n = Unsigned(at + 1, size);
        at += 1 + size;
        return true;
    };

    object = Object{};
    switch (marker >> 4) {
    case 0x0:
        if (low == 0x0)
            object.type = Type::Null;
        else if (low == 0x8 || low == 0x9)
            object = Object{.type = Type::Bool, .boolean = low == 0x9};
        else
            break;
        return true;
    case 0x1: {
        if (low > 4)
            break;
        const unsigned size = 1u << low;
        if (available() < size)
            return runsPast();
        // A 16-byte integer holds values past 2^63; its low half is kept,
        // as two's complement like every other integer here.
        object.type = Type::Int;
        object.bits = size == 16 ? Unsigned(at + 8, 8) : Unsigned(at, size);
        return true;
    }
    case 0x2:
    case 0x3: {
        if (low != 2 && low != 3)
            break;
        if ((marker >> 4) == 0x3 && low != 3)
            break;
        const unsigned size = 1u << low;
        if (available() < size)
            return runsPast();
        object.type = (marker >> 4) == 0x2 ? Type::Real : Type::Date;
        object.real = size == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(Unsigned(at, 4))))
                                : std::bit_cast<double>(Unsigned(at, 8));
        return true;
    }
    case 0x4:
    case 0x5:
    case 0x6: {
        uint64_t n = 0;
        if (!length(n))
            return false;
        const uint64_t unit = (marker >> 4) == 0x6 ? 2 : 1;
        if (n > available() / unit)
            return runsPast();
        object.type = (marker >> 4) == 0x4 ? Type::Data : (marker >> 4) == 0x5 ? Type::Ascii : Type::Utf16;
        object.count = n;
        object.at = at;
        return true;
    }
    case 0x8: {
        const unsigned size = low + 1;
        if (size > 8)
            break;
        if (available() < size)
            return runsPast();
        object.type = Type::Uid;
        object.bits = Unsigned(at, size);
        return true;
    }
    case 0xA:
    case 0xC:
    case 0xD: {
        uint64_t n = 0;
        if (!length(n))
            return false;
        const uint64_t perEntry = m_refSize * ((marker >> 4) == 0xD ? 2u : 1u);
        if (n > available() / perEntry) {
            error = "a container claims more entries than the file holds";
            return false;
        }
        object.type = (marker >> 4) == 0xA ? Type::Array : (marker >> 4) == 0xC ? Type::Set : Type::Dictionary;
        object.count = n;
        object.at = at;
        return true;
    }
    default: break;
    }
    error = "an object has an unknown type marker";
    return false;
}

uint64_t CBinaryPlistReader::Reference(const Object& container, uint64_t i) const
{
    return Unsigned(container.at + i * m_refSize, m_refSize);
}

std::string CBinaryPlistReader::Text(const Object& string) const
{
    std::string out;
    if (string.type == Type::Ascii) {
        out.assign(reinterpret_cast<const char*>(m_data.data() + string.at), string.count);
        return out;
    }
    if (string.type != Type::Utf16)
        return out;
    out.reserve(string.count);
    for (uint64_t i = 0; i < string.count; ++i) {
        uint32_t c = static_cast<uint32_t>(Unsigned(string.at + 2 * i, 2));
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < string.count) {
            const auto next = static_cast<uint32_t>(Unsigned(string.at + 2 * (i + 1), 2));
            if (next >= 0xDC00 && next <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

std::span<const uint8_t> CBinaryPlistReader::Bytes(const Object& data) const
{
    if (data.type != Type::Data)
        return {};
    return m_data.subspan(data.at, data.count);
}

bool CBinaryPlistReader::Is(const Object& string, std::string_view text) const
{
    return string.type == Type::Ascii && string.count == text.size()
        && std::memcmp(m_data.data() + string.at, text.data(), text.size()) == 0;
}

} // namespace lw
