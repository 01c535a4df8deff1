// Every voice heard through the renderer: pitch, level following, silence,
// MIDI notes and the arpeggiator.

#include "engine/CEngine.h"
#include "support/RenderFixture.h"
#include "support/Signals.h"
#include "support/Voices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>

namespace {

constexpr int kFs = 44100;

// A sung-like tone: harmonics falling 6 dB per octave.
std::vector<float> Sung(double f0, double seconds, double amplitude)
{
    std::vector<float> x(static_cast<size_t>(seconds * kFs));
    for (size_t i = 0; i < x.size(); ++i) {
        double s = 0;
        for (int k = 1; k <= 12; ++k)
            s += std::sin(2 * std::numbers::pi * k * f0 * static_cast<double>(i) / kFs) / k;
        x[i] = static_cast<float>(amplitude * s);
    }
    return x;
}

double PitchAt(const std::vector<float>& x, double from, double seconds = 0.25)
{
    return lwtest::EstimatePitch(x.data() + static_cast<size_t>(from * kFs), static_cast<size_t>(seconds * kFs), kFs, 80, 1000);
}

double RmsAt(const std::vector<float>& x, double from, double seconds)
{
    return lwtest::Rms(x.data() + static_cast<size_t>(from * kFs), static_cast<size_t>(seconds * kFs));
}

// A format-0 Standard MIDI File at 120 beats per minute, 480 ticks per beat
// (960 ticks per second): (seconds, status, data1, data2) events.
void WriteMidi(const std::string& path, const std::vector<std::array<double, 4>>& events)
{
    std::vector<uint8_t> track;
    double last = 0;
    for (const auto& e : events) {
        uint32_t delta = static_cast<uint32_t>(std::lround((e[0] - last) * 960));
        last = e[0];
        uint8_t vlq[4];
        int n = 0;
        vlq[n++] = delta & 0x7F;
        while (delta >>= 7)
            vlq[n++] = static_cast<uint8_t>(0x80 | (delta & 0x7F));
        while (n)
            track.push_back(vlq[--n]);
        track.push_back(static_cast<uint8_t>(e[1]));
        track.push_back(static_cast<uint8_t>(e[2]));
        track.push_back(static_cast<uint8_t>(e[3]));
    }
    for (uint8_t b : {0x00, 0xFF, 0x2F, 0x00})
        track.push_back(b);
    std::ofstream f(path, std::ios::binary);
    const uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    f.write(reinterpret_cast<const char*>(header), sizeof(header));
    const uint32_t len = static_cast<uint32_t>(track.size());
    const uint8_t lenBytes[] = {static_cast<uint8_t>(len >> 24), static_cast<uint8_t>(len >> 16), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
    f.write(reinterpret_cast<const char*>(lenBytes), 4);
    f.write(reinterpret_cast<const char*>(track.data()), static_cast<std::streamsize>(track.size()));
}

// A sung vowel peaking at -6 dBFS after its first half second: the harmonics
// of f0 (with a little vibrato) shaped by three formant resonances. Unlike
// lwtest::Vowel, whose spread phases keep its crest low, the harmonics start
// in phase, as a voice's glottal pulses line them up, so -6 dBFS is the
// level of a real loud vowel.
std::vector<float> SungVowel(double f0, const std::array<double, 3>& formants, double seconds)
{
    constexpr double kWidths[3] = {100, 140, 200};
    std::vector<double> y(static_cast<size_t>(seconds * kFs));
    for (int k = 1; k * f0 < 5000; ++k) {
        double a = 0;
        for (int j = 0; j < 3; ++j)
            a += 1 / std::hypot(1.0, (k * f0 - formants[static_cast<size_t>(j)]) / (kWidths[j] / 2));
        a /= std::sqrt(k);
        for (size_t i = 0; i < y.size(); ++i) {
            const double t = static_cast<double>(i) / kFs;
            y[i] += a * std::sin(2 * std::numbers::pi * k * f0 * (t - 0.005 / (2 * std::numbers::pi * 5) * std::cos(2 * std::numbers::pi * 5 * t)));
        }
    }
    double peak = 0;
    for (size_t i = static_cast<size_t>(0.5 * kFs); i < y.size(); ++i)
        peak = std::max(peak, std::fabs(y[i])); // doubles: lwtest::Peak takes floats
    std::vector<float> x(y.size());
    for (size_t i = 0; i < y.size(); ++i)
        x[i] = static_cast<float>(0.5 * y[i] / peak);
    return x;
}

} // namespace

class VoicesRender : public lwtest::RenderFixture {
protected:
    std::string sung, silence;
    void SetUp() override
    {
        RenderFixture::SetUp();
        sung = WriteMono("sung.wav", Sung(150, 3.0, 0.15), kFs);
        silence = WriteMono("silence.wav", std::vector<float>(2 * kFs, 0.0f), kFs);
    }
    std::vector<float> Render(const std::string& args, const std::string& in)
    {
        std::string err;
        EXPECT_EQ(Run("-q " + args + " " + in + " " + Path("out.wav"), err), 0) << err;
        return Left(Path("out.wav"));
    }
};

TEST_F(VoicesRender, NaturalWithTrackingSingsOneOctaveUp)
{
    const auto y = Render("--set Voice_Mode=natu --set Pitch_Tracking=true --set Pitch_Shift=1", sung);
    EXPECT_NEAR(PitchAt(y, 1.5), 300.0, 3.0);
}

TEST_F(VoicesRender, RobotOnKey57SingsTheA)
{
    const auto y = Render("--set Voice_Mode=robo --keys 57", sung);
    EXPECT_NEAR(PitchAt(y, 1.5), 220.0, 2.2);
    EXPECT_GT(RmsAt(y, 1.0, 1.0), 0.02);
}

TEST_F(VoicesRender, VocodedVoicesFollowTheVoicesLoudness)
{
    std::vector<float> phrase = Sung(150, 3.0, 0.05);
    for (size_t i = static_cast<size_t>(1.5 * kFs); i < phrase.size(); ++i)
        phrase[i] *= 4.0f; // 12 dB louder in the second half
    const auto src = WriteMono("phrase.wav", phrase, kFs);
    for (const char* voice : {"robo", "brea", "desi"}) {
        const auto y = Render(std::string("--set Voice_Mode=") + voice + " --keys 48", src);
        const double quiet = RmsAt(y, 0.8, 0.6), loud = RmsAt(y, 2.2, 0.6);
        EXPECT_GT(quiet, 1e-3) << voice;
        EXPECT_NEAR(lwtest::Db(loud / quiet), 12.0, 4.0) << voice;
        const auto s = Render(std::string("--set Voice_Mode=") + voice, silence);
        EXPECT_LT(lwtest::Rms(s), 1e-4) << voice << ": silence in, near silence out";
    }
}

// The defaults (ROBOT on key 48) on a loud phrase, as loud as speech that
// peaks at -6 dBFS (-25 dBFS RMS): the level of the input, with headroom to
// spare, on the default key and on low ones.
TEST_F(VoicesRender, RobotKeepsHeadroomOnALoudPhrase)
{
    std::vector<float> phrase = lwtest::Syllables(kFs, 4.0, 3);
    const auto scale = static_cast<float>(0.058 / lwtest::Rms(phrase));
    for (float& v : phrase)
        v *= scale;
    const auto src = WriteMono("loud.wav", phrase, kFs);
    for (const char* keys : {"", "--keys 36", "--keys 24"}) {
        const auto y = Render(keys, src);
        EXPECT_LT(lwtest::Peak(y), 0.98f) << "keys: " << keys;
        EXPECT_GT(lwtest::Rms(y), 0.5 * lwtest::Rms(phrase)) << "keys: " << keys;
    }
}

// Loud vowels, the kind that fill a few neighbouring bands, at -6 dBFS on
// low and middle notes: ROBOT sounds them about as loud as they came in and
// keeps its peaks 1.5 dB under full scale. (With the carrier's harmonics
// lined up inside each band, /u/ on 110 Hz came within 0.1 dB of it.)
TEST_F(VoicesRender, RobotSingsLoudVowelsAtTheirLevelWithoutReachingFullScale)
{
    const std::array<double, 3> a{750, 1150, 2600}, i{280, 2300, 3000}, u{320, 800, 2400};
    for (const auto& [name, formants] : {std::pair{"a", a}, std::pair{"i", i}, std::pair{"u", u}}) {
        for (double f0 : {110.0, 220.0}) {
            const auto x = SungVowel(f0, formants, 1.5);
            const auto src = WriteMono("vowel.wav", x, kFs);
            const double in = RmsAt(x, 0.5, 1.0);
            for (const char* key : {"36", "48", "60"}) {
                const auto y = Render(std::string("--set Voice_Mode=robo --keys ") + key, src);
                const std::string what = std::string("/") + name + "/ on " + std::to_string(static_cast<int>(f0)) + " Hz, key " + key;
                EXPECT_LT(lwtest::Db(lwtest::Peak(y)), -1.5) << what;
                EXPECT_NEAR(lwtest::Db(RmsAt(y, 0.5, 1.0) / in), 0.5, 3.0) << what;
            }
        }
    }
}

TEST_F(VoicesRender, DesignerTestSoundsWithoutAVoice)
{
    const auto y = Render("--set Voice_Mode=test", silence);
    EXPECT_GT(RmsAt(y, 0.5, 1.0), 0.05);
    EXPECT_NEAR(PitchAt(y, 1.0), 130.8, 1.4); // the default key, C
}

TEST_F(VoicesRender, MidiNotesMoveTheRobot)
{
    WriteMidi(Path("notes.mid"), {{0.0, 0x90, 57, 100}, {1.5, 0x80, 57, 0}, {1.5, 0x90, 60, 100}, {2.9, 0x80, 60, 0}});
    const auto y = Render("--set Voice_Mode=robo --keys '' --midi " + Path("notes.mid"), sung);
    EXPECT_NEAR(PitchAt(y, 0.9), 220.0, 2.2);
    EXPECT_NEAR(PitchAt(y, 2.2), 261.6, 2.6);
}

TEST_F(VoicesRender, ArpeggioStepsThroughTheLatchedKeys)
{
    // ArpSpeed 0.6 gives steps of 8 * 0.00625^0.6 = 0.381 s.
    const auto y = Render("--set Voice_Mode=robo --set KeyMode=arp --set ArpSpeed=0.6 --keys 57,60,64", sung);
    const double step = 8 * std::pow(0.00625, 0.6);
    // The vocoded timbre may favour an octave of the note: compare pitch classes.
    auto sameNote = [](double f, double note) {
        const double octaves = std::log2(f / note);
        return std::fabs(octaves - std::round(octaves)) < 0.03;
    };
    const double notes[] = {220.0, 261.6, 329.6};
    std::vector<int> steps;
    for (int i = 0; i < 5; ++i) {
        const double f = PitchAt(y, 0.8 + (i + 0.25) * step, 0.5 * step);
        int which = -1;
        for (int k = 0; k < 3; ++k)
            if (sameNote(f, notes[k]))
                which = k;
        ASSERT_GE(which, 0) << "step " << i << " at " << f << " Hz";
        steps.push_back(which);
    }
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], (steps[i - 1] + 1) % 3) << "step " << i; // up through the three keys
}

TEST(RobotBanks, PitchesFoldIntoThePlayedBanks)
{
    EXPECT_EQ(lw::CEngine::RobotBankIndex(-50), 10);
    EXPECT_EQ(lw::CEngine::RobotBankIndex(60), 96);
    EXPECT_EQ(lw::CEngine::RobotBankIndex(9), 57);
    EXPECT_EQ(lw::CEngine::RobotBankIndex(52.4f), 100);
}
