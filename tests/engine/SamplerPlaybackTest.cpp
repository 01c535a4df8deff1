// The engine's sampler places with the fluent sampler in them: in sampler
// mode a recording takes the input (silent on a route that could feed back),
// and playback sends the sample through the voice until its end, where the
// sampler's state returns to off.

#include "dsp/filters/FilterBanks.h"
#include "support/EngineHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace lw;

TEST(SamplerPlayback, RecordsInSamplerModeAndPlaysTheSampleThroughTheVoice)
{
    const auto dir = std::filesystem::temp_directory_path() / ("lw-sampler-engine-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    lwtest::EngineHarness h;
    CEngineController& c = *h.unit;
    CFluentSampler& sampler = h.engine().FluentSampler;
    sampler.Init(44100.0f, (dir / "s.fls").string(), (dir / "s.vol").string(), CConst::FilterBank(), 256, 1024);
    c.Settings.Play_Mode = FourCC("samp");
    c.Settings.Voice_Mode = FourCC("natu");
    c.State.IsFeedbackProof = false;

    sampler.SetMode(CFluentSampler::kModeRec);
    c.State.Sampler = FourCC("rec");
    std::vector<float> left, right;
    h.Render(lwtest::Sine(220, 44100, 44100, 0.3), 256, left, right);
    EXPECT_LT(lwtest::Rms(left), 1e-6) << "recording on a route that can feed back is silent";
    EXPECT_EQ(sampler.Size(), 44100);

    sampler.SetMode(CFluentSampler::kModePlay);
    sampler.PlaySetPointersLoop(0, 1, 0, 1, false);
    sampler.PlayStart(1.0, false);
    c.State.Sampler = FourCC("play");
    std::vector<float> played, l, r;
    const std::vector<float> silence(256, 0.0f);
    for (int block = 0; block < 3 * 44100 / 256; ++block) {
        while (sampler.Playing() && !sampler.ReadyFor(256)) // an offline host may wait for the disk
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        h.Call(silence.data(), 256, static_cast<uint64_t>(block) * 256, l, r);
        played.insert(played.end(), l.begin(), l.end());
    }
    EXPECT_EQ(c.State.Sampler, FourCC("off")) << "the sampler's state returns to off at the end";
    EXPECT_EQ(sampler.LateReads(), 0);
    // The sample is heard through NATURAL, which sings it on the latched key
    // (48, C3: 130.8 Hz); two seconds on, silence.
    EXPECT_GT(lwtest::Rms(played.data() + 22050, 8192), 0.05);
    EXPECT_NEAR(lwtest::EstimatePitch(played.data() + 22050, 8192, 44100), 130.81, 2.0);
    EXPECT_LT(lwtest::Rms(played.data() + 2 * 44100, 22050), 1e-3);
    sampler.SetMode(CFluentSampler::kModeOff);
    std::filesystem::remove_all(dir);
}
