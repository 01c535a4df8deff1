// Key changes start, stop and release the sampler by its triggers.

#include "engine/CEngine.h"
#include "engine/CEngineController.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lw;

namespace {

// A controller whose sample is always ready and which records what the key
// handling asks of the sampler.
struct TriggerController final : CEngineController {
    // starts counts the calls to samplerPlayStart; looping is what samplerIsLooping reports, so a
    // test can make a loop seem to be playing.
    int starts = 0;
    bool looping = false;
    // These overrides turn the engine, tape, MIDI and host calls into no-ops, so
    // keyHandleTriggerSampleArp can run on the controller alone. Because sampleReadyForPlayVerbose
    // always returns true, no start is held back while waiting for the sample.
    void cleanEngine() override {}
    void tapeSetState(int32_t) override {}
    void samplerFinishAll() override {}
    void samplerSetFluentPointersLoop() override {}
    bool sampleReadyForPlayVerbose(bool) override { return true; }
    bool samplerIsLooping() const override { return looping; }
    void samplerPlayStart(float, bool) override { ++starts; }
    void cursetSetModified() override {}
    void midiSelectPresetItem(int) override {}
    void midiSelectSampleItem(int) override {}
    void SendTouchToHostForParam(int32_t, float) override {}

    // The key is set in State.AppKey before the trigger handling runs, because that handling reads
    // the held keys. k must be a valid index into AppKey.
    void Key(int k, bool down)
    {
        State.AppKey[static_cast<size_t>(k)] = down;
        keyHandleTriggerSampleArp();
    }
};

// Each test gets a fresh controller in sampler play mode with the default triggers.
struct Triggers : ::testing::Test {
    std::unique_ptr<TriggerController> c = std::make_unique<TriggerController>();
    void SetUp() override { c->Settings.Play_Mode = FourCC("samp"); }
};

} // namespace

// With the default play trigger, a press starts playback only when no key is already held: 64
// pressed during 60 leaves starts at 1, and 67 pressed after both are released makes it 2.
TEST_F(Triggers, FirstKeyStartsOnlyWhenNoKeyStayedHeld)
{
    c->Key(60, true);
    EXPECT_EQ(c->starts, 1);
    EXPECT_EQ(c->State.Sampler, FourCC("play"));
    EXPECT_TRUE(c->State.SamplerPlayTriggered);
    c->Key(64, true); // a second key while the first is held
    EXPECT_EQ(c->starts, 1);
    c->Key(60, false);
    c->Key(64, false);
    c->Key(67, true); // all released, pressed again
    EXPECT_EQ(c->starts, 2);
}

// Under "ak" every press restarts, so two keys give two starts. Under "pb" key presses start
// nothing, and only SamplerPlayPressed followed by a handler call does.
TEST_F(Triggers, AnyKeyRestartsAndPlayButtonOnlyIgnoresKeys)
{
    c->Settings.Trigger_Play = FourCC("ak");
    c->Key(60, true);
    c->Key(64, true);
    EXPECT_EQ(c->starts, 2);

    auto d = std::make_unique<TriggerController>();
    d->Settings.Play_Mode = FourCC("samp");
    d->Settings.Trigger_Play = FourCC("pb");
    d->Key(60, true);
    EXPECT_EQ(d->starts, 0);
    d->State.SamplerPlayPressed = true;
    d->keyHandleTriggerSampleArp();
    EXPECT_EQ(d->starts, 1);
}

TEST_F(Triggers, LastKeyUpStopsAndReleases)
{
    c->Settings.Trigger_Stop = FourCC("lk");
    c->Key(60, true);
    EXPECT_EQ(c->State.Sampler, FourCC("play"));
    c->Key(60, false);
    EXPECT_EQ(c->State.Sampler, FourCC("off"));

    // Under "se" the last key up no longer stops playback; it only sets SamplerRelease while the
    // state stays play.
    c->Settings.Trigger_Stop = FourCC("se"); // sample end: keys up only release the loop
    c->Key(60, true);
    c->Key(60, false);
    EXPECT_EQ(c->State.Sampler, FourCC("play"));
    EXPECT_TRUE(c->State.SamplerRelease);
}

// With loop trigger "pe" and a loop playing, the stop button sets SamplerRelease and the state
// stays play instead of going off.
TEST_F(Triggers, StopButtonOnlyReleasesAPermanentLoop)
{
    c->Settings.Trigger_Loop = FourCC("pe");
    c->Key(60, true);
    c->looping = true;
    c->State.SamplerStopPressed = true;
    c->keyHandleTriggerSampleArp();
    EXPECT_EQ(c->State.Sampler, FourCC("play"));
    EXPECT_TRUE(c->State.SamplerRelease);
}

// Keys start nothing in live mode, and while recording they neither start playback nor change the
// rec state.
TEST_F(Triggers, NothingHappensOutsideTheSamplerOrWhileRecording)
{
    c->Settings.Play_Mode = FourCC("live");
    c->Key(60, true);
    EXPECT_EQ(c->starts, 0);
    c->Key(60, false);
    c->Settings.Play_Mode = FourCC("samp");
    c->State.Sampler = FourCC("rec");
    c->Key(62, true);
    EXPECT_EQ(c->starts, 0);
    EXPECT_EQ(c->State.Sampler, FourCC("rec"));
}
