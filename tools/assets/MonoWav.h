#pragma once
// 16-bit mono samples as a WAV file with the canonical 44-byte header.

#include <cstdint>
#include <vector>

namespace lw::assets {

std::vector<uint8_t> MonoWav16(const std::vector<int16_t>& samples, uint32_t rate);

} // namespace lw::assets
