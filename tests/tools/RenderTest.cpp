// larkwell-render driven as a user would: files in, files out, exit codes.

#include "dsp/effects/CPeakLimiter.h"
#include "support/RenderFixture.h"
#include "support/Signals.h"
#include "sys/codec/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace lw;

using RenderTest = lwtest::RenderFixture;

// With the voice mix at 0, a mono input must come out in both channels at the same rate and
// length, sample for sample.
TEST_F(RenderTest, DryPathReachesBothChannels)
{
    const auto in = lwtest::Sine(440, 44100, 44100, 0.4);
    const auto src = WriteMono("in.wav", in, 44100);
    std::string err;
    ASSERT_EQ(Run("--set VoiceVocoderMix=0 " + src + " " + Path("out.wav"), err), 0) << err;
    const CAudioData out = Read(Path("out.wav"));
    ASSERT_EQ(out.channels, 2);
    ASSERT_EQ(out.sampleRate, 44100);
    ASSERT_EQ(out.Frames(), in.size());
    // Once the noise gate has opened and the auto gain has risen to 1, the
    // input comes through unchanged, 20 samples late (the centred pan) and
    // the output limiter's look-ahead later still.
    const size_t delay = 20 + CPeakLimiter::kLatency;
    // The check starts at frame 22050, half a second in. ASSERT_FLOAT_EQ allows only 4 ULPs, so
    // any gain or filtering in the dry path would fail here.
    for (int c = 0; c < 2; ++c) {
        const auto x = Channel(out, c);
        for (size_t i = 22050; i < x.size(); ++i)
            ASSERT_FLOAT_EQ(x[i], in[i - delay]) << "channel " << c << " frame " << i;
    }
}

TEST_F(RenderTest, GainKnobsAndParameterAddresses)
{
    // A level of 0.02 raised by +20 dB is only 0.2, which stays well below full scale.
    const auto in = lwtest::Sine(440, 44100, 3 * 44100, 0.02);
    const auto src = WriteMono("in.wav", in, 44100);
    const struct {
        const char* sets;
        double db;
    } cases[] = {
        {"--set VoiceVocoderMix=0 --set Output_Gain=0", -20.0},
        {"--set VoiceVocoderMix=0 --set Input_Gain=1", 20.0},
        {"--set VoMi=0 --set Input_Gain=1 --set Output_Gain=0", 0.0},
        {"--block 1 --set VoMi=0", 0.0},
    };
    for (const auto& c : cases) {
        std::string err;
        ASSERT_EQ(Run(std::string(c.sets) + " -q " + src + " " + Path("out.wav"), err), 0) << err;
        const auto out = Channel(Read(Path("out.wav")), 1);
        // Channel 1 is measured from 2 s onward against the same span of the input; 0.02 amplitude
        // is -20 dB per gain step, so each case expects -20, +20 or 0 dB within 0.01 dB.
        const size_t from = 2 * 44100; // after the output gain's ramp
        const double db = lwtest::Db(lwtest::Rms(out.data() + from, out.size() - from) / lwtest::Rms(in.data() + from, in.size() - from));
        EXPECT_NEAR(db, c.db, 0.01) << c.sets;
    }
}

TEST_F(RenderTest, TailAddsSilenceAfterTheInput)
{
    const auto src = WriteMono("in.wav", lwtest::Sine(440, 22050, 22050), 22050);
    std::string err;
    ASSERT_EQ(Run("--tail 1.5 --format wav16 " + src + " " + Path("out.wav"), err), 0) << err;
    const CAudioData out = Read(Path("out.wav"));
    EXPECT_EQ(out.sampleRate, 22050);
    // At 22050 Hz, a tail of 1.5 s adds 1.5 × 22050 = 33075 frames to the 22050 frames of input,
    // 55125 in all.
    EXPECT_EQ(out.Frames(), 22050u + 33075u);
}

