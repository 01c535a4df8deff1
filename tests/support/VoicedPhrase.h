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

// The five vowels /a/ /e/ /i/ /o/ /u/ sung at one steady pitch f0, each for
// 0.8 seconds with 0.1 seconds of silence after it, the same glottal source
// and formants as the phrase's; scaled so that the highest sample lies at
// peakDb (dBFS).
std::vector<float> SteadyVowels(double fs, double f0, double peakDb);

// Power-weighted mean frequency of the spectrum (Hz).
double SpectralCentroid(const std::vector<float>& x, double fs);

} // namespace lwtest
