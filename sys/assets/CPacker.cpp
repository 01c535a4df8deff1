#include "sys/assets/CPacker.h"

#include "sys/archive/KeyedArchive.h"
#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/CUnpackStream.h"
#include "sys/assets/PackerScheme.h"
#include "sys/assets/Utf8.h"

#include <cstring>

namespace lw {

std::optional<std::string> CPacker::Header(std::span<const uint8_t> data, size_t minimumLength)
{
    if (data.size() < minimumLength || data.size() < 8)
        return std::nullopt;
    const auto magic = data.first(8);
    if (!IsValidUtf8(magic))
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(magic.data()), magic.size());
}

bool CPacker::IsPacked(std::string_view header)
{
    return packer::MagicOf(header) != packer::Magic::None;
}

bool CPacker::IsPacked(std::span<const uint8_t> data)
{
    const auto header = Header(data, kHeaderSize);
    return header && IsPacked(*header);
}

std::vector<uint8_t> CPacker::Unpack(std::span<const uint8_t> data)
{
    CUnpackStream in(data);
    std::vector<uint8_t> out(in.Remaining());
    in.Read(out);
    return out;
}

std::vector<uint8_t> CPacker::Pack(std::span<const uint8_t> plain, Mode mode, uint32_t seed)
{
    const char* magic = mode == Mode::G ? "PemuObf1" : mode == Mode::X ? "PemuObfu" : "VazeRazi";
    std::vector<uint8_t> out(kHeaderSize + plain.size());
    std::memcpy(out.data(), magic, 8);
    out[8] = static_cast<uint8_t>(seed >> 24);
    out[9] = static_cast<uint8_t>(seed >> 16);
    out[10] = static_cast<uint8_t>(seed >> 8);
    out[11] = static_cast<uint8_t>(seed);
    uint32_t state = seed;
    for (size_t i = 0; i < plain.size(); ++i) {
        uint8_t b = plain[i];
        if (mode == Mode::X) {
            b ^= packer::kXorX;
        } else if (mode == Mode::G) {
            state = packer::Advance(state);
            b = static_cast<uint8_t>(((b ^ packer::kXorG) + (state & 0xFFu)) & 0xFFu);
        }
        out[kHeaderSize + i] = b;
    }
    return out;
}

std::optional<CPlist> CPacker::DictionaryFromData(std::span<const uint8_t> data)
{
    if (data.size() >= 8 && std::memcmp(data.data(), CPackedDictionary::kMagic, 8) == 0)
        return CPackedDictionary::Decode(data);
    std::string error;
    return lw::DictionaryFromData(data, error);
}

} // namespace lw