// The engine computes at 44100 Hz; a 48000 Hz host hears a tone at its own
// pitch and level, and what lies above the engine's Nyquist is removed
// rather than folded back.
TEST_F(RenderTest, HostAt48kHzHearsTheEngineCorrectly)
{
    const int fs = 48000;
    const auto tone = lwtest::Sine(1000, fs, 2 * fs, 0.5);
    const auto src = WriteMono("tone.wav", tone, fs);
    std::string err;
    ASSERT_EQ(Run("--set VoiceVocoderMix=0 " + src + " " + Path("out.wav"), err), 0) << err;
    const CAudioData out = Read(Path("out.wav"));
    EXPECT_EQ(out.sampleRate, fs);
    ASSERT_EQ(out.Frames(), tone.size());
    const auto left = Channel(out, 0);
    const size_t from = fs / 2, n = fs;
    // A window of one second, starting half a second in, must hold the 1000 Hz tone at its 0.5
    // amplitude within 0.05 dB.
    EXPECT_NEAR(lwtest::Db(lwtest::ToneAmplitude(left.data() + from, n, 1000, fs) / 0.5), 0.0, 0.05);
    EXPECT_NEAR(lwtest::EstimatePitch(left.data() + from, 8192, fs, 200, 4000), 1000.0, 1.0);

    const auto high = lwtest::Sine(23000, fs, 2 * fs, 0.5);
    const auto hsrc = WriteMono("high.wav", high, fs);
    ASSERT_EQ(Run("--set VoiceVocoderMix=0 " + hsrc + " " + Path("high-out.wav"), err), 0) << err;
    const auto hl = Channel(Read(Path("high-out.wav")), 0);
    // 23000 Hz lies below the host's Nyquist of 24000 but above the engine's 22050, so folding
    // back would put it at 44100 - 23000 = 21100 Hz. Both frequencies must be below -50 dB.
    for (double f : {23000.0, 44100.0 - 23000.0}) // the tone itself and its fold-back
        EXPECT_LT(lwtest::Db(lwtest::ToneAmplitude(hl.data() + from, n, f, fs) / 0.5), -50.0) << f;
    // The RMS of a 0.5 sine is 0.5/√2 ≈ 0.354; the whole output must stay 50 dB under that, not
    // just the two frequencies.
    EXPECT_LT(lwtest::Db(lwtest::Rms(hl.data() + from, n) / (0.5 / std::sqrt(2.0))), -50.0);
}

TEST_F(RenderTest, HostRateOptionConvertsTheInputFirst)
{
    const auto src = WriteMono("in.wav", lwtest::Sine(1000, 44100, 44100, 0.5), 44100);
    std::string err;
    ASSERT_EQ(Run("--host-rate 48000 --set VoiceVocoderMix=0 " + src + " " + Path("out.wav"), err), 0) << err;
    const CAudioData out = Read(Path("out.wav"));
    EXPECT_EQ(out.sampleRate, 48000);
    // One second at 44100 Hz converted to 48000 Hz is 48000 frames; ±2 frames allows for the
    // converter's rounding at the ends.
    EXPECT_NEAR(static_cast<double>(out.Frames()), 48000.0, 2.0);
    const auto left = Channel(out, 0);
    EXPECT_NEAR(lwtest::EstimatePitch(left.data() + 10000, 8192, 48000, 200, 4000), 1000.0, 1.0);
}

TEST_F(RenderTest, BadInputGetsOneLineErrorAndLeavesNoOutput)
{
    const auto src = WriteMono("in.wav", lwtest::Sine(440, 44100, 4410), 44100);
    {
        std::ofstream text(Path("notes.txt"));
        text << "not audio at all\n";
    }
    fs::create_directories(dir / "existing-dir");
    const std::string out = Path("out.wav");
    const struct {
        std::string args;
        std::string mentions;
    } cases[] = {
        {Path("missing.wav") + " " + out, "missing.wav"},
        {Path("notes.txt") + " " + out, "notes.txt"},
        {src + " /nonexistent-folder/out.wav", "/nonexistent-folder/out.wav"},
        {src + " " + Path("existing-dir"), "existing-dir"},
        {"--set Bogus_Field=1 " + src + " " + out, "Bogus_Field"},
        {"--set Delay_Mix=loud " + src + " " + out, "Delay_Mix"},
        {"--set KeyHold=maybe " + src + " " + out, "KeyHold"},
        {"--set Voice_Mode=robotic " + src + " " + out, "Voice_Mode"},
        {"--set DeMi=x " + src + " " + out, "DeMi"},
        {"--set Delay_Mix " + src + " " + out, "NAME=VALUE"},
        {"--block 0 " + src + " " + out, "--block"},
        {"--block 4097 " + src + " " + out, "--block"},
        {"--keys 60,200 " + src + " " + out, "200"},
        {"--registers 0,x " + src + " " + out, "--registers"},
        {"--format mp3 " + src + " " + out, "--format"},
        {"--tail -1 " + src + " " + out, "--tail"},
        {"--host-rate 2999 " + src + " " + out, "3000 to 384000 Hz"},
        {Path("existing-dir") + " " + out, "is a folder"},
        {src + " -", "standard output"},
        {src + " " + Path("out.FLAC"), "not .flac"},
        {src + " " + Path("out.mp3"), "not .mp3"},
        {"--host-rate 384001 " + src + " " + out, "3000 to 384000 Hz"},
        {src, "required"},
    };
    // Each case must exit nonzero with one error line that starts with the tool's prefix (rfind at
    // position 0 tests the start) and names the offending item. It must also leave neither the
    // output nor any ".partial" file in the folder. The --block and --host-rate cases sit just
    // past each end of their ranges.
    for (const auto& c : cases) {
        std::string err;
        EXPECT_NE(Run(c.args, err), 0) << c.args;
        EXPECT_EQ(err.rfind("larkwell-render: error: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(out)) << c.args;
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << c.args;
    }
}
