#pragma once
// How far a rendered sound lies behind its input, the way a mix engineer
// lines a track up: on sung vowels that start out of silence, by (a) the
// onset of each syllable (where its level first reaches half of the
// syllable's peak, input and output each against their own peak) and (b)
// the lag that best aligns the level contours (RMS in 5 ms frames, in dB)
// of each syllable. Each method gives one delay per syllable; the median is
// the figure a host should compensate, the spread how far single syllables
// stray from it.

#include "support/Voices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace lwtest {

// Sung vowels of 250 to 330 ms (each on its own pitch and formants, 10 ms
// onsets) after 250 ms pauses: room for any lag and release before the next.
struct SungVowels {
    std::vector<float> x;
    std::vector<size_t> onsets;
};

inline SungVowels MakeSungVowels(double fs, int count)
{
    // Pitches off the tempered notes, so that a scale correction moves them.
    static constexpr double kF0[] = {150, 192, 226, 162, 240, 134, 180, 212};
    static constexpr double kF1[] = {730, 300, 530, 570, 270, 660, 400, 640};
    static constexpr double kF2[] = {1090, 870, 1840, 840, 2290, 1720, 2000, 1190};
    SungVowels s;
    const size_t pause = static_cast<size_t>(0.25 * fs), ramp = static_cast<size_t>(0.01 * fs);
    s.x.assign(pause, 0.0f);
    for (int k = 0; k < count; ++k) {
        const size_t n = static_cast<size_t>((0.25 + 0.01 * (k * 37 % 9)) * fs);
        const auto v = Vowel(kF0[k % 8], fs, n, kF1[k % 8], kF2[k % 8], 0.12);
        s.onsets.push_back(s.x.size());
        for (size_t i = 0; i < n; ++i) {
            const double edge = std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(n - i) / ramp});
            s.x.push_back(static_cast<float>(v[i] * edge));
        }
        s.x.insert(s.x.end(), pause, 0.0f);
    }
    return s;
}

struct DelayFigures {
    std::vector<double> onset, contour; // ms, one per syllable
};

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// The value a fraction q of v lies under (q 0.25: the lower quartile).
inline double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const auto i = static_cast<size_t>(at);
    return i + 1 < v.size() ? v[i] + (at - static_cast<double>(i)) * (v[i + 1] - v[i]) : v[i];
}

namespace delaydetail {

// RMS of 5 ms frames, one starting every hop samples.
inline std::vector<double> Levels(const std::vector<float>& x, size_t frame, size_t hop)
{
    std::vector<double> out;
    for (size_t p = 0; p + frame <= x.size(); p += hop) {
        double sum = 0;
        for (size_t i = p; i < p + frame; ++i)
            sum += static_cast<double>(x[i]) * x[i];
        out.push_back(std::sqrt(sum / static_cast<double>(frame)));
    }
    return out;
}

// The first frame in [from, to) at half the peak of that span, refined to
// a fraction of a frame between the two frames it lies between.
inline double HalfPeakFrame(const std::vector<double>& level, size_t from, size_t to)
{
    to = std::min(to, level.size());
    double peak = 0;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, level[i]);
    const double half = 0.1 * peak;
    for (size_t i = from; i < to; ++i)
        if (level[i] >= half && peak > 0) {
            if (i == from)
                return static_cast<double>(i);
            return static_cast<double>(i - 1) + (half - level[i - 1]) / (level[i] - level[i - 1]);
        }
    return NAN;
}

} // namespace delaydetail

// The delay of out behind in at each of the syllables starting at onsets,
// looked for up to maxLagMs.
inline DelayFigures MeasureDelay(const std::vector<float>& in, const std::vector<float>& out,
                                 const std::vector<size_t>& onsets, double fs, double maxLagMs = 80)
{
    using namespace delaydetail;
    const size_t frame = static_cast<size_t>(std::lround(0.005 * fs));
    const size_t hop = std::max<size_t>(1, static_cast<size_t>(fs / 4000)); // a quarter millisecond
    const double msPerHop = 1000.0 * static_cast<double>(hop) / fs;
    const auto li = Levels(in, frame, hop), lo = Levels(out, frame, hop);
    const auto frames = [&](double ms) { return static_cast<size_t>(ms / msPerHop); };
    const size_t maxLag = frames(maxLagMs), syllable = frames(240);
    DelayFigures d;
    for (size_t onset : onsets) {
        // The frame that holds the syllable's first sample.
        const size_t a = onset > frame ? (onset - frame) / hop : 0;
        if (a + syllable + maxLag >= lo.size())
            break;
        const double ci = HalfPeakFrame(li, a, a + syllable);
        const double co = HalfPeakFrame(lo, a, a + syllable + maxLag);
        d.onset.push_back((co - ci) * msPerHop);

        // Level contours in dB, 50 dB under the syllable's peak at most.
        const auto contour = [&](const std::vector<double>& l, size_t from, size_t n) {
            double peak = 1e-12;
            for (size_t i = from; i < from + n + maxLag && i < l.size(); ++i)
                peak = std::max(peak, l[i]);
            std::vector<double> c(n);
            for (size_t i = 0; i < n; ++i)
                c[i] = 20 * std::log10(std::max(l[from + i], peak * 0.00316));
            return c;
        };
        const size_t before = frames(40), n = frames(120) + before;
        if (a < before)
            continue;
        const auto ci_ = contour(li, a - before, n);
        double best = -2, bestLag = 0;
        std::vector<double> score(maxLag + 1);
        for (size_t lag = 0; lag <= maxLag; ++lag) {
            const auto co_ = contour(lo, a - before + lag, n);
            double mi = 0, mo = 0;
            for (size_t i = 0; i < n; ++i)
                mi += ci_[i], mo += co_[i];
            mi /= static_cast<double>(n), mo /= static_cast<double>(n);
            double sxy = 0, sxx = 0, syy = 0;
            for (size_t i = 0; i < n; ++i) {
                sxy += (ci_[i] - mi) * (co_[i] - mo);
                sxx += (ci_[i] - mi) * (ci_[i] - mi);
                syy += (co_[i] - mo) * (co_[i] - mo);
            }
            score[lag] = sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : -1;
            if (score[lag] > best)
                best = score[lag], bestLag = static_cast<double>(lag);
        }
        const auto k = static_cast<size_t>(bestLag);
        if (k > 0 && k < maxLag) {
            const double y0 = score[k - 1], y1 = score[k], y2 = score[k + 1], den = y0 - 2 * y1 + y2;
            if (den < 0)
                bestLag += 0.5 * (y0 - y2) / den;
        }
        d.contour.push_back(bestLag * msPerHop);
    }
    return d;
}

} // namespace lwtest
