#pragma once
// Test signals and measurements: tones, levels and pitch of rendered audio.

#include <cstddef>
#include <vector>

namespace lwtest {

// Two channels of a render.
struct Stereo {
    std::vector<float> left, right;
};

std::vector<float> Sine(double freq, double fs, size_t n, double amplitude = 0.5);
// Uniform white noise in +-amplitude, the same for the same seed.
std::vector<float> Noise(size_t n, unsigned seed, float amplitude = 1.0f);
double Rms(const float* x, size_t n);
inline double Rms(const std::vector<float>& x) { return Rms(x.data(), x.size()); }
// The largest magnitude.
float Peak(const float* x, size_t n);
inline float Peak(const std::vector<float>& x) { return Peak(x.data(), x.size()); }
double Db(double ratio);
// Level of one frequency (single-bin DFT, Hann window), as an amplitude.
double ToneAmplitude(const float* x, size_t n, double freq, double fs);
// Fundamental frequency by autocorrelation with parabolic refinement.
double EstimatePitch(const float* x, size_t n, double fs, double fmin = 50, double fmax = 2000);
// Lag (in samples, may be negative) that best aligns b onto a.
long BestLag(const std::vector<float>& a, const std::vector<float>& b, long maxLag);
// How far, in samples (to 0.5 ms), the sound of out lies behind in: their log
// RMS envelopes (10 ms windows) aligned, up to maxLagSeconds either way.
// Onsets decide it, so it holds for outputs at other pitches or on other
// carriers.
long EnvelopeLag(const std::vector<float>& in, const std::vector<float>& out, double fs, double maxLagSeconds);

} // namespace lwtest
