// The reverb unit and the engine's reverb stage, judged by their impulse
// responses: decay time per octave band, echo density, left/right
// correlation, the silent tail, and the stage's mapping, pieces and
// pass-through.

#include "dsp/effects/CAudioReverb.h"
#include "dsp/effects/CFdnReverb.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

using namespace lw;

namespace {

constexpr double kFs = 44100;

// Feeds the unit from two vectors, frame by frame as it asks.
struct Source {
    const float* left = nullptr;
    const float* right = nullptr;
    size_t at = 0;
    static int Pull(void* context, int frames, float* l, float* r)
    {
        auto* s = static_cast<Source*>(context);
        std::copy(s->left + s->at, s->left + s->at + frames, l);
        std::copy(s->right + s->at, s->right + s->at + frames, r);
        s->at += static_cast<size_t>(frames);
        return 0;
    }
};

struct Stereo {
    std::vector<float> l, r;
};

// Renders inputs through a fresh unit in blocks of the given size.
Stereo Render(const std::vector<float>& inL, const std::vector<float>& inR, float t0, float tn, float mix = 100,
              int block = CFdnReverb::kMaxFrames)
{
    CFdnReverb unit;
    unit.SetParameter(CFdnReverb::kRandomizeReflections, 300);
    unit.Initialize(kFs);
    unit.SetParameter(CFdnReverb::kDecayTimeAt0Hz, t0);
    unit.SetParameter(CFdnReverb::kDecayTimeAtNyquist, tn);
    unit.SetParameter(CFdnReverb::kDryWetMix, mix);
    unit.Reset();
    Source src{inL.data(), inR.data()};
    unit.SetInputCallback(&Source::Pull, &src);
    Stereo out{std::vector<float>(inL.size()), std::vector<float>(inL.size())};
    for (size_t w = 0; w < inL.size(); w += static_cast<size_t>(block)) {
        const int k = static_cast<int>(std::min(inL.size() - w, static_cast<size_t>(block)));
        EXPECT_EQ(unit.Render(k, out.l.data() + w, out.r.data() + w), CFdnReverb::kNoErr);
    }
    return out;
}

// Wet response to a click on both inputs.
Stereo Impulse(double seconds, float t0, float tn)
{
    std::vector<float> x(static_cast<size_t>(seconds * kFs), 0.0f);
    x[0] = 1;
    return Render(x, x, t0, tn);
}

// One-octave band pass: two cascaded constant-peak biquads, in double
// precision so that the lowest band stays clean 60 dB down.
std::vector<double> OctaveBand(const std::vector<float>& x, double fc)
{
    const double w0 = 2 * std::numbers::pi * fc / kFs;
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * 1.0 * w0 / std::sin(w0));
    const double a0 = 1 + alpha, b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w0) / a0,
                 a2 = (1 - alpha) / a0;
    std::vector<double> y(x.begin(), x.end());
    for (int pass = 0; pass < 2; ++pass) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y) {
            const double out = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    return y;
}

// Decay time from the backward-integrated energy (Schroeder), fitted between
// -5 and -35 dB and extrapolated to 60 dB.
double DecayTime(const std::vector<double>& h)
{
    std::vector<double> e(h.size());
    double sum = 0;
    for (size_t i = h.size(); i-- > 0;) {
        sum += h[i] * h[i];
        e[i] = sum;
    }
    double st = 0, sd = 0, stt = 0, std_ = 0;
    int count = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        const double db = 10 * std::log10(e[i] / e[0] + 1e-300);
        if (db > -5 || db < -35)
            continue;
        const double t = static_cast<double>(i) / kFs;
        st += t;
        sd += db;
        stt += t * t;
        std_ += t * db;
        ++count;
    }
    const double slope = (count * std_ - st * sd) / (count * stt - st * st);
    return -60 / slope;
}

