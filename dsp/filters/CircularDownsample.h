#pragma once
// Band-limited mip-maps of one period of a waveform: the period (n samples, a
// power of two) followed by copies of n/2, n/4, ..., 1 samples, each a
// two-fold reduction of the one before. A synthesizer reads the copy whose
// size suits the played pitch, so high notes do not alias.

namespace lw {

// Two-fold band-limited reduction of a periodic signal of even length n into
// n/2 samples. Returns 1, or 0 (nothing written) for an odd or empty period.
int CircularDownsampleTwofold(const float* period, int n, float* out);

// Writes the n/2, n/4, ..., 1 sample reductions one after the other into out
// (n - 1 samples). Returns 0 (nothing written) when n is not a power of two.
// With out right after the period, this builds the mip-map.
int CircularDownsampleTwofoldHierarchical(const float* period, int n, float* out);

// The largest table of the mip-map (n the full size) read with fewer than 4
// table samples per output sample at frequency f (cycles per output sample).
void CircularAccess(float* mipmap, int n, float f, float*& table, int& size);

} // namespace lw
