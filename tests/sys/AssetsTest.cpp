// The data sets embedded in the binary, read the way the engine reads them:
// the robot banks of the ROBOT voice and the noise loop of the BREATH voice.

#include "sys/assets/CAssets.h"
#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/CPacker.h"
#include "sys/codec/AudioFile.h"
#include "support/Signals.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>
#include <unistd.h>

using namespace lw;
using Bytes = std::vector<uint8_t>;

namespace {

int16_t Int16At(const Bytes& b, size_t at)
{
    return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t UInt32At(const Bytes& b, size_t at)
{
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

struct Bank {
    int nt = 0;
    int nf = 0;
    std::vector<std::vector<float>> rows;
};

Bank ParseBank(const Bytes& file)
{
    Bank bank;
    bank.nt = Int16At(file, 0);
    bank.nf = Int16At(file, 2);
    for (int w = 0; w < bank.nf; ++w) {
        std::vector<float> row(static_cast<size_t>(bank.nt));
        for (int t = 0; t < bank.nt; ++t)
            row[static_cast<size_t>(t)] = Int16At(file, 4 + 2 * (static_cast<size_t>(w) * bank.nt + t));
        bank.rows.push_back(std::move(row));
    }
    return bank;
}

const CPlist& RobotBanks()
{
    static const CPlist banks = CAssets::DictionaryFromDataSet("Robot Banks").value_or(CPlist());
    return banks;
}

Bank BankOfNote(int note)
{
    char key[32];
    std::snprintf(key, sizeof key, "bank %d.bank", note);
    const CPlist* entry = RobotBanks().Find(key);
    return entry && entry->AsData() ? ParseBank(*entry->AsData()) : Bank{};
}

// A row repeated to fill n samples: the loop as the vocoder plays it.
std::vector<float> Tiled(const std::vector<float>& row, size_t n)
{
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = row[i % row.size()];
    return out;
}

// Centre of the bank vocoder's analysis band i: four bands per octave at
// 11025 Hz, band 23 highest.
double BandCentre(int band)
{
    const double q = std::exp2(-0.25);
    return std::pow(q, 23 - band) * (0.5 * q + 0.5) * 0.5 * 11025.0;
}

std::vector<float> NoiseLoopSamples()
{
    const auto audio = CAssets::DictionaryFromDataSet("Audio");
    if (!audio || !audio->Find("LW Noise Loop.wav") || !audio->Find("LW Noise Loop.wav")->AsData())
        return {};
    const Bytes& wav = *audio->Find("LW Noise Loop.wav")->AsData();
    std::vector<float> x;
    for (size_t at = 44; at + 1 < wav.size(); at += 2)
        x.push_back(Int16At(wav, at) / 32768.0f);
    return x;
}

} // namespace

TEST(Assets, MissingDataSetsGiveNothing)
{
    EXPECT_FALSE(CAssets::DataSet("No Such Data Set"));
    EXPECT_FALSE(CAssets::DictionaryFromDataSet("No Such Data Set"));
    ASSERT_TRUE(CAssets::DataSet("Robot Banks"));

    CAssets::OverrideDataSetForTesting("Robot Banks", std::nullopt);
    EXPECT_FALSE(CAssets::DataSet("Robot Banks"));
    EXPECT_FALSE(CAssets::DictionaryFromDataSet("Robot Banks"));

    // Data that holds no dictionary reads as data but not as a dictionary.
    CAssets::OverrideDataSetForTesting("Audio", Bytes{'w', 'a', 'v'});
    EXPECT_EQ(CAssets::DataSet("Audio"), (Bytes{'w', 'a', 'v'}));
    EXPECT_FALSE(CAssets::DictionaryFromDataSet("Audio"));

    CAssets::RestoreDataSetsForTesting();
    EXPECT_TRUE(CAssets::DictionaryFromDataSet("Robot Banks"));
    EXPECT_TRUE(CAssets::DictionaryFromDataSet("Audio"));
}

TEST(Assets, ReplacedDataSetIsUnpacked)
{
    CPlist d;
    d.Set("bank 0.bank", CPlist(Bytes{1, 2, 3}));
    const Bytes packed = CPacker::Pack(*CPackedDictionary::Encode(d), CPacker::Mode::G, 5);
    CAssets::OverrideDataSetForTesting("Robot Banks", packed);
    const auto read = CAssets::DictionaryFromDataSet("Robot Banks");
    CAssets::RestoreDataSetsForTesting();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, d);
}

TEST(Assets, BuiltInDataSetsArePacked)
{
    // The content ships scrambled; DataSet hands out the plain form.
    for (const char* name : {"Robot Banks", "Audio"}) {
        const auto plain = CAssets::DataSet(name);
        ASSERT_TRUE(plain) << name;
        EXPECT_EQ(CPacker::Header(*plain, 8), "PemuDct1") << name;
    }
}

TEST(RobotBanks, EveryNoteHasAWellFormedBank)
{
    const CPlist& banks = RobotBanks();
    EXPECT_EQ(banks.Count(), 128u);
    for (int note = -48; note <= 79; ++note) {
        char key[32];
        std::snprintf(key, sizeof key, "bank %d.bank", note);
        const CPlist* entry = banks.Find(key);
        ASSERT_TRUE(entry && entry->AsData()) << key;
        const Bytes& file = *entry->AsData();
        ASSERT_GE(file.size(), 4u) << key;
        const int nt = Int16At(file, 0);
        const int nf = Int16At(file, 2);
        EXPECT_GE(nf, 24) << key;
        EXPECT_GE(nt, 512) << key;
        EXPECT_LE(nt, 2048) << key;
        EXPECT_EQ(file.size(), 4u + 2u * static_cast<size_t>(nt) * static_cast<size_t>(nf)) << key;
    }
}

TEST(RobotBanks, RowLoopsPlayTheNoteInTune)
{
    // Each row loops after m_nt samples; for the pitch to stay put, m_nt must
    // hold a whole number of the note's periods to within a cent.
    for (int note = -48; note <= 52; note += 5) {
        const Bank bank = BankOfNote(note);
        const double f0 = 130.8 * std::exp2(note / 12.0);
        const double periods = bank.nt * f0 / 11025.0;
        const double loopPitch = std::round(periods) * 11025.0 / bank.nt;
        EXPECT_LT(std::fabs(1200.0 * std::log2(loopPitch / f0)), 1.0) << "note " << note;
    }
}

TEST(RobotBanks, RowsOf220HzAreItsHarmonicsBandByBand)
{
    const Bank bank = BankOfNote(9);
    ASSERT_EQ(bank.nf, 24);
    const double fs = 11025.0, f0 = 220.0;
    const size_t n = 16384;
    double fundamentalByRow[24];
    for (int w = 0; w < 24; ++w) {
        const auto& row = bank.rows[static_cast<size_t>(w)];
        const float peak = std::fabs(*std::max_element(row.begin(), row.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
        // Even the bands below the note hear its fundamental faintly.
        ASSERT_GT(peak, 20.0f) << "row " << w << " is silent";
        const auto x = Tiled(row, n);
        const auto p = lwtest::PowerSpectrum(x.data(), n);
        EXPECT_GT(lwtest::HarmonicFraction(p, fs, f0, 3.0), 0.999) << "row " << w;
        fundamentalByRow[w] = lwtest::BandPower(p, fs, f0 - 3, f0 + 3);

        // A band-pass: the strongest harmonic is one of the two around the
        // band's centre (the fundamental for bands below it).
        size_t strongest = 1;
        double strongestPower = 0;
        for (size_t h = 1; h * f0 < fs / 2; ++h) {
            const double power = lwtest::BandPower(p, fs, h * f0 - 3, h * f0 + 3);
            if (power > strongestPower) {
                strongestPower = power;
                strongest = h;
            }
        }
        const double centre = BandCentre(w);
        const auto below = static_cast<size_t>(std::max(1.0, std::floor(centre / f0)));
        const auto above = static_cast<size_t>(std::max(1.0, std::ceil(centre / f0)));
        EXPECT_TRUE(strongest == below || strongest == above)
            << "row " << w << " centred at " << centre << " Hz peaks at harmonic " << strongest;
    }
    // Band 5 (224 Hz) carries the fundamental, louder than any other row.
    const double total = std::accumulate(std::begin(fundamentalByRow), std::end(fundamentalByRow), 0.0);
    EXPECT_EQ(std::max_element(std::begin(fundamentalByRow), std::end(fundamentalByRow)) - std::begin(fundamentalByRow), 5);
    EXPECT_GT(fundamentalByRow[5] / total, 0.5);
}

TEST(RobotBanks, RowsUseTheSampleRangeWithoutClipping)
{
    // One gain for a whole bank: the band balance is the buzz's own, the
    // loudest row stands well over the int16 rounding noise (70 dB over its
    // 0.29 LSB), no sample sits at the limit, and the bands above the note
    // are as loud, on average, from note to note.
    double levels[3];
    int i = 0;
    for (int note : {-12, 12, 36}) {
        const Bank bank = BankOfNote(note);
        float peak = 0;
        double loudest = 0;
        for (const auto& row : bank.rows) {
            peak = std::max(peak, lwtest::Peak(row));
            loudest = std::max(loudest, lwtest::Rms(row));
        }
        EXPECT_GT(loudest, 0.29 * std::pow(10.0, 70 / 20.0)) << "note " << note;
        EXPECT_LT(peak, 32767.0f) << "note " << note;
        // Bands 12 ... 22 (0.8 ... 4.3 kHz) lie above every one of these
        // fundamentals.
        double power = 0;
        for (int w = 12; w <= 22; ++w) {
            const auto& row = bank.rows[static_cast<size_t>(w)];
            power += std::inner_product(row.begin(), row.end(), row.begin(), 0.0) / static_cast<double>(row.size());
        }
        levels[i++] = power;
    }
    EXPECT_LT(std::fabs(10 * std::log10(levels[1] / levels[0])), 2.0);
    EXPECT_LT(std::fabs(10 * std::log10(levels[2] / levels[0])), 2.0);
}

TEST(RobotBanks, RowsHaveFlatEnvelopesSoLoudVowelsKeepHeadroom)
{
    // A loud vowel drives a few neighbouring bands. If the harmonics inside
    // a band lined up, each period would be one sharp pulse standing 11 to
    // 14 dB over the row's level on low notes, and the voice would clip long
    // before it sounded loud. Bands 8 ... 22 (0.3 ... 4.3 kHz) hold several
    // harmonics of these notes.
    auto crest = [](const std::vector<float>& x) { return lwtest::Db(lwtest::Peak(x) / lwtest::Rms(x)); };
    for (int note : {-24, -12, 0}) {
        const Bank bank = BankOfNote(note);
        ASSERT_EQ(bank.rows.size(), 24u) << "note " << note;
        for (int w = 8; w <= 22; ++w) {
            const auto& row = bank.rows[static_cast<size_t>(w)];
            EXPECT_LT(crest(row), 8.0) << "note " << note << ", band " << w;
            // Three bands together, as a formant sounds them.
            std::vector<float> formant(row.size());
            for (size_t t = 0; t < row.size(); ++t)
                formant[t] = bank.rows[static_cast<size_t>(w - 1)][t] + row[t] + bank.rows[static_cast<size_t>(w + 1)][t];
            EXPECT_LT(crest(formant), 9.5) << "note " << note << ", bands " << w - 1 << " ... " << w + 1;
        }
    }
}

TEST(NoiseLoop, IsA16BitMonoWavOfOneToTwoSeconds)
{
    const auto audio = CAssets::DictionaryFromDataSet("Audio");
    ASSERT_TRUE(audio);
    const CPlist* entry = audio->Find("LW Noise Loop.wav");
    ASSERT_TRUE(entry && entry->AsData());
    const Bytes& wav = *entry->AsData();
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(UInt32At(wav, 4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(UInt32At(wav, 16), 16u);
    EXPECT_EQ(UInt32At(wav, 20), 1u | (1u << 16)); // PCM, mono
    EXPECT_EQ(UInt32At(wav, 24), 44100u);
    EXPECT_EQ(UInt32At(wav, 28), 88200u);
    EXPECT_EQ(UInt32At(wav, 32), 2u | (16u << 16)); // 2 bytes a frame, 16 bits
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(UInt32At(wav, 40), wav.size() - 44);
    const size_t samples = (wav.size() - 44) / 2;
    EXPECT_GE(samples, 44100u);
    EXPECT_LE(samples, 88200u);
}

TEST(NoiseLoop, BreathPulsesAt130Point8Hz)
{
    const std::vector<float> x = NoiseLoopSamples();
    ASSERT_FALSE(x.empty());
    const size_t n = x.size();
    // Envelope: power smoothed over 1 ms, read around the loop.
    std::vector<double> env(n);
    const size_t span = 44;
    double acc = 0;
    for (size_t i = 0; i < span; ++i)
        acc += x[n - span + i] * x[n - span + i];
    for (size_t i = 0; i < n; ++i) {
        acc += x[i] * x[i] - x[(i + n - span) % n] * x[(i + n - span) % n];
        env[i] = acc;
    }
    const double mean = std::accumulate(env.begin(), env.end(), 0.0) / n;
    for (double& e : env)
        e -= mean;
    auto correlation = [&](size_t lag) {
        double s = 0;
        for (size_t i = 0; i < n; ++i)
            s += env[i] * env[(i + lag) % n];
        return s;
    };
    const double zero = correlation(0);
    // Search 80 ... 200 Hz.
    size_t bestLag = 0;
    double best = -1e300;
    std::vector<double> c(600);
    for (size_t lag = 220; lag < 552; ++lag) {
        c[lag] = correlation(lag);
        if (c[lag] > best) {
            best = c[lag];
            bestLag = lag;
        }
    }
    ASSERT_GT(bestLag, 220u);
    ASSERT_LT(bestLag, 551u);
    const double a = c[bestLag - 1], b = c[bestLag], d = c[bestLag + 1];
    const double lag = bestLag + 0.5 * (a - d) / (a - 2 * b + d);
    EXPECT_NEAR(44100.0 / lag, 130.8, 1.308);
    // Strongly pulsed: the envelope one period later is much like itself.
    EXPECT_GT(best / zero, 0.5);

    // Breathy: most of the power lies between the harmonics, not on them.
    const size_t m = 65536;
    const auto p = lwtest::PowerSpectrum(x.data(), m);
    EXPECT_LT(lwtest::HarmonicFraction(p, 44100.0, 130.8, 3.0), 0.5);
}

TEST(NoiseLoop, LoopsWithoutASeam)
{
    const std::vector<float> x = NoiseLoopSamples();
    ASSERT_GT(x.size(), 1000u);
    std::vector<float> jumps;
    for (size_t i = 1; i < x.size(); ++i)
        jumps.push_back(std::fabs(x[i] - x[i - 1]));
    const float seam = std::fabs(x.front() - x.back());
    std::sort(jumps.begin(), jumps.end());
    const float typical = jumps[jumps.size() * 9 / 10];
    EXPECT_LE(seam, typical) << "seam " << seam << ", 90th percentile of jumps " << typical;

    // The level around the loop point matches the level the loop keeps
    // elsewhere: no dip or burst where the generator's passes meet.
    auto rms = [&](size_t from, size_t count) {
        double s = 0;
        for (size_t i = 0; i < count; ++i)
            s += static_cast<double>(x[(from + i) % x.size()]) * x[(from + i) % x.size()];
        return std::sqrt(s / count);
    };
    const double whole = rms(0, x.size());
    const size_t periods10 = 3372; // ten periods
    EXPECT_NEAR(rms(x.size() - periods10 / 2, periods10) / whole, 1.0, 0.2);
}

TEST(IntroSounds, BothPlayThroughTheAudioReader)
{
    const auto audio = CAssets::DictionaryFromDataSet("Audio");
    ASSERT_TRUE(audio);
    const struct {
        const char* name;
        double seconds;
    } sounds[] = {{"LW Intro.m4a", 2.2}, {"LW Hydro.wav", 1.5}};
    for (const auto& s : sounds) {
        const CPlist* entry = audio->Find(s.name);
        ASSERT_TRUE(entry && entry->AsData()) << s.name;
        const std::string path = (std::filesystem::temp_directory_path() / ("lw-intro-" + std::to_string(::getpid()))).string();
        {
            std::ofstream f(path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(entry->AsData()->data()), static_cast<std::streamsize>(entry->AsData()->size()));
        }
        CAudioData data;
        std::string error;
        ASSERT_TRUE(ReadAudioFile(path, data, error)) << s.name << ": " << error;
        std::filesystem::remove(path);
        EXPECT_NEAR(static_cast<double>(data.Frames()) / data.sampleRate, s.seconds, 0.01) << s.name;
        const float peak = lwtest::Peak(data.samples);
        EXPECT_GT(peak, 0.5f) << s.name;
        EXPECT_LT(peak, 0.99f) << s.name;
    }
}