// Normalised echo density (Abel and Huang): the share of samples in a 20 ms
// window that stand out beyond one standard deviation, relative to the share
// for Gaussian noise. 1 means as dense as noise.
double EchoDensity(const std::vector<float>& h, double at)
{
    const int half = static_cast<int>(0.010 * kFs);
    const int c = static_cast<int>(at * kFs);
    double sq = 0;
    for (int i = c - half; i < c + half; ++i)
        sq += static_cast<double>(h[static_cast<size_t>(i)]) * h[static_cast<size_t>(i)];
    const double sigma = std::sqrt(sq / (2 * half));
    int outside = 0;
    for (int i = c - half; i < c + half; ++i)
        outside += std::fabs(h[static_cast<size_t>(i)]) > sigma;
    return outside / (2.0 * half) / std::erfc(1 / std::sqrt(2.0));
}

// Distinct arrivals per second in a window: local peaks of |h| within 40 dB
// of the window's largest.
double ReflectionsPerSecond(const std::vector<float>& h, double from, double to)
{
    const size_t a = static_cast<size_t>(from * kFs), b = static_cast<size_t>(to * kFs);
    float top = 0;
    for (size_t i = a; i < b; ++i)
        top = std::max(top, std::fabs(h[i]));
    int peaks = 0;
    for (size_t i = a; i < b; ++i) {
        const float m = std::fabs(h[i]);
        peaks += m > 0.01f * top && m >= std::fabs(h[i - 1]) && m > std::fabs(h[i + 1]);
    }
    return peaks / (to - from);
}

double Correlation(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to, int lag)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = from; i < to; ++i) {
        const double x = a[i], y = b[static_cast<size_t>(static_cast<long>(i) + lag)];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return ab / std::sqrt(aa * bb);
}

std::vector<float> Noise(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<float> d(0, 0.1f);
    std::vector<float> x(n);
    for (auto& v : x)
        v = d(gen);
    return x;
}

} // namespace

TEST(CFdnReverb, DecayAtLowFrequenciesFollowsTheDecayTime)
{
    // Decay times of 1 s and 3 s with the Nyquist decay a quarter of it, as
    // the engine sets them.
    for (float t0 : {1.0f, 3.0f}) {
        const Stereo ir = Impulse(1.3 * t0 + 0.2, t0, t0 / 4);
        for (double fc : {125.0, 250.0}) {
            const double tl = DecayTime(OctaveBand(ir.l, fc)), tr = DecayTime(OctaveBand(ir.r, fc));
            std::printf("T0 %.1f s: %3.0f Hz band decays in %.3f s (L) %.3f s (R)\n", t0, fc, tl, tr);
            EXPECT_NEAR(tl, t0, 0.2 * t0) << "band " << fc << " Hz, T0 " << t0;
            EXPECT_NEAR(tr, t0, 0.2 * t0) << "band " << fc << " Hz, T0 " << t0;
        }
    }
}

TEST(CFdnReverb, HighFrequenciesDecayFasterDownToTheNyquistTime)
{
    // The engine's default: Reverb_Time 0.5 gives 2 s at 0 Hz, 0.5 s at Nyquist.
    const float t0 = 2.0f, tn = 0.5f;
    const Stereo ir = Impulse(2.8, t0, tn);
    std::printf("octave band decay times (T0 %.1f s, Tnyquist %.2f s):\n", t0, tn);
    double previous = 1e9;
    for (double fc : {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0}) {
        const double t = 0.5 * (DecayTime(OctaveBand(ir.l, fc)) + DecayTime(OctaveBand(ir.r, fc)));
        std::printf("  %6.0f Hz  %.3f s\n", fc, t);
        EXPECT_LT(t, previous * 1.05) << fc;
        EXPECT_GT(t, tn * 0.8) << fc;
        previous = t;
    }
    const double top = DecayTime(OctaveBand(ir.l, 16000.0));
    std::printf("  %6.0f Hz  %.3f s\n", 16000.0, top);
    EXPECT_LT(top, 0.5 * t0);
    EXPECT_GT(top, 0.8 * tn);

    // With equal times the room is flat: 8 kHz decays like 125 Hz.
    const Stereo flat = Impulse(2.8, t0, t0);
    EXPECT_NEAR(DecayTime(OctaveBand(flat.l, 8000.0)), t0, 0.2 * t0);
}

