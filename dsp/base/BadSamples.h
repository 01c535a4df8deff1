#pragma once
// Samples that carry no signal: not a number, infinite, or louder than
// +40 dBFS. Inside the voices one of them does lasting harm: a NaN never
// leaves a recursive filter, an envelope or a feedback ring, so the voice
// stays silent; a finite but absurd value throws the level followers off for
// seconds. Where audio comes in (the host's input, a file being imported)
// such a sample becomes silence, and costs only itself.
//
// The bound: one sample at 100 (+40 dBFS) disturbs every voice for less than
// 0.2 s; one at 1000 still leaves NATURAL 7 dB down and BREATH 10 dB up
// 0.2 s later. A microphone, a file in an integer format or a mixing bus of
// sane gain never comes near it. Silence rather than clamping: a value at
// the bound would be a +40 dB click.

#include <cmath>

namespace lw {

inline constexpr float kLoudestSample = 100.0f;

// [any thread]. A NaN fails every comparison, so it is bad too.
inline bool IsBadSample(float x) { return !(std::fabs(x) <= kLoudestSample); }

// [any thread]: allocates nothing. Each bad sample
// of x becomes 0; the others are left exactly as they are. Returns how many
// there were.
int SilenceBadSamples(float* x, int n);
// The same on n interleaved frames of channels values each; returns in how
// many frames a value became silence.
int SilenceBadFrames(float* frames, int n, int channels);

} // namespace lw
