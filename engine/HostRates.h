#pragma once
// The host rates the unit renders at. The engine runs at its own rate and
// converts; below 3 kHz nothing of a voice is left, and 384 kHz is the
// highest rate audio interfaces offer.

namespace lw {

inline constexpr int kMinHostRate = 3000;
inline constexpr int kMaxHostRate = 384000;

} // namespace lw