TEST(CFdnReverb, EchoesAreDenseWithinFiftyMilliseconds)
{
    const Stereo ir = Impulse(0.7, 2.0f, 0.5f); // long enough for the late-tail window at 0.5 s
    const double nedL = EchoDensity(ir.l, 0.050), nedR = EchoDensity(ir.r, 0.050);
    const double perSecond = ReflectionsPerSecond(ir.l, 0.040, 0.060);
    std::printf("echo density at 50 ms: NED L %.2f R %.2f, %.0f reflections/s (40-60 ms)\n", nedL, nedR,
                perSecond);
    EXPECT_GT(nedL, 0.8);
    EXPECT_GT(nedR, 0.8);
    EXPECT_GE(perSecond, 1000);
    // The late tail is noise-like too: no sparse, metallic echo train.
    EXPECT_GT(EchoDensity(ir.l, 0.5), 0.85);

    // Sound arrives early enough to read as a room, not as a separate echo.
    size_t first = 0;
    while (first < ir.l.size() && std::fabs(ir.l[first]) < 1e-4f)
        ++first;
    EXPECT_LT(static_cast<double>(first) / kFs, 0.035);
}

TEST(CFdnReverb, LeftAndRightAreDecorrelated)
{
    // A mono click (both inputs equal, as the engine's pan-chorus mostly gives).
    const Stereo ir = Impulse(1.0, 2.0f, 0.5f);
    const size_t from = static_cast<size_t>(0.05 * kFs), to = static_cast<size_t>(0.9 * kFs);
    double worst = 0;
    for (int lag = -44; lag <= 44; ++lag)
        worst = std::max(worst, std::fabs(Correlation(ir.l, ir.r, from, to, lag)));
    std::printf("largest |L/R correlation| within +-1 ms: %.3f\n", worst);
    EXPECT_LT(worst, 0.2);
}

TEST(CFdnReverb, SustainedLevelAtOneKilohertzIsSteadyAcrossDecayTimes)
{
    const auto l = Noise(static_cast<size_t>(3 * kFs), 1), r = Noise(l.size(), 2);
    const auto band = [](const std::vector<float>& x) {
        const auto y = OctaveBand(x, 1000);
        double sq = 0;
        for (size_t i = y.size() / 2; i < y.size(); ++i)
            sq += y[i] * y[i];
        return std::sqrt(sq / static_cast<double>(y.size() / 2));
    };
    const double in = band(l);
    for (float t0 : {0.3f, 2.0f, 8.0f}) {
        const Stereo y = Render(l, r, t0, t0 / 4);
        EXPECT_NEAR(lwtest::Db(band(y.l) / in), 0.0, 2.0) << t0;
        EXPECT_NEAR(lwtest::Db(band(y.r) / in), 0.0, 2.0) << t0;
    }
}

TEST(CFdnReverb, LongSilentTailEndsInExactZerosWithoutSubnormals)
{
    std::vector<float> x(static_cast<size_t>(30 * kFs), 0.0f);
    x[0] = 1;
    const Stereo y = Render(x, x, 0.5f, 0.125f, 100, 128);
    size_t subnormal = 0;
    for (size_t i = 0; i < y.l.size(); ++i)
        subnormal += std::fpclassify(y.l[i]) == FP_SUBNORMAL || std::fpclassify(y.r[i]) == FP_SUBNORMAL;
    EXPECT_EQ(subnormal, 0u);
    // After 25 s of a 0.5 s decay the room is empty, not crawling towards zero.
    for (size_t i = static_cast<size_t>(25 * kFs); i < y.l.size(); ++i)
        ASSERT_TRUE(y.l[i] == 0.0f && y.r[i] == 0.0f) << i;
}

