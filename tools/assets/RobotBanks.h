#pragma once
// The ROBOT voice's carriers: for each note a bank of 24 loops, one per
// analysis band of the bank vocoder, each a harmonic buzz of the note's
// pitch seen through that band's quarter-octave band-pass.

#include <cstdint>
#include <vector>

namespace lw::assets {

inline constexpr int kBankFirstNote = -48;
inline constexpr int kBankCount = 128;
inline constexpr int kBankRows = 24;
inline constexpr double kBankRate = 11025.0;

struct RowLength {
    int samples; // m_nt
    int periods; // whole periods of the note in one row
    double cents; // pitch error of the loop against the note
};

// The shortest row of at least 512 samples whose whole number of periods
// plays the note within half a cent, or the closest of 512 ... 2048 samples.
RowLength RobotRowLength(double f0);

// Centre frequency of analysis band i (0 ... 23), Hz.
double RobotBandCentre(int band);

// Amplitude response of carrier band i at frequency f.
double RobotBandResponse(int band, double f);

// The file "bank %d.bank" of a note (semitones from 130.8 Hz).
std::vector<uint8_t> MakeRobotBank(int note);

} // namespace lw::assets
