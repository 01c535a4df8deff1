#include "tools/assets/MonoWav.h"

namespace lw::assets {

std::vector<uint8_t> MonoWav16(const std::vector<int16_t>& samples, uint32_t rate)
{
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> wav;
    wav.reserve(44 + dataBytes);
    auto text = [&wav](const char* s) {
        for (int k = 0; k < 4; ++k)
            wav.push_back(static_cast<uint8_t>(s[k]));
    };
    auto u32 = [&wav](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            wav.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    auto u16 = [&wav](uint32_t v) {
        wav.push_back(static_cast<uint8_t>(v & 0xFF));
        wav.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    text("RIFF");
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    for (const int16_t s : samples)
        u16(static_cast<uint16_t>(s));
    return wav;
}

} // namespace lw::assets