TEST(CFdnReverb, MixZeroIsDryAndResetEmptiesTheRoom)
{
    const auto l = Noise(4096, 3), r = Noise(4096, 4);
    const Stereo dry = Render(l, r, 2.0f, 0.5f, 0);
    EXPECT_EQ(dry.l, l);
    EXPECT_EQ(dry.r, r);

    CFdnReverb unit;
    unit.Initialize(kFs);
    Source src{l.data(), r.data()};
    unit.SetInputCallback(&Source::Pull, &src);
    float outL[1024], outR[1024];
    ASSERT_EQ(unit.Render(1024, outL, outR), CFdnReverb::kNoErr);
    unit.Reset();
    const std::vector<float> silence(1024, 0.0f);
    Source quiet{silence.data(), silence.data()};
    unit.SetInputCallback(&Source::Pull, &quiet);
    ASSERT_EQ(unit.Render(1024, outL, outR), CFdnReverb::kNoErr);
    EXPECT_EQ(std::vector<float>(outL, outL + 1024), silence);
}

TEST(CFdnReverb, RefusesWhatItCannotRender)
{
    CFdnReverb unit;
    float l[2048] = {}, r[2048] = {};
    EXPECT_EQ(unit.Render(16, l, r), CFdnReverb::kErrUninitialized);
    unit.Initialize(kFs);
    EXPECT_EQ(unit.Render(16, l, r), CFdnReverb::kErrNoConnection);
    Source src{l, r};
    unit.SetInputCallback(&Source::Pull, &src);
    EXPECT_EQ(unit.Render(1025, l, r), CFdnReverb::kErrTooManyFrames);
    EXPECT_EQ(unit.Render(1024, l, r), CFdnReverb::kNoErr);
    EXPECT_EQ(unit.SetParameter(3, 1), CFdnReverb::kErrInvalidParameter);
    unit.SetParameter(CFdnReverb::kDecayTimeAt0Hz, 100);
    EXPECT_EQ(unit.GetParameter(CFdnReverb::kDecayTimeAt0Hz), 20.0f);
}

TEST(CAudioReverb, MapsDecayTimeAndMixOntoTheUnit)
{
    CAudioReverb reverb;
    reverb.Init(0);
    const CFdnReverb* unit = reverb.Unit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->SampleRate(), 44100.0);
    EXPECT_EQ(unit->GetParameter(CFdnReverb::kRandomizeReflections), 300.0f);
    // After Clean: time 1 s, mix 0.5.
    EXPECT_EQ(unit->GetParameter(CFdnReverb::kDecayTimeAt0Hz), 1.0f);
    EXPECT_EQ(unit->GetParameter(CFdnReverb::kDecayTimeAtNyquist), 0.25f);
    EXPECT_EQ(unit->GetParameter(CFdnReverb::kDryWetMix), 37.5f);

    struct Case {
        float time, mix, t0, tn, percent;
    };
    for (const Case& c : {Case{2.0f, 1.0f, 2.0f, 0.5f, 75.0f}, Case{0.0f, 0.2f, 0.001f, 0.001f, 15.0f},
                          Case{0.002f, 0.0f, 0.002f, 0.001f, 0.0f}}) {
        reverb.Set(c.time, c.mix);
        EXPECT_FLOAT_EQ(unit->GetParameter(CFdnReverb::kDecayTimeAt0Hz), c.t0);
        EXPECT_FLOAT_EQ(unit->GetParameter(CFdnReverb::kDecayTimeAtNyquist), c.tn);
        EXPECT_FLOAT_EQ(unit->GetParameter(CFdnReverb::kDryWetMix), c.percent);
    }
}

TEST(CAudioReverb, UnchangedSettingsSendNothing)
{
    CAudioReverb reverb;
    reverb.Init(44100);
    CFdnReverb* unit = reverb.Unit();
    reverb.Set(2.0f, 0.4f);
    // Something else moved the unit; the stage only sends what changed.
    unit->SetParameter(CFdnReverb::kDecayTimeAt0Hz, 7);
    unit->SetParameter(CFdnReverb::kDryWetMix, 9);
    reverb.Set(2.0f, 0.4f);
    EXPECT_EQ(unit->GetParameter(CFdnReverb::kDecayTimeAt0Hz), 7.0f);
    EXPECT_EQ(unit->GetParameter(CFdnReverb::kDryWetMix), 9.0f);
    reverb.Set(2.0f, 0.8f);
    EXPECT_EQ(unit->GetParameter(CFdnReverb::kDecayTimeAt0Hz), 7.0f);
    EXPECT_EQ(unit->GetParameter(CFdnReverb::kDryWetMix), 60.0f);
    // Clean forgets what was sent.
    reverb.Clean();
    reverb.Set(2.0f, 0.8f);
    EXPECT_EQ(unit->GetParameter(CFdnReverb::kDecayTimeAt0Hz), 2.0f);
}

