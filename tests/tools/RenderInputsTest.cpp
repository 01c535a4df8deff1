// The renderer reads its input through the same media layer a sample import
// uses, so every file --sample takes renders as INPUT too, at its own rate,
// mixed to mono, at the level and pitch it was made with.

#include "media/ConvertAudioFile.h"
#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using RenderInputs = lwtest::RenderFixture;

TEST_F(RenderInputs, AnAacFileRendersAtItsLevelAndPitch)
{
    // A stereo 48 kHz tone made into AAC in .m4a by the tape export's encoder.
    const auto tone = lwtest::Sine(220, 48000, 96000, 0.3);
    lw::CAudioData wav;
    wav.sampleRate = 48000;
    wav.channels = 2;
    for (float v : tone)
        wav.samples.insert(wav.samples.end(), {v, v});
    std::string error;
    ASSERT_TRUE(lw::WriteWavFile(Path("tone.wav"), wav, lw::SampleFormat::Float32, error)) << error;
    ASSERT_TRUE(lw::ConvertAudioFile(Path("tone.wav"), Path("tone.m4a"), 128000, {}, 0, 0, 0, 0, 0, 0, &error)) << error;

    // The voice left out: the input as it comes through.
    std::string err;
    ASSERT_EQ(Run("-q --set VoiceVocoderMix=0 " + Path("tone.m4a") + " " + Path("out.wav"), err), 0) << err;
    const lw::CAudioData out = Read(Path("out.wav"));
    EXPECT_EQ(out.sampleRate, 48000);
    EXPECT_EQ(out.Frames(), tone.size()) << "the output lasts as long as the input";
    const auto left = Channel(out, 0);
    // After the noise gate has opened and the auto gain has settled.
    const size_t from = 48000, n = 38400;
    EXPECT_NEAR(lwtest::Db(lwtest::Rms(left.data() + from, n) / lwtest::Rms(tone.data() + from, n)), 0.0, 0.3);
    EXPECT_NEAR(lwtest::EstimatePitch(left.data() + from, n, 48000), 220.0, 220.0 * 0.005);
}
