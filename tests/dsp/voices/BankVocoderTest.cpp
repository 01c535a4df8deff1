// The ROBOT voice heard through its output: note banks built here (rows of
// band-limited harmonics, or one sine per row), a voice whose level the
// output follows, formant shift by whole bands, the trial run that keeps no
// state and replays its noise, the fricative residue, missing rows, pause.

#include "dsp/filters/ButterWorth.h"
#include "dsp/voices/CBank.h"
#include "dsp/voices/CBankVocoder.h"
#include "dsp/filters/CFilter.h"
#include "support/Signals.h"
#include "support/Spectrum.h"
#include "support/Voices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace lw;

namespace {

constexpr int kBlock = 128;
constexpr double kFs = 44100;
constexpr double kBankFs = 11025;
constexpr int kNt = 2205; // 0.2 s: whole periods of every multiple of 5 Hz
constexpr float kThreshold = 0.001f;

// A vocoder as the engine sets it up; with a bank, one voice on it, played
// from its start.
std::unique_ptr<CBankVocoder> Robot(CBank* bank = nullptr)
{
    auto v = std::make_unique<CBankVocoder>();
    v->Init(24, 4);
    if (bank) {
        v->m_nKeys = 1;
        v->m_bank[0] = bank;
        bank->m_t = 0;
    }
    return v;
}

double BandHz(const CBankVocoder& v, int w) { return v.m_f[w] * kBankFs; }

// Rows of the harmonics of f0 (a multiple of 5 Hz), each harmonic in the row
// of the band nearest to it in log frequency: a note's bank.
void HarmonicBank(CBank& bank, const CBankVocoder& v, double f0, int rows = 24)
{
    std::vector<double> acc(static_cast<size_t>(24 * kNt), 0.0);
    for (int h = 1; h * f0 < 5300; ++h) {
        const double f = h * f0;
        int best = 0;
        for (int w = 1; w < 24; ++w)
            if (std::fabs(std::log(f / BandHz(v, w))) < std::fabs(std::log(f / BandHz(v, best))))
                best = w;
        for (int i = 0; i < kNt; ++i)
            acc[static_cast<size_t>(best * kNt + i)] += 6000 * std::sin(2 * std::numbers::pi * f * i / kBankFs);
    }
    std::vector<int16_t> s(acc.size());
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(std::lround(std::clamp(acc[i], -32767.0, 32767.0)));
    bank.Init(s.data(), rows, kNt);
}

// Row w: one sine at (about) band w's frequency, the multiple of 5 Hz nearest.
double SineRowHz(const CBankVocoder& v, int w) { return 5.0 * std::round(BandHz(v, w) / 5.0); }
void SineBank(CBank& bank, const CBankVocoder& v, int rows = 24)
{
    std::vector<int16_t> s(static_cast<size_t>(rows * kNt));
    for (int w = 0; w < rows; ++w)
        for (int i = 0; i < kNt; ++i)
            s[static_cast<size_t>(w * kNt + i)] = static_cast<int16_t>(
                std::lround(8000 * std::sin(2 * std::numbers::pi * SineRowHz(v, w) * i / kBankFs)));
    bank.Init(s.data(), rows, kNt);
}

// Streams x in engine blocks; pauseFrom pauses every block from that sample.
std::vector<float> Vocode(CBankVocoder& v, const std::vector<float>& x, size_t pauseFrom = SIZE_MAX)
{
    std::vector<float> out(x.size());
    for (size_t w = 0; w + kBlock <= x.size(); w += kBlock) {
        v.m_pause = w >= pauseFrom;
        v.Act(x.data() + w, out.data() + w, kBlock, true, kThreshold);
    }
    return out;
}

// White noise above 7 kHz: a sibilant.
std::vector<float> Sibilant(size_t n, unsigned seed)
{
    double a[kMaxDesignRoots], b[kMaxDesignRoots];
    int count = 0;
    ButterWorth(count, a, b, kFilterHigh, 6, 7000 / kFs);
    CFilter f;
    f.Set(kFilterHigh, count, a, b);
    auto x = lwtest::WhiteNoise(n, seed, 0.8f);
    f.Act(x.data(), x.data(), static_cast<int>(n));
    return x;
}

double HighPower(const std::vector<float>& x)
{
    const size_t n = 16384;
    const auto p = lwtest::PowerSpectrum(x.data() + x.size() - n, n);
    return lwtest::BandPower(p, kFs, 8000, 16000);
}

} // namespace