TEST(CAudioReverb, LongBlocksAreRenderedInPiecesOf1024)
{
    const auto l = Noise(2500, 5), r = Noise(2500, 6);
    CAudioReverb whole, pieces;
    whole.Init(44100);
    pieces.Init(44100);
    whole.Set(2, 1);
    pieces.Set(2, 1);
    std::vector<float> wl(2500), wr(2500), pl(2500), pr(2500);
    whole.Act(l.data(), r.data(), wl.data(), wr.data(), 2500);
    for (int w : {0, 1024, 2048}) {
        const int k = std::min(1024, 2500 - w);
        pieces.Act(l.data() + w, r.data() + w, pl.data() + w, pr.data() + w, k);
    }
    EXPECT_EQ(whole.SampleTime(), 2500.0);
    EXPECT_EQ(wl, pl);
    EXPECT_EQ(wr, pr);
    // The unit renders at most 1024 frames, so a wet result proves the pieces.
    EXPECT_NE(wl, l);

    // In place gives the same.
    CAudioReverb inplace;
    inplace.Init(44100);
    inplace.Set(2, 1);
    std::vector<float> il = l, ir = r;
    inplace.Act(il.data(), ir.data(), il.data(), ir.data(), 2500);
    EXPECT_EQ(il, wl);
}

TEST(CAudioReverb, PassesTheDryInputWhenTheUnitCannotRender)
{
    const auto l = Noise(3000, 7), r = Noise(3000, 8);
    std::vector<float> ol(3000, 9.0f), orr(3000, 9.0f);
    CAudioReverb none; // never initialised: no unit
    none.Set(2, 1);
    none.Act(l.data(), r.data(), ol.data(), orr.data(), 3000);
    EXPECT_EQ(ol, l);
    EXPECT_EQ(orr, r);

    CAudioReverb exited;
    exited.Init(44100);
    exited.Exit();
    std::fill(ol.begin(), ol.end(), 9.0f);
    exited.Act(l.data(), r.data(), ol.data(), orr.data(), 3000);
    EXPECT_EQ(ol, l);
}

TEST(CAudioReverb, RestsAtZeroMixAndResumesFromASilentRoom)
{
    CAudioReverb reverb;
    reverb.Init(kFs);
    std::vector<float> l(4096, 0.0f), r(4096, 0.0f), ol(4096), orr(4096);
    l[0] = r[0] = 1.0f;
    reverb.Set(2.0f, 1.0f);
    reverb.Act(l.data(), r.data(), ol.data(), orr.data(), 4096); // a tail starts ringing

    reverb.Set(2.0f, 0.0f); // mix off: the input passes exactly
    const auto noise = lwtest::Noise(4096, 9, 0.3f);
    reverb.Act(noise.data(), noise.data(), ol.data(), orr.data(), 4096);
    EXPECT_EQ(ol, noise);
    EXPECT_EQ(orr, noise);

    // Back on: the old tail is gone, silence stays silence, and a new
    // impulse rings as before.
    reverb.Set(2.0f, 1.0f);
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    reverb.Act(l.data(), r.data(), ol.data(), orr.data(), 4096);
    EXPECT_EQ(lwtest::Rms(ol), 0.0);
    l[0] = r[0] = 1.0f;
    reverb.Act(l.data(), r.data(), ol.data(), orr.data(), 4096);
    EXPECT_GT(lwtest::Rms(ol.data() + 2048, 2048), 1e-3);
}
