#include "sys/assets/CPacker.h"

#include "sys/archive/KeyedArchive.h"
#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/Utf8.h"

#include <array>
#include <cstring>

namespace lw {

namespace {

// The scrambler's constants. Any values serve, as long as the generator
// that packs the data sets and this reader agree; changing one makes every
// data set packed before unreadable.
constexpr uint32_t kMultiplier = 1664525u;
constexpr uint32_t kAddend = 1013904223u;
constexpr int kRotation = 11;
constexpr uint8_t kXorX = 0x5Au;
constexpr uint8_t kXorG = 0xC3u;

enum class Magic { None, P, X, G };

struct KnownMagic {
    const char* text;
    Magic mode;
};

// Two names for mode G: files of both generations read alike. The built-in
// settings table's "OBF" entry names the plain magic, "VazeRazi".
constexpr std::array<KnownMagic, 4> kMagics{{
    {"TarvDEV2", Magic::G},
    {"PemuObf1", Magic::G},
    {"PemuObfu", Magic::X},
    {"VazeRazi", Magic::P},
}};

Magic MagicOf(std::string_view header)
{
    for (const KnownMagic& m : kMagics)
        if (header == m.text)
            return m.mode;
    return Magic::None;
}

uint32_t Advance(uint32_t state)
{
    state = kAddend + kMultiplier * state;
    return (state << kRotation) | (state >> (32 - kRotation));
}

} // namespace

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
    return MagicOf(header) != Magic::None;
}

bool CPacker::IsPacked(std::span<const uint8_t> data)
{
    const auto header = Header(data, kHeaderSize);
    return header && IsPacked(*header);
}

std::vector<uint8_t> CPacker::Unpack(std::span<const uint8_t> data)
{
    const auto header = Header(data, kHeaderSize);
    const Magic mode = header ? MagicOf(*header) : Magic::None;
    if (mode == Magic::None)
        return std::vector<uint8_t>(data.begin(), data.end());

    const auto body = data.subspan(kHeaderSize);
    std::vector<uint8_t> out(body.begin(), body.end());
    if (mode == Magic::X) {
        for (uint8_t& b : out)
            b ^= kXorX;
    } else if (mode == Magic::G) {
        uint32_t state = (uint32_t{data[8]} << 24) | (uint32_t{data[9]} << 16) | (uint32_t{data[10]} << 8) | data[11];
        for (uint8_t& b : out) {
            state = Advance(state);
            b = static_cast<uint8_t>((b - (state & 0xFFu)) & 0xFFu) ^ kXorG;
        }
    }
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
            b ^= kXorX;
        } else if (mode == Mode::G) {
            state = Advance(state);
            b = static_cast<uint8_t>(((b ^ kXorG) + (state & 0xFFu)) & 0xFFu);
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