// A buzz at 130.8 Hz sung into the bank of a 220 Hz note: the output is
// the note, its level follows the voice's (12 dB up for 4 times the
// amplitude), and silence gives silence.
TEST(CBankVocoder, OutputIsTheNoteAtTheVoicesLevel)
{
    auto probe = Robot();
    CBank bank;
    HarmonicBank(bank, *probe, 220);
    const size_t n = 22050, tail = 11025;
    double level[2] = {};
    const double amps[2] = {0.02, 0.08};
    for (int k = 0; k < 2; ++k) {
        auto v = Robot(&bank);
        const auto out = Vocode(*v, lwtest::Buzz(130.8, kFs, n, amps[k]));
        const float* t = out.data() + n - tail;
        EXPECT_NEAR(lwtest::EstimatePitch(t, tail, kFs), 220.0, 1.0);
        const auto p = lwtest::PowerSpectrum(out.data() + n - 8192, 8192);
        // The rest is the interpolation's images above 5.5 kHz.
        EXPECT_GT(lwtest::HarmonicFraction(p, kFs, 220, 12), 0.93);
        level[k] = lwtest::Rms(t, tail);
    }
    EXPECT_NEAR(lwtest::Db(level[1] / level[0]), 12.04, 1.0);

    auto v = Robot(&bank);
    const auto quiet = Vocode(*v, std::vector<float>(n, 0.0f));
    EXPECT_LT(lwtest::Rms(quiet.data() + n - tail, tail), 1e-4 * level[0]);
}

// Carrier row l + shift takes band l's envelope: a tone at band 12's
// frequency sounds the row of band 12 + shift; half a band shares it
// between two rows.
TEST(CBankVocoder, FormantShiftMovesEnvelopesToOtherRows)
{
    auto probe = Robot();
    CBank bank;
    SineBank(bank, *probe);
    const size_t n = 22050, tail = 11025;
    const auto voice = lwtest::Sine(BandHz(*probe, 12), kFs, n, 0.2);
    auto rowLevels = [&](float shift) {
        auto v = Robot(&bank);
        v->m_formantshift = shift;
        const auto out = Vocode(*v, voice);
        std::vector<double> a(24);
        for (int w = 0; w < 24; ++w)
            a[static_cast<size_t>(w)] = lwtest::ToneAmplitude(out.data() + n - tail, tail, SineRowHz(*v, w), kFs);
        return a;
    };
    for (const float shift : {0.0f, 1.0f, -1.0f, 3.0f}) {
        const auto a = rowLevels(shift);
        EXPECT_EQ(std::max_element(a.begin(), a.end()) - a.begin(), 12 + static_cast<int>(shift)) << shift;
    }
    const auto half = rowLevels(0.5f);
    EXPECT_NEAR(lwtest::Db(half[13] / half[12]), 0.0, 2.0);
    EXPECT_GT(lwtest::Db(half[13] / half[14]), 6.0);
    EXPECT_GT(lwtest::Db(half[12] / half[11]), 6.0);
}

// Hosts may cut the engine's blocks short: blocks of a few samples (one or
// no decimated sample each) sound like full ones, borrowed envelopes of a
// fractional formant shift included.
TEST(CBankVocoder, ShortBlocksSoundLikeFullOnes)
{
    auto probe = Robot();
    CBank bank;
    SineBank(bank, *probe);
    const size_t n = 22050, tail = 11025;
    const auto voice = lwtest::Sine(BandHz(*probe, 12), kFs, n, 0.2);
    auto rows = [&](int block) {
        auto v = Robot(&bank);
        v->m_formantshift = 1.5f; // rows 13 and 14 each half borrowed
        std::vector<float> out(n);
        for (size_t w = 0; w + static_cast<size_t>(block) <= n; w += static_cast<size_t>(block))
            v->Act(voice.data() + w, out.data() + w, block, true, kThreshold);
        std::vector<double> a;
        for (int w : {13, 14})
            a.push_back(lwtest::ToneAmplitude(out.data() + n - tail, tail, SineRowHz(*v, w), kFs));
        return a;
    };
    const auto full = rows(kBlock);
    for (const int block : {1, 2, 4, 6}) {
        const auto a = rows(block);
        for (size_t k = 0; k < 2; ++k)
            EXPECT_NEAR(lwtest::Db(a[k] / full[k]), 0.0, 0.5) << block << " row " << 13 + k;
    }
}

