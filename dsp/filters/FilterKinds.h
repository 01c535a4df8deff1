#pragma once
// Filter kinds of the designer and running modes of CFilter, as four-character
// codes. The low-pass code has three letters, so its top byte is zero.

#include "sys/foundation/FourCC.h"

#include <cstdint>

namespace lw {

inline constexpr int32_t kFilterLow = FourCC("low");   // 0x006C6F77
inline constexpr int32_t kFilterHigh = FourCC("high"); // 0x68696768
inline constexpr int32_t kFilterBand = FourCC("band"); // 0x62616E64
inline constexpr int32_t kFilterThru = FourCC("thru"); // CFilter passes its input
inline constexpr int32_t kFilterZero = FourCC("zero"); // CFilter outputs silence

} // namespace lw
