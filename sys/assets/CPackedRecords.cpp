#include "sys/assets/CPackedRecords.h"

#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/Utf8.h"

#include <array>
#include <cstring>
#include <vector>

namespace lw {

namespace {

int32_t Int32From(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24));
}

} // namespace

CPackedRecords::CPackedRecords(CUnpackStream& in) : m_in(in)
{
    std::array<uint8_t, 8> magic{};
    m_valid = m_in.Read(magic) && std::memcmp(magic.data(), CPackedDictionary::kMagic, magic.size()) == 0;
    m_valueEnd = m_in.Position();
}

bool CPackedRecords::Next(Record& record)
{
    if (!m_valid)
        return false;
    for (;;) {
        if (m_in.Position() < m_valueEnd && !m_in.Skip(m_valueEnd - m_in.Position()))
            return false;
        std::array<uint8_t, 8> word{};
        if (!m_in.Read(std::span(word).first(4)))
            return false;
        const int32_t keyLength = Int32From(word.data());
        if (keyLength < 0 || m_in.Remaining() < static_cast<size_t>(keyLength))
            return false;
        record.key.resize(static_cast<size_t>(keyLength));
        m_in.Read(std::span(reinterpret_cast<uint8_t*>(record.key.data()), record.key.size()));
        if (!m_in.Read(word))
            return false;
        const int32_t valueLength = Int32From(word.data() + 4);
        if (valueLength < 0 || m_in.Remaining() < static_cast<size_t>(valueLength))
            return false;
        record.type = Int32From(word.data());
        record.length = static_cast<size_t>(valueLength);
        m_valueEnd = m_in.Position() + record.length;
        if (IsValidUtf8(std::span(reinterpret_cast<const uint8_t*>(record.key.data()), record.key.size())))
            return true;
    }
}

bool CPackedRecords::MakesEntry(const Record& record)
{
    switch (record.type) {
    case kData:
        return true;
    case kNumber:
        return record.length == 8;
    case kString:
    case kDictionary: {
        std::vector<uint8_t> value(record.length);
        if (!m_in.Read(value))
            return false;
        if (record.type == kString)
            return IsValidUtf8(value);
        return value.size() >= 8 && std::memcmp(value.data(), CPackedDictionary::kMagic, 8) == 0;
    }
    default:
        return false;
    }
}

} // namespace lw
