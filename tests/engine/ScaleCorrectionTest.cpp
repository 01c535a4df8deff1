// NATURAL with scale correction on sung tones off the note: where the
// corrected voice lands, how steady it stays there, and how soon a new tone
// gets there. Measured on the engine's output, as a listener hears it.

#include "engine/CEngine.h"
#include "support/EngineHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace lw;
using lwtest::EngineHarness;

namespace {

constexpr double kFs = 44100;

// A sung 'ah' on a steady pitch: harmonics up to 8 kHz under three formants,
// after `lead` seconds of silence.
std::vector<float> Ah(double f0, double seconds, double lead = 0)
{
    const size_t n = static_cast<size_t>(seconds * kFs), start = static_cast<size_t>(lead * kFs);
    std::vector<double> s(n, 0.0);
    double peak = 0;
    for (int k = 1; k * f0 < 8000; ++k) {
        double g = 0.05;
        for (const auto [c, bw, a] : {std::tuple{700.0, 110.0, 1.0}, {1220.0, 120.0, 0.5}, {2600.0, 160.0, 0.25}})
            g += a / (1 + ((k * f0 - c) / bw) * ((k * f0 - c) / bw));
        for (size_t i = 0; i < n; ++i)
            s[i] += g / std::sqrt(k) * std::sin(2 * std::numbers::pi * k * f0 * static_cast<double>(i) / kFs);
    }
    for (double v : s)
        peak = std::max(peak, std::abs(v));
    std::vector<float> x(start + n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        x[start + i] = static_cast<float>(0.4 * s[i] / peak);
    return x;
}

// NATURAL corrected to C major, the voice on its own register.
std::vector<float> Corrected(const std::vector<float>& x)
{
    EngineHarness h;
    CSettings& s = h.unit->Settings;
    s.Voice_Mode = FourCC("natu");
    s.Pitch_Tracking = true;
    s.Enable_Scale = true;
    s.ScaleNotes.fill(false);
    for (int n : {0, 2, 4, 5, 7, 9, 11})
        s.ScaleNotes[static_cast<size_t>(n)] = true;
    s.Key.fill(false);
    s.Key[48] = true;
    s.Register.fill(false);
    s.Register[24] = true;
    std::vector<float> l, r;
    h.Render(x, 128, l, r);
    return l;
}

double Cents(double hz, double ref) { return 1200 * std::log2(hz / ref); }

// |pitch - ref| in cents of 2048-sample windows every 256 samples in from ... to seconds.
std::vector<double> Errors(const std::vector<float>& y, double ref, double from, double to)
{
    std::vector<double> e;
    for (size_t p = static_cast<size_t>(from * kFs); p + 2048 <= static_cast<size_t>(to * kFs); p += 256)
        e.push_back(std::abs(Cents(lwtest::EstimatePitch(y.data() + p, 2048, kFs, 100, 1000), ref)));
    std::sort(e.begin(), e.end());
    return e;
}

} // namespace

// A tone off the note comes out on the note (A = 440 Hz), and stays there.
TEST(ScaleCorrection, LandsOnTheNoteWithinAFifthOfACent)
{
    struct {
        double note, off;
    } const cases[] = {{220.0, 35}, {220.0, -20}, {164.81, 28}, {392.0, -33}};
    for (const auto& c : cases) {
        const auto x = Ah(c.note * std::exp2(c.off / 1200), 3.0);
        // The measure itself reads the input's pitch far closer than that.
        const auto in = Errors(x, c.note * std::exp2(c.off / 1200), 0.5, 2.9);
        ASSERT_LT(in[in.size() * 95 / 100], 0.05) << c.note << " Hz " << c.off << " c (input)";
        const auto y = Corrected(x);
        const auto e = Errors(y, c.note, 0.5, 2.9);
        ASSERT_FALSE(e.empty());
        EXPECT_LT(e[e.size() / 2], 0.2) << c.note << " Hz " << c.off << " c (median)";
        EXPECT_LT(e[e.size() * 95 / 100], 1.0) << c.note << " Hz " << c.off << " c (p95)";
    }
}
