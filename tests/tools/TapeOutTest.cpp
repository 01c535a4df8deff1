// --tape-out: the render recorded by the tape recorder, as our own app
// records, and exported: the WAV is the output in 16 bits, sample for
// sample; the AAC file decodes to the same length and level.

#include "dsp/effects/CPeakLimiter.h"
#include "media/CReadAudioFile.h"
#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

using TapeOut = lwtest::RenderFixture;

namespace {

// Through our own reader (FFmpeg underneath for AAC), at the file's own rate.
std::vector<float> ReadStereo(const std::string& path)
{
    lw::CReadAudioFile f;
    std::vector<float> all, piece(2 * 4096);
    if (f.Open(path, 0, 2) == 0)
        return all;
    for (int n; (n = f.Read(piece.data(), 4096)) > 0;)
        all.insert(all.end(), piece.begin(), piece.begin() + 2 * n);
    return all;
}

} // namespace

TEST_F(TapeOut, TheWavTapeIsTheOutputInSixteenBits)
{
    const std::string in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 3 * 44100, 0.3f), 44100);
    std::string err;
    ASSERT_EQ(Run("-q --set Voice_Mode=natu --tape-out " + Path("tape.wav") + " " + in + " " + Path("out.wav"), err), 0)
        << err;
    const lw::CAudioData out = Read(Path("out.wav")), tape = Read(Path("tape.wav"));
    ASSERT_EQ(tape.channels, 2);
    ASSERT_EQ(tape.sampleRate, 44100);
    ASSERT_EQ(tape.Frames(), out.Frames());
    // The tape is taken before the output limiter, whose look-ahead holds the
    // output that many frames behind it.
    const size_t ahead = 2 * lw::CPeakLimiter::kLatency;
    size_t differ = 0;
    for (size_t i = 0; i + ahead < out.samples.size(); ++i) {
        const float x = std::clamp(out.samples[i + ahead], -1.0f, 1.0f);
        differ += std::lround(tape.samples[i] * 32768.0f) != static_cast<long>(x * 32767.0f);
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(lwtest::Rms(tape.samples), 0.01) << "the tape is silent";
}

TEST_F(TapeOut, TheAacTapeDecodesToTheSameLengthAndLevel)
{
    const std::string in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 4 * 44100, 0.3f), 44100);
    std::string err;
    ASSERT_EQ(Run("-q --set Voice_Mode=natu --tape-out " + Path("tape.m4a") + " " + in + " " + Path("out.wav"), err), 0)
        << err;
    const lw::CAudioData out = Read(Path("out.wav"));
    // Our own reader, and ffmpeg where it is installed, decode it.
    const std::vector<float> tape = ReadStereo(Path("tape.m4a"));
    EXPECT_NEAR(static_cast<double>(tape.size() / 2), static_cast<double>(out.Frames()), 1024);
    EXPECT_NEAR(lwtest::Db(lwtest::Rms(tape) / lwtest::Rms(out.samples)), 0.0, 0.5);
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed: only our own reader decoded the tape";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + Path("tape.m4a") + "' -f wav '" + Path("ff.wav") + "'").c_str()), 0);
    const lw::CAudioData ff = Read(Path("ff.wav"));
    EXPECT_NEAR(static_cast<double>(ff.Frames()), static_cast<double>(out.Frames()), 1024);
    EXPECT_NEAR(lwtest::Db(lwtest::Rms(ff.samples) / lwtest::Rms(out.samples)), 0.0, 0.5);
}

TEST_F(TapeOut, OnlyWavAndM4aAndNeverAnInput)
{
    const std::string in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 4410, 0.3f), 44100);
    std::string err;
    EXPECT_EQ(Run("-q --tape-out " + Path("tape.mp3") + " " + in + " " + Path("out.wav"), err), 2);
    EXPECT_NE(err.find("must end in .wav or .m4a"), std::string::npos) << err;
    EXPECT_EQ(Run("-q --tape-out " + in + " " + in + " " + Path("out.wav"), err), 1);
    EXPECT_NE(err.find("is the input"), std::string::npos) << err;
    EXPECT_EQ(Run("-q --tape-out " + Path("out.wav") + " " + in + " " + Path("out.wav"), err), 1);
    EXPECT_NE(err.find("another output"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(Path("out.wav")));
}
