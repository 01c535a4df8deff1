#pragma once
// The scrambler's constants and the header magics, shared by the packer and
// the unpack stream. Any values serve, as long as the generator that packs the
// data sets and the readers agree; changing one makes every data set packed
// before unreadable.

#include <array>
#include <cstdint>
#include <string_view>

namespace lw::packer {

inline constexpr uint32_t kMultiplier = 1664525u;
inline constexpr uint32_t kAddend = 1013904223u;
inline constexpr int kRotation = 11;
inline constexpr uint8_t kXorX = 0x5Au;
inline constexpr uint8_t kXorG = 0xC3u;

enum class Magic { None, P, X, G };

struct KnownMagic {
    const char* text;
    Magic mode;
};

// Two names for mode G: files of both generations read alike. The built-in
// settings table's "OBF" entry names the plain magic, "VazeRazi".
inline constexpr std::array<KnownMagic, 4> kMagics{{
    {"TarvDEV2", Magic::G},
    {"PemuObf1", Magic::G},
    {"PemuObfu", Magic::X},
    {"VazeRazi", Magic::P},
}};

inline Magic MagicOf(std::string_view header)
{
    for (const KnownMagic& m : kMagics)
        if (header == m.text)
            return m.mode;
    return Magic::None;
}

// One step of mode G's generator; the low byte of the new state keys one byte.
inline uint32_t Advance(uint32_t state)
{
    state = kAddend + kMultiplier * state;
    return (state << kRotation) | (state >> (32 - kRotation));
}

} // namespace lw::packer
