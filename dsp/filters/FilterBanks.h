#pragma once
// The two constant filter banks of the vocoder and the equalizer, in the
// filter-bank description layout:
//   [0] number of bands (24), [1] filter order (6), then 16 floats per band l
//   at 2 + 16 l: pyramid level, release coefficient per level sample, a0 = 1,
//   a1..a6, b0..b6.
// Band 0 is a sixth-order low pass at 80 Hz, bands 1..22 are third-order band
// passes (six poles) between edges spaced evenly in log frequency from 80 Hz
// to 7 kHz, band 23 a sixth-order high pass at 7 kHz. Each band runs at the
// rate of its pyramid level (44100 / 2^level) and has unit gain at its
// reference frequency. Designed once, on first use, with ButterWorth.

namespace lw::CConst {

inline constexpr int kFilterBankBands = 24;
inline constexpr int kFilterBankRecord = 16;
inline constexpr int kFilterBankSize = 2 + kFilterBankBands * kFilterBankRecord; // 386
inline constexpr double kFilterBankRate = 44100.0;

// Levels chosen for cost: the low bands run at the coarsest rates.
const float* FilterBank();
// Every band at the lowest rate that still exceeds twice its upper edge.
const float* FilterBank_ExtraFast();

// The vocoder's bank (BREATH, DESIGNER): the same bands, but none narrower
// than kVocoderMinBandWidth Hz. A third-order band-pass a quarter octave wide
// below 220 Hz (18 to 41 Hz) takes 25 to 45 ms to ring up, so a syllable's
// low bands would speak well after its high ones; 45 Hz wide they follow
// within about 19 ms, at the price of more overlap between neighbours.
inline constexpr double kVocoderMinBandWidth = 45.0;
const float* FilterBank_Vocoder();

// The band edges in Hz (23 of them) shared by both banks.
double FilterBankEdge(int k);

} // namespace lw::CConst