// The trial run: a vocoder that heard a trial and then the real block
// sounds exactly like one that heard only the real block, now and in every
// later block, whatever changed between the two calls. With nothing
// changed the trial sounds like the start of the real block.
TEST(CBankVocoder, TrialRunKeepsNoState)
{
    struct Config {
        int strobe;
        float shift;
        int note; // 0: 220 Hz bank, 1: 330 Hz bank
    };
    struct Case {
        const char* what;
        Config before, after;
    };
    const Case cases[] = {
        {"nothing changes", {1, 0, 0}, {1, 0, 0}},
        {"strobe period changes", {3000, 0, 0}, {5000, 0, 0}},
        {"note changes", {1, 0, 0}, {1, 0, 1}},
        {"formant shift changes", {2000, -0.5f, 1}, {1, 1.25f, 1}},
    };
    const size_t n = 40 * kBlock;
    auto voice = lwtest::Vowel(130.8, kFs, n, 700, 2200, 0.1);
    const auto hiss = Sibilant(n, 3);
    for (size_t i = n / 2; i < n; ++i)
        voice[i] += hiss[i]; // the residue takes part too
    for (const Case& c : cases) {
        auto x = Robot(), y = Robot();
        CBank bx[2], by[2];
        for (int k = 0; k < 2; ++k) {
            HarmonicBank(bx[k], *x, k == 0 ? 220 : 330);
            HarmonicBank(by[k], *y, k == 0 ? 220 : 330);
        }
        auto apply = [](CBankVocoder& v, CBank* banks, const Config& cfg) {
            v.m_nKeys = 2;
            v.m_bank[0] = &banks[cfg.note];
            v.m_bank[1] = &banks[1 - cfg.note];
            v.m_ntstrobo = cfg.strobe;
            v.m_formantshift = cfg.shift;
        };
        apply(*x, bx, c.before);
        apply(*y, by, c.before);
        std::vector<float> ox(kBlock), oy(kBlock), trial(80);
        size_t w = 0;
        // 24 blocks leave the strobe counter past the old period's end.
        for (; w < 24 * kBlock; w += kBlock) {
            x->Act(voice.data() + w, ox.data(), kBlock, true, kThreshold);
            y->Act(voice.data() + w, oy.data(), kBlock, true, kThreshold);
        }
        x->Act(voice.data() + w, trial.data(), 80, false, kThreshold);
        apply(*x, bx, c.after);
        apply(*y, by, c.after);
        for (; w < n; w += kBlock) {
            x->Act(voice.data() + w, ox.data(), kBlock, true, kThreshold);
            y->Act(voice.data() + w, oy.data(), kBlock, true, kThreshold);
            ASSERT_EQ(ox, oy) << c.what << " at " << w;
        }
        EXPECT_GT(lwtest::Rms(oy), 1e-3) << c.what;
        EXPECT_EQ(bx[0].m_t, by[0].m_t) << c.what;
        EXPECT_EQ(bx[1].m_t, by[1].m_t) << c.what;
        if (c.before.strobe == c.after.strobe && c.before.shift == c.after.shift && c.before.note == c.after.note) {
            x = Robot();
            y = Robot();
            apply(*y, by, c.before);
            by[0].m_t = by[1].m_t = 0;
            std::vector<float> real(kBlock), heard(80);
            apply(*x, bx, c.before);
            bx[0].m_t = bx[1].m_t = 0;
            x->Act(voice.data(), heard.data(), 80, false, kThreshold);
            y->Act(voice.data(), real.data(), kBlock, true, kThreshold);
            EXPECT_EQ(heard, std::vector<float>(real.begin(), real.begin() + 80));
        }
    }
}

// While paused the residue is noise; the noise a trial drew is what the
// following real block plays, so the cross-fade joins two identical noises.
TEST(CBankVocoder, PausedTrialNoiseIsReplayed)
{
    auto v = Robot();
    CBank bank;
    HarmonicBank(bank, *v, 220);
    v->m_nKeys = 1;
    v->m_bank[0] = &bank;
    auto voice = Sibilant(8192, 4);
    const auto sung = lwtest::Vowel(130.8, kFs, 8192, 700, 2200, 0.1);
    for (size_t i = 0; i < voice.size(); ++i)
        voice[i] += sung[i];
    Vocode(*v, voice);
    v->m_pause = true;
    std::vector<float> trial(80), real(kBlock), next(kBlock);
    v->Act(voice.data(), trial.data(), 80, false, kThreshold);
    v->Act(voice.data(), real.data(), kBlock, true, kThreshold);
    EXPECT_EQ(trial, std::vector<float>(real.begin(), real.begin() + 80));
    v->Act(voice.data() + kBlock, next.data(), kBlock, true, kThreshold);
    EXPECT_NE(std::vector<float>(next.begin(), next.begin() + 80), trial);

    // The paused residue is heard above the bank's band: noise, not silence.
    std::vector<float> paused(16384);
    for (size_t w = 0; w < paused.size(); w += kBlock)
        v->Act(voice.data(), paused.data() + w, kBlock, true, kThreshold);
    EXPECT_GT(HighPower(paused), 1e-3 * HighPower(Sibilant(paused.size(), 4)));
}

