#include "support/VoicedPhrase.h"

#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace lwtest {

namespace {

constexpr double kPi = std::numbers::pi;

// A two-pole resonator at f with bandwidth bw, unit gain at its peak.
struct Resonator {
    double a1 = 0, a2 = 0, g = 0, y1 = 0, y2 = 0;
    void Set(double f, double bw, double fs)
    {
        const double r = std::exp(-kPi * bw / fs);
        a1 = 2 * r * std::cos(2 * kPi * f / fs);
        a2 = -r * r;
        const std::complex<double> z = std::polar(1.0, -2 * kPi * f / fs);
        g = std::abs(1.0 - a1 * z - a2 * z * z);
    }
    double Step(double x)
    {
        const double y = g * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

struct Syllable {
    double seconds, f0Start, f0End;
    double f1, f2, f3; // formants of the vowel
    char consonant;    // before the vowel: 's', 't' or none
    double loudness;   // stressed syllables louder, as in speech or song
};

// A microphone passes no DC; the pulses and the resonators do. A one-pole
// high-pass at about 21 Hz (at 44.1 kHz) takes it out.
void RemoveDc(std::vector<float>& x)
{
    double x1 = 0, y1 = 0;
    for (float& v : x) {
        const double y = v - x1 + 0.997 * y1;
        x1 = v;
        y1 = y;
        v = static_cast<float>(y);
    }
}

} // namespace

std::vector<float> VoicedPhrase(double fs, double rmsDb)
{
    // Vowels /a/, /e/, /i/, /o/, /u/ of a tenor-alto voice.
    const Syllable syllables[] = {
        {0.42, 196, 220, 730, 1090, 2440, 's', 1.0}, {0.36, 220, 247, 530, 1840, 2480, 0, 0.5},
        {0.50, 247, 220, 270, 2290, 3010, 't', 1.2}, {0.40, 220, 196, 570, 840, 2410, 's', 0.45},
        {0.45, 175, 196, 300, 870, 2240, 0, 0.7},    {0.38, 196, 262, 730, 1090, 2440, 't', 2.0},
        {0.55, 262, 220, 530, 1840, 2480, 's', 0.6}, {0.48, 220, 165, 570, 840, 2410, 0, 0.8},
    };
    std::mt19937 gen(1234);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    // The vowels and the consonants are made apart and mixed at a voice's
    // balance: the hiss about 12 dB under the vowels.
    std::vector<float> x, consonants;
    Resonator hiss[2];
    hiss[0].Set(5500, 2500, fs);
    hiss[1].Set(3500, 1500, fs);
    double phase = 0, tilt1 = 0, tilt2 = 0;
    for (const Syllable& s : syllables) {
        // The consonant: a hiss ('s', 120 ms) or a burst ('t', 25 ms).
        if (s.consonant) {
            const size_t n = static_cast<size_t>((s.consonant == 's' ? 0.12 : 0.025) * fs);
            for (size_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(i) / static_cast<double>(n);
                const double env = s.consonant == 's' ? std::sin(kPi * t) : std::exp(-5 * t);
                const double w = noise(gen);
                consonants.push_back(static_cast<float>(env * (hiss[0].Step(w) + 0.5 * hiss[1].Step(w))));
                x.push_back(0.0f);
            }
        }
        Resonator formant[3];
        formant[0].Set(s.f1, 80, fs);
        formant[1].Set(s.f2, 100, fs);
        formant[2].Set(s.f3, 150, fs);
        const size_t n = static_cast<size_t>(s.seconds * fs);
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / fs;
            const double glide = s.f0Start + (s.f0End - s.f0Start) * t / s.seconds;
            const double f0 = glide * (1 + 0.012 * std::sin(2 * kPi * 5.5 * t));
            phase += f0 / fs;
            // One sharp pulse a period: a voice's flat source spectrum, then
            // two one-pole low passes near 100 Hz for its fall of about
            // 12 dB an octave, and a little breath noise.
            double pulse = 0;
            if (phase >= 1) {
                phase -= 1;
                pulse = 1;
            }
            const double source = pulse + 0.02 * noise(gen);
            tilt1 += 0.014 * (source - tilt1);
            tilt2 += 0.014 * (tilt1 - tilt2);
            const double shaped = tilt2;
            const double v = formant[0].Step(shaped) + 0.5 * formant[1].Step(shaped) + 0.25 * formant[2].Step(shaped);
            const double envelope = std::clamp(std::min(t / 0.04, (s.seconds - t) / 0.06), 0.0, 1.0);
            x.push_back(static_cast<float>(s.loudness * v * envelope));
            consonants.push_back(0.0f);
        }
        x.insert(x.end(), static_cast<size_t>(0.06 * fs), 0.0f);
        consonants.insert(consonants.end(), static_cast<size_t>(0.06 * fs), 0.0f);
    }
    const double balance = 0.22 * Rms(x) / Rms(consonants);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(x[i] + balance * consonants[i]);
    RemoveDc(x);
    const double scale = std::pow(10.0, rmsDb / 20) / Rms(x);
    for (float& v : x)
        v = static_cast<float>(v * scale);
    return x;
}

std::vector<float> SteadyVowels(double fs, double f0, double peakDb)
{
    const double formants[][3] = {{730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410}, {300, 870, 2240}};
    std::vector<float> x;
    double phase = 0, tilt1 = 0, tilt2 = 0;
    for (const auto& f : formants) {
        Resonator formant[3];
        formant[0].Set(f[0], 80, fs);
        formant[1].Set(f[1], 100, fs);
        formant[2].Set(f[2], 150, fs);
        const size_t n = static_cast<size_t>(0.8 * fs);
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / fs;
            phase += f0 / fs;
            double pulse = 0;
            if (phase >= 1) {
                phase -= 1;
                pulse = 1;
            }
            tilt1 += 0.014 * (pulse - tilt1);
            tilt2 += 0.014 * (tilt1 - tilt2);
            const double v = formant[0].Step(tilt2) + 0.5 * formant[1].Step(tilt2) + 0.25 * formant[2].Step(tilt2);
            const double envelope = std::clamp(std::min(t / 0.04, (0.8 - t) / 0.06), 0.0, 1.0);
            x.push_back(static_cast<float>(v * envelope));
        }
        x.insert(x.end(), static_cast<size_t>(0.1 * fs), 0.0f);
    }
    RemoveDc(x);
    const double scale = std::pow(10.0, peakDb / 20) / Peak(x);
    for (float& v : x)
        v = static_cast<float>(v * scale);
    return x;
}

double SpectralCentroid(const std::vector<float>& x, double fs)
{
    // A DFT on a coarse grid is enough for a centroid: 25 Hz steps to 10 kHz.
    double num = 0, den = 0;
    for (double f = 25; f < 10000; f += 25) {
        std::complex<double> acc = 0;
        const std::complex<double> step = std::polar(1.0, -2 * kPi * f / fs);
        std::complex<double> w = 1;
        for (float v : x) {
            acc += static_cast<double>(v) * w;
            w *= step;
        }
        const double p = std::norm(acc);
        num += f * p;
        den += p;
    }
    return den > 0 ? num / den : 0;
}

} // namespace lwtest
