#pragma once
// The four-character codes the controls compare against: touch phases,
// touch modes and the animation curve of detents.

#include "sys/foundation/FourCC.h"

namespace lw::codes {
constexpr int32_t kBega = FourCC("bega"), kMove = FourCC("move"), kEnd = FourCC("end"), kCanc = FourCC("canc");
constexpr int32_t kThru = FourCC("thru"), kEndp = FourCC("endp"), kOff = FourCC("off");
constexpr int32_t kSine = FourCC("sine");
// A released control settles on its nearest click in this time.
constexpr float kDetentSeconds = 0.2f;
} // namespace lw::codes