// A sibilant (noise above 7 kHz) is passed above the bank's band at
// m_fricvolume x 0.5 per voice: -6 dB for one voice at full volume. A low
// voiced sound leaves nearly no residue.
TEST(CBankVocoder, FricativeResidueCarriesSibilants)
{
    auto probe = Robot();
    CBank bank;
    HarmonicBank(bank, *probe, 220);
    const size_t n = 32768;
    const auto hiss = Sibilant(n, 5);
    struct Case {
        float volume;
        double db;
    };
    double full = 0;
    for (const Case c : {Case{1.0f, -6.0}, Case{0.5f, -12.0}, Case{0.0f, -999}}) {
        auto v = Robot(&bank);
        v->m_fricvolume = c.volume;
        const double db = 10 * std::log10(HighPower(Vocode(*v, hiss)) / HighPower(hiss));
        if (c.volume > 0)
            EXPECT_NEAR(db, c.db, 1.0) << c.volume;
        else
            EXPECT_LT(db, full - 25.0);
        if (c.volume == 1.0f)
            full = db;
    }
    // The residue of a low voiced sound: what full volume adds to the output.
    const auto buzz = lwtest::Buzz(130.8, kFs, n, 0.05, 1500);
    std::vector<float> out[2];
    for (int k = 0; k < 2; ++k) {
        auto v = Robot(&bank);
        v->m_fricvolume = static_cast<float>(k);
        out[k] = Vocode(*v, buzz);
    }
    std::vector<float> residue(n);
    for (size_t i = 0; i < n; ++i)
        residue[i] = out[1][i] - out[0][i];
    EXPECT_LT(lwtest::Rms(residue), 0.02 * lwtest::Rms(hiss));
}

// A voice without a bank, with an empty bank, or with a bank short of rows
// is silent in the bands it lacks; the bands it has still play.
TEST(CBankVocoder, MissingRowsAreSilent)
{
    auto probe = Robot();
    CBank full, half, empty;
    SineBank(full, *probe);
    SineBank(half, *probe, 12);
    const size_t n = 16384;
    const auto voice = lwtest::Buzz(100, kFs, n, 0.05, 5500);
    const double split = 0.5 * (SineRowHz(*probe, 11) + SineRowHz(*probe, 12));
    struct Case {
        const char* what;
        CBank* bank;
    };
    for (const Case c : {Case{"no bank", nullptr}, Case{"empty bank", &empty}, Case{"12 rows", &half},
                         Case{"24 rows", &full}}) {
        auto v = Robot();
        v->m_nKeys = 1;
        v->m_bank[0] = c.bank;
        v->m_fricvolume = 0; // the bank part alone
        const auto out = Vocode(*v, voice);
        const auto p = lwtest::PowerSpectrum(out.data() + n - 8192, 8192);
        const double low = lwtest::BandPower(p, kFs, 0, split), high = lwtest::BandPower(p, kFs, split, kFs / 2);
        if (c.bank == nullptr || c.bank == &empty) {
            EXPECT_EQ(out, std::vector<float>(n, 0.0f)) << c.what;
        } else if (c.bank == &half) {
            EXPECT_GT(low, 0.0) << c.what;
            EXPECT_LT(high, 1e-3 * low) << c.what; // the interpolation's images
        } else {
            EXPECT_GT(high, 0.1 * low) << c.what;
        }
    }
}

// Pause holds the band envelopes: the voice stops, the note plays on at its
// level. Without the pause it falls silent.
TEST(CBankVocoder, PauseFreezesTheEnvelopes)
{
    auto probe = Robot();
    CBank bank;
    HarmonicBank(bank, *probe, 220);
    const size_t half = 16384;
    auto voice = lwtest::Vowel(130.8, kFs, 2 * half, 700, 2200, 0.1);
    std::fill(voice.begin() + half, voice.end(), 0.0f);
    for (const bool pause : {true, false}) {
        auto v = Robot(&bank);
        v->m_fricvolume = 0;
        const auto out = Vocode(*v, voice, pause ? half : SIZE_MAX);
        const double before = lwtest::Rms(out.data() + half - 4410, 4410);
        const double after = lwtest::Rms(out.data() + 2 * half - 4410, 4410);
        if (pause)
            EXPECT_NEAR(lwtest::Db(after / before), 0.0, 0.5);
        else
            EXPECT_LT(lwtest::Db(after / before), -40.0);
    }
}
