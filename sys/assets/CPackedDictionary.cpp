#include "sys/assets/CPackedDictionary.h"

#include "sys/assets/Utf8.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>

namespace lw {

namespace {

constexpr size_t kMagicSize = 8;

enum : int32_t { kNumber = 1, kString = 2, kData = 3, kDictionary = 4 };

int32_t ReadInt32(const uint8_t* p)
{
    const uint32_t u = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    return static_cast<int32_t>(u);
}

void WriteInt32(std::vector<uint8_t>& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(u >> (8 * k)));
}

bool HasMagic(std::span<const uint8_t> data)
{
    return data.size() >= kMagicSize && std::memcmp(data.data(), CPackedDictionary::kMagic, kMagicSize) == 0;
}

std::optional<CPlist> DecodeLevel(std::span<const uint8_t> data, int depth)
{
    if (!HasMagic(data) || depth > CPackedDictionary::kMaxDepth)
        return std::nullopt;
    CPlist result;
    size_t pos = kMagicSize;
    const size_t n = data.size();
    while (n - pos >= 4) {
        const int32_t keyLength = ReadInt32(&data[pos]);
        pos += 4;
        if (keyLength < 0 || n - pos < static_cast<size_t>(keyLength))
            break;
        const auto key = data.subspan(pos, static_cast<size_t>(keyLength));
        pos += static_cast<size_t>(keyLength);
        if (n - pos < 8)
            break;
        const int32_t type = ReadInt32(&data[pos]);
        const int32_t valueLength = ReadInt32(&data[pos + 4]);
        pos += 8;
        if (valueLength < 0 || n - pos < static_cast<size_t>(valueLength))
            break;
        const auto value = data.subspan(pos, static_cast<size_t>(valueLength));
        pos += static_cast<size_t>(valueLength);

        if (!IsValidUtf8(key))
            continue;
        std::optional<CPlist> entry;
        switch (type) {
        case kNumber:
            if (value.size() == 8) {
                uint64_t bits = 0;
                for (int k = 7; k >= 0; --k)
                    bits = (bits << 8) | value[static_cast<size_t>(k)];
                entry = CPlist(std::bit_cast<double>(bits));
            }
            break;
        case kString:
            if (IsValidUtf8(value))
                entry = CPlist(std::string(reinterpret_cast<const char*>(value.data()), value.size()));
            break;
        case kData:
            entry = CPlist(CPlist::Bytes(value.begin(), value.end()));
            break;
        case kDictionary:
            entry = DecodeLevel(value, depth + 1);
            break;
        default:
            break;
        }
        if (entry)
            result.Set(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), std::move(*entry));
    }
    return result;
}

bool FitsLength(size_t size)
{
    return size <= static_cast<size_t>(std::numeric_limits<int32_t>::max());
}

bool EncodeLevel(const CPlist& dictionary, std::vector<uint8_t>& out, int depth)
{
    const CPlist::Dictionary* entries = dictionary.AsDictionary();
    if (!entries || depth > CPackedDictionary::kMaxDepth)
        return false;
    out.insert(out.end(), CPackedDictionary::kMagic, CPackedDictionary::kMagic + kMagicSize);
    for (const auto& [key, value] : *entries) {
        if (!FitsLength(key.size()))
            return false;
        WriteInt32(out, static_cast<int32_t>(key.size()));
        out.insert(out.end(), key.begin(), key.end());
        if (value.IsNumber()) {
            WriteInt32(out, kNumber);
            WriteInt32(out, 8);
            const auto bits = std::bit_cast<uint64_t>(value.DoubleValue());
            for (int k = 0; k < 8; ++k)
                out.push_back(static_cast<uint8_t>(bits >> (8 * k)));
        } else if (const std::string* s = value.AsString()) {
            if (!FitsLength(s->size()))
                return false;
            WriteInt32(out, kString);
            WriteInt32(out, static_cast<int32_t>(s->size()));
            out.insert(out.end(), s->begin(), s->end());
        } else if (const CPlist::Bytes* b = value.AsData()) {
            if (!FitsLength(b->size()))
                return false;
            WriteInt32(out, kData);
            WriteInt32(out, static_cast<int32_t>(b->size()));
            out.insert(out.end(), b->begin(), b->end());
        } else if (value.IsDictionary()) {
            WriteInt32(out, kDictionary);
            const size_t lengthAt = out.size();
            WriteInt32(out, 0);
            const size_t start = out.size();
            if (!EncodeLevel(value, out, depth + 1))
                return false;
            const size_t length = out.size() - start;
            if (!FitsLength(length))
                return false;
            for (int k = 0; k < 4; ++k)
                out[lengthAt + static_cast<size_t>(k)] = static_cast<uint8_t>(length >> (8 * k));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<CPlist> CPackedDictionary::Decode(std::span<const uint8_t> data)
{
    return DecodeLevel(data, 0);
}

std::optional<std::vector<uint8_t>> CPackedDictionary::Encode(const CPlist& dictionary)
{
    std::vector<uint8_t> out;
    if (!EncodeLevel(dictionary, out, 0))
        return std::nullopt;
    return out;
}

} // namespace lw
