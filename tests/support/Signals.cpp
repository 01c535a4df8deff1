/*
 * Builds test signals (a sine and seeded uniform noise) and measures rendered audio: RMS, peak,
 * dB, the amplitude of one tone, pitch by normalized autocorrelation, and the lag that aligns two
 * signals. EnvelopeLag reduces both signals to mean-removed log RMS envelopes, one value per step,
 * and passes them to BestLag. It then scales the lag found in steps back to samples. No function
 * keeps state between calls.
 */
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace lwtest {

std::vector<float> Sine(double freq, double fs, size_t n, double amplitude)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / fs));
    return x;
}

std::vector<float> Noise(size_t n, unsigned seed, float amplitude)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> x(n);
    for (auto& v : x)
        v = d(gen);
    return x;
}

double Rms(const float* x, size_t n)
{
    // An empty signal has RMS 0 instead of a division by zero.
    if (n == 0)
        return 0;
    double s = 0;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(n));
}

float Peak(const float* x, size_t n)
{
    // Starting from 0 makes an empty signal's peak 0.
    float peak = 0;
    for (size_t i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// A ratio of 2 gives about 6.02 dB; a ratio of 0 gives negative infinity.
double Db(double ratio) { return 20.0 * std::log10(ratio); }

double ToneAmplitude(const float* x, size_t n, double freq, double fs)
{
    double re = 0, im = 0, wsum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
        const double ph = 2 * std::numbers::pi * freq * static_cast<double>(i) / fs;
        re += w * x[i] * std::cos(ph);
        im -= w * x[i] * std::sin(ph);
        wsum += w;
    }
    // A real sine of amplitude A puts A/2 into one bin, scaled by the window's sum, so doubling
    // over wsum returns A; a sine of amplitude 0.5 at freq yields about 0.5.
    return 2.0 * std::sqrt(re * re + im * im) / wsum;
}

double EstimatePitch(const float* x, size_t n, double fs, double fmin, double fmax)
{
    const auto lagMin = static_cast<size_t>(fs / fmax);
    const auto lagMax = static_cast<size_t>(fs / fmin);
    // At 44.1 kHz with fmin 50, lagMax is 882, so at least 884 samples are needed.
    if (n <= lagMax + 1)
        return 0;
    std::vector<double> r(lagMax + 2, 0.0);
    // One lag below lagMin and one above lagMax are also filled, so the peak test and the parabola
    // always have both neighbours.
    for (size_t lag = lagMin > 0 ? lagMin - 1 : 0; lag <= lagMax + 1; ++lag) {
        double s = 0, e0 = 0, e1 = 0;
        for (size_t i = 0; i + lag < n; ++i) {
            s += static_cast<double>(x[i]) * x[i + lag];
            e0 += static_cast<double>(x[i]) * x[i];
            e1 += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        // Each lag is normalized by the energy of its own overlapping parts; the tiny term keeps
        // silence from dividing by zero.
        r[lag] = s / (std::sqrt(e0 * e1) + 1e-30);
    }
    // First strong peak: the shortest lag within 10 % of the best correlation.
    double best = -1;
    for (size_t lag = lagMin; lag <= lagMax; ++lag)
        best = std::max(best, r[lag]);
    size_t pick = lagMin;
    for (size_t lag = lagMin; lag <= lagMax; ++lag) {
        // If no lag is both a local maximum and within 10 % of the best, pick stays at lagMin.
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            pick = lag;
            break;
        }
    }
    const double a = r[pick - 1], b = r[pick], c = r[pick + 1];
    const double denom = a - 2 * b + c;
    // Vertex of the parabola through three points: a=0.8, b=1, c=0.9 gives shift 0.167, so the
    // period is pick+0.167 samples.
    const double shift = std::abs(denom) > 1e-12 ? 0.5 * (a - c) / denom : 0.0;
    return fs / (static_cast<double>(pick) + shift);
}

long BestLag(const std::vector<float>& a, const std::vector<float>& b, long maxLag)
{
    long bestLag = 0;
    double best = -std::numeric_limits<double>::max();
    const long n = static_cast<long>(std::min(a.size(), b.size()));
    // Sums over the overlap only, without normalizing; the strict comparison keeps the most
    // negative of equal lags.
    for (long lag = -maxLag; lag <= maxLag; ++lag) {
        double s = 0;
        for (long i = 0; i < n; ++i) {
            const long j = i + lag;
            if (j >= 0 && j < n)
                s += static_cast<double>(a[i]) * b[j];
        }
        if (s > best) {
            best = s;
            bestLag = lag;
        }
    }
    return bestLag;
}

namespace {

std::vector<float> LogEnvelope(const std::vector<float>& x, double fs, size_t step)
{
    const size_t window = static_cast<size_t>(0.01 * fs);
    std::vector<float> env;
    for (size_t start = 0; start + window <= x.size(); start += step) {
        double s = 0;
        for (size_t i = start; i < start + window; ++i)
            s += static_cast<double>(x[i]) * x[i];
        // The 1e-3 floor keeps silent windows finite, near -6.9, so quiet stretches cannot
        // dominate.
        env.push_back(static_cast<float>(std::log(std::sqrt(s / static_cast<double>(window)) + 1e-3)));
    }
    double mean = 0;
    for (float v : env)
        mean += v;
    mean /= std::max<double>(1.0, static_cast<double>(env.size()));
    for (float& v : env)
        v -= static_cast<float>(mean);
    return env;
}

} // namespace

long EnvelopeLag(const std::vector<float>& in, const std::vector<float>& out, double fs, double maxLagSeconds)
{
    // At 44.1 kHz the step is 22 samples; a lag of 10 steps returns 220 samples.
    const size_t step = std::max<size_t>(1, static_cast<size_t>(fs / 2000));
    const long maxSteps = static_cast<long>(maxLagSeconds * fs / static_cast<double>(step));
    return static_cast<long>(step) * BestLag(LogEnvelope(in, fs, step), LogEnvelope(out, fs, step), maxSteps);
}

} // namespace lwtest
