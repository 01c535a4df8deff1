// --sample: the renderer imports an audio file into the sample library, as
// our own app does, and plays it in sampler mode; --set moves its speed and
// range; a library sample plays by name; --list-samples shows the library; a
// file without audio is refused with the app's own words.

#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using SampleRender = lwtest::RenderFixture;

namespace {

// A sung tone: a few harmonics of 220 Hz.
std::vector<float> Sung(double seconds)
{
    std::vector<float> x(static_cast<size_t>(seconds * 44100));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / 44100;
        x[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(4 * M_PI * 220 * t)
            + 0.08 * std::sin(6 * M_PI * 220 * t));
    }
    return x;
}

// Where the sound ends: the end of the last 10 ms frame within 30 dB of the
// loudest frame.
double SoundEnds(const std::vector<float>& x)
{
    const size_t frame = 441;
    std::vector<double> rms;
    for (size_t i = 0; i + frame <= x.size(); i += frame)
        rms.push_back(lwtest::Rms(x.data() + i, frame));
    double loudest = 0;
    for (double r : rms)
        loudest = std::max(loudest, r);
    for (size_t k = rms.size(); k-- > 0;)
        if (rms[k] > loudest * 0.0316)
            return static_cast<double>((k + 1) * frame) / 44100;
    return 0;
}

} // namespace

TEST_F(SampleRender, ImportsAFileAndPlaysItAtTheSpeedAsked)
{
    // The library of this test is its own.
    ::setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    const std::string tone = WriteMono("tone.wav", Sung(1.0), 44100);
    const std::string silence = WriteMono("silence.wav", std::vector<float>(3 * 44100, 0.0f), 44100);
    // The voice left out: the sample as it is.
    const std::string dry = "-q --set VoiceVocoderMix=0 ";
    std::string err;
    ASSERT_EQ(Run(dry + "--keep-sample --sample " + tone + " " + silence + " " + Path("normal.wav"), err), 0) << err;
    const std::vector<float> normal = Left(Path("normal.wav"));
    EXPECT_NEAR(SoundEnds(normal), 1.0, 0.05);
    EXPECT_NEAR(lwtest::EstimatePitch(normal.data() + 11025, 22050, 44100), 220.0, 220.0 * 0.006);

    // The kept sample is in the library under the file's name; played by
    // name at half speed (Sample_Speed 0.75), it lasts twice as long at the
    // same pitch.
    std::string out;
    ASSERT_EQ(Run("--list-samples", out, err), 0) << err;
    EXPECT_NE(out.find("TONE"), std::string::npos) << out;
    ASSERT_EQ(Run(dry + "--set Sample_Speed=0.75 --sample TONE " + silence + " " + Path("slow.wav"), err), 0) << err;
    const std::vector<float> slow = Left(Path("slow.wav"));
    EXPECT_NEAR(SoundEnds(slow), 2.0, 0.06);
    EXPECT_NEAR(lwtest::EstimatePitch(slow.data() + 22050, 22050, 44100), 220.0, 220.0 * 0.006);

    // Without INPUT the render lasts as long as the sample.
    ASSERT_EQ(Run(dry + "--sample " + tone + " " + Path("alone.wav"), err), 0) << err;
    EXPECT_NEAR(static_cast<double>(Read(Path("alone.wav")).Frames()) / 44100, 1.0, 0.3);

    // No audio in the file: refused, and nothing joins the library.
    const std::string broken = Path("broken.wav");
    { std::ofstream(broken) << "RIFF....WAVEfmt nothing"; }
    EXPECT_EQ(Run("-q --sample " + broken + " " + silence + " " + Path("x.wav"), err), 1);
    EXPECT_NE(err.find("Audio file failed to import, because no audio samples could be read."), std::string::npos) << err;
    EXPECT_EQ(Run("-q --sample NO-SUCH-SAMPLE " + silence + " " + Path("x.wav"), err), 1);
    EXPECT_NE(err.find("--list-samples"), std::string::npos) << err;
    ASSERT_EQ(Run("--list-samples", out, err), 0) << err;
    EXPECT_EQ(out.find("BROKEN"), std::string::npos) << out;
}

// One value in the file that is no sound: the import still ends, the value
// is imported as silence (with a warning), nothing else of the file is lost,
// and the sample plays.
TEST_F(SampleRender, AFileWithABadValueIsImportedWholeAndPlays)
{
    ::setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    outerTimeout = 300; // the fault was an import that spun for ever
    const struct {
        const char* name;
        float value;
    } cases[] = {{"NAN", std::numeric_limits<float>::quiet_NaN()}, {"INF", std::numeric_limits<float>::infinity()},
        {"HUGE", 1e30f}};
    for (const auto& c : cases) {
        auto tone = Sung(1.0);
        tone[22050 + 77] = c.value;
        const std::string file = WriteMono(std::string(c.name) + ".wav", tone, 44100);
        std::string out, err;
        ASSERT_EQ(Run("-q --keep-sample --set VoiceVocoderMix=0 --sample " + file + " " + Path("out.wav"), err), 0) << c.name << ": " << err;
        EXPECT_NE(err.find("warning: 1 frame of"), std::string::npos) << err;
        const std::vector<float> played = Left(Path("out.wav"));
        ASSERT_NEAR(static_cast<double>(played.size()) / 44100, 1.0, 0.3) << c.name;
        for (float v : played)
            ASSERT_TRUE(std::isfinite(v)) << c.name;
        // 0.2 s after the bad value the sample plays at its level.
        const double before = lwtest::Rms(played.data() + 11025, 8820), after = lwtest::Rms(played.data() + 22050 + 8820, 8820);
        EXPECT_GT(before, 0.05) << c.name;
        EXPECT_NEAR(lwtest::Db(after / before), 0.0, 1.0) << c.name;
        ASSERT_EQ(Run("--list-samples", out, err), 0) << err;
        const size_t at = out.find(c.name);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_NE(out.find("1.0 s", at), std::string::npos) << "the whole file is in the sample: " << out;
    }
}

// A library sample alone: the render lasts as long as the sample and plays it
// as the render of its file alone does, at any host rate.
TEST_F(SampleRender, ALibrarySampleAloneRendersForItsOwnLength)
{
    ::setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    const std::string tone = WriteMono("tone.wav", Sung(1.5), 44100);
    const std::string dry = "-q --set VoiceVocoderMix=0 ";
    std::string err;
    ASSERT_EQ(Run(dry + "--keep-sample --sample " + tone + " " + Path("file.wav"), err), 0) << err;
    const std::vector<float> file = Left(Path("file.wav"));
    for (int rate : {44100, 22050}) {
        const std::string out = Path("alone-" + std::to_string(rate) + ".wav");
        ASSERT_EQ(Run(dry + "--host-rate " + std::to_string(rate) + " --sample TONE " + out, err), 0) << err;
        const lw::CAudioData alone = Read(out);
        EXPECT_EQ(alone.sampleRate, rate);
        EXPECT_EQ(alone.Frames(), static_cast<size_t>(1.5 * rate)) << rate << " Hz";
        const std::vector<float> left = Channel(alone, 0);
        const size_t from = static_cast<size_t>(0.5 * rate), n = static_cast<size_t>(0.5 * rate);
        ASSERT_GE(left.size(), from + n);
        EXPECT_NEAR(lwtest::EstimatePitch(left.data() + from, n, rate), 220.0, 220.0 * 0.006) << rate << " Hz";
        EXPECT_NEAR(lwtest::Db(lwtest::Rms(left.data() + from, n) / lwtest::Rms(file.data() + 22050, 22050)), 0.0, 0.5)
            << rate << " Hz";
    }
}
