#pragma once
// A phrase with a voice's spectrum, for level tests: syllables of a glottal
// pulse train (falling about 12 dB an octave) through the first three
// formants of a vowel, with vibrato and a gliding pitch, separated by
// consonants of band-limited noise (an 's', a 't' burst) and short pauses.
// Its spectral centroid lies near 1.1 kHz, as a sung or spoken voice's does;
// the same signal every time.

#include <cstddef>
#include <vector>

namespace lwtest {

// About 4.3 seconds at fs, scaled to the RMS level given (dBFS over the
// whole phrase, pauses included).
std::vector<float> VoicedPhrase(double fs, double rmsDb);

// Power-weighted mean frequency of the spectrum (Hz).
double SpectralCentroid(const std::vector<float>& x, double fs);

} // namespace lwtest
