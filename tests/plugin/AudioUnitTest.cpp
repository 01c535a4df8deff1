// The audio unit as a host sees it: formats and their refusals, the frame
// limit, the render call's events, input and output buffers.

#include "support/AUTestHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lw;
using namespace lw::au;
using lwtest::AUTestHost;

namespace {

// Root mean square; an empty vector gives 0 instead of dividing by zero. Example: {3, 4} gives
// sqrt((9 + 16) / 2) ≈ 3.54.
double Rms(const std::vector<float>& x)
{
    double s = 0;
    for (float v : x)
        s += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(s / static_cast<double>(x.size()));
}

} // namespace

TEST(AudioUnit, InstrumentHasNoInputAndNeverPullsIt)
{
    AUTestHost h("aumu");
    ASSERT_TRUE(h.unit);
    EXPECT_EQ(h.unit->inputBusses().count(), 0u);
    EXPECT_EQ(h.unit->outputBusses().count(), 1u);
    EXPECT_EQ(h.unit->outputBusses()[0].name(), "Main output");
    // Read as input/output pairs: zero inputs with one or two outputs.
    EXPECT_EQ(h.unit->channelCapabilities(), (std::vector<int>{0, 1, 0, 2}));
    ASSERT_EQ(h.Start(), 0);
    EXPECT_FALSE(h.controller->m_isEffect);
    EXPECT_EQ(h.controller->m_nc_in, 0);
    // Input is offered to the instrument anyway; the host must never be asked for it.
    h.Render(lwtest::Sine(440, 44100, 2048), {256, 100, 1});
    EXPECT_EQ(h.host->PullCount(), 0);
}

// Both effect kinds accept as many or more outputs than inputs at one shared rate, and refuse the
// rest when resources are allocated.
TEST(AudioUnit, EffectKindsNegotiateChannelsAndRates)
{
    struct Case {
        uint32_t in, out;
        double inRate, outRate;
        AUAudioUnitStatus expected;
    };
    const Case cases[] = {
        {1, 1, 44100, 44100, 0},
        {1, 2, 48000, 48000, 0},
        {2, 2, 96000, 96000, 0},
        {2, 1, 44100, 44100, kAudioUnitErr_FormatNotSupported},
        {1, 2, 48000, 44100, kAudioUnitErr_FormatNotSupported},
    };
    for (const char* kind : {"aufx", "aumf"}) {
        for (const Case& c : cases) {
            AUTestHost h(kind);
            // Pairs 1→1, 1→2 and 2→2; 2→1 is absent, so that case is refused.
            EXPECT_EQ(h.unit->channelCapabilities(), (std::vector<int>{1, 1, 1, 2, 2, 2}));
            EXPECT_EQ(h.unit->inputBusses()[0].name(), "Main input");
            // Each bus accepts its format on its own; a bad combination is refused only by
            // allocateRenderResources.
            ASSERT_TRUE(h.unit->inputBusses()[0].setFormat(AVAudioFormat::Standard(c.inRate, c.in)));
            ASSERT_TRUE(h.unit->outputBusses()[0].setFormat(AVAudioFormat::Standard(c.outRate, c.out)));
            EXPECT_EQ(h.unit->allocateRenderResources(), c.expected) << kind << " " << c.in << "->" << c.out;
            EXPECT_EQ(h.unit->renderResourcesAllocated(), c.expected == 0);
            if (c.expected == 0) {
                // The engine's sample rate comes from the output bus.
                EXPECT_EQ(h.controller->m_fs, static_cast<float>(c.outRate));
                EXPECT_EQ(h.controller->m_nc_in, static_cast<int32_t>(c.in));
                EXPECT_EQ(h.controller->m_nc_out, static_cast<int32_t>(c.out));
            }
        }
    }
}

TEST(AudioUnit, BussesRefuseFormatsTheUnitCannotRender)
{
    AUTestHost h("aufx");
    AUAudioUnitBus& out = h.unit->outputBusses()[0];
    AUAudioUnitStatus error = 0;
    // The optional status pointer receives the reason for the refusal.
    EXPECT_FALSE(out.setFormat(AVAudioFormat{44100, 2, true}, &error));
    EXPECT_EQ(error, kAudioUnitErr_FormatNotSupported);
    // More than two channels is refused.
    EXPECT_FALSE(out.setFormat(AVAudioFormat::Standard(44100, 3)));
    // Rates below 3000 or above 384000 Hz, or NaN, are refused; both bounds themselves are
    // accepted.
    EXPECT_FALSE(out.setFormat(AVAudioFormat::Standard(2999, 2)));
    EXPECT_FALSE(out.setFormat(AVAudioFormat::Standard(384001, 2)));
    EXPECT_FALSE(out.setFormat(AVAudioFormat::Standard(std::nan(""), 2)));
    EXPECT_TRUE(out.setFormat(AVAudioFormat::Standard(3000, 1)));
    EXPECT_TRUE(out.setFormat(AVAudioFormat::Standard(384000, 2)));
    // Formats stay fixed while render resources are allocated.
    ASSERT_EQ(h.Start(48000), 0);
    EXPECT_FALSE(out.setFormat(AVAudioFormat::Standard(44100, 2)));
    EXPECT_EQ(out.format().sampleRate, 48000);
    // Release frees the resources, so the format can change again.
    h.host->Release();
    EXPECT_TRUE(out.setFormat(AVAudioFormat::Standard(44100, 2)));
}

TEST(AudioUnit, FrameLimitIsEnforcedAtAllocationAndPerCall)
{
    AUTestHost refused("aufx");
    // 4097 frames exceeds the 4096-frame limit, so preparing fails.
    EXPECT_EQ(refused.host->Prepare(44100, 1, 2, 4097), kAudioUnitErr_FormatNotSupported);

    AUTestHost h("aufx");
    ASSERT_EQ(h.Start(44100, 1, 2, 4096), 0);
    EXPECT_EQ(h.controller->m_maxFrames, 4096u);
    std::vector<float> in(4097, 0.1f), l(4097), r(4097);
    const float* input[1] = {in.data()};
    float* output[2] = {l.data(), r.data()};
    CEngine& e = h.engine();
    // Marker values that show whether a render call touched the engine.
    e.m_t = 777;
    e.m_nAudio = 55;
    // A call above the allocated maximum is refused.
    EXPECT_EQ(h.host->Render(input, 4097, output), kAudioUnitErr_TooManyFramesToProcess);
    // A call of 0 frames succeeds but pulls no input and leaves the engine untouched.
    EXPECT_EQ(h.host->Render(input, 0, output), 0);
    EXPECT_EQ(e.m_t, 777u) << "a call of 0 frames leaves the engine alone";
    EXPECT_EQ(e.m_nAudio, 55);
    EXPECT_EQ(h.host->PullCount(), 0);
    EXPECT_EQ(h.host->Render(input, 4096, output), 0);
    // A full call sets m_nAudio to its frame count.
    EXPECT_EQ(e.m_nAudio, 4096);
}

TEST(AudioUnit, RenderEventsBecomeEngineEventsInHostOrder)
{
    AUTestHost h("aumf");
    ASSERT_EQ(h.Start(), 0);
    const uint8_t clock[1] = {0xF8};
    const uint8_t sysex[3] = {0xF0, 0x7E, 0xF7};
    // Note-on at sample time 3.
    h.AddMIDI(3, 0x90, 57, 100);
    // A one-byte clock message at time 5.
    h.host->AddMIDI(5, clock, 1);
    // A ramp at time 6; the expected events below hold no entry for it.
    h.host->AddParameter(6, static_cast<uint32_t>(FourCC("DeMi")), 0.25f, AURenderEventType::ParameterRamp);
    // A plain parameter change at time 7, which does reach the engine.
    h.AddParameter(7, "DeMi", 0.5f);
    // A SysEx event and an event list follow; neither becomes an engine event.
    AURenderEvent s{};
    s.MIDI.eventSampleTime = 8;
    s.MIDI.eventType = AURenderEventType::MIDISysEx;
    s.MIDI.length = 3;
    std::copy(sysex, sysex + 3, s.MIDI.data);
    h.host->AddEvent(s);
    AURenderEvent list{};
    list.head.eventSampleTime = 9;
    list.head.eventType = AURenderEventType::MIDIEventList;
    h.host->AddEvent(list);
    h.Render(std::vector<float>(256, 0.0f));

    const CEngine& e = h.engine();
    // Three events (note, clock, parameter) are counted; the end marker sits in the slot after
    // them.
    ASSERT_EQ(e.m_nEvents, 3);
    EXPECT_EQ(e.m_events[0].m_type, FourCC("midi"));
    EXPECT_EQ(e.m_events[0].m_time, 3u);
    EXPECT_EQ(e.m_events[0].m_midi_status, 0x90);
    EXPECT_EQ(e.m_events[0].m_midi_v1, 57);
    EXPECT_EQ(e.m_events[0].m_midi_v2, 100);
    EXPECT_EQ(e.m_events[1].m_midi_status, 0xF8);
    EXPECT_EQ(e.m_events[1].m_midi_v1, 0) << "a one-byte message has no data bytes";
    EXPECT_EQ(e.m_events[1].m_midi_v2, 0);
    EXPECT_EQ(e.m_events[2].m_type, FourCC("para"));
    EXPECT_EQ(e.m_events[2].m_param, FourCC("DeMi"));
    EXPECT_EQ(e.m_events[2].m_value, 0.5f);
    EXPECT_EQ(e.m_events[3].m_type, FourCC("end"));
    // The end marker's time is all ones, later than any sample time.
    EXPECT_EQ(e.m_events[3].m_time, ~uint64_t{0});

    // An empty list still ends with the marker.
    h.Render(std::vector<float>(64, 0.0f));
    // With no events the count is 0 and slot 0 holds the marker with zeroed fields.
    EXPECT_EQ(e.m_nEvents, 0);
    EXPECT_EQ(e.m_events[0].m_type, FourCC("end"));
    EXPECT_EQ(e.m_events[0].m_time, ~uint64_t{0});
    EXPECT_EQ(e.m_events[0].m_param, 0);
    EXPECT_EQ(e.m_events[0].m_value, 0.0f);
}

TEST(AudioUnit, TwentyThousandEventsInOneCallRenderAndDropTheExcess)
{
    AUTestHost h("aumf");
    ASSERT_EQ(h.Start(), 0);
    // Sample times wrap every 256 frames, so each lies inside the 256-frame render.
    for (int i = 0; i < 20000; ++i)
        h.AddMIDI(i % 256, 0xB0, 1, static_cast<uint8_t>(i % 128));
    const auto out = h.Render(lwtest::Sine(220, 44100, 256));
    const CEngine& e = h.engine();
    // The engine keeps kMaxEvents - 1 events, reserving the last slot for the end marker.
    EXPECT_EQ(e.m_nEvents, CEngineBase::kMaxEvents - 1);
    EXPECT_EQ(e.m_events[CEngineBase::kMaxEvents - 1].m_type, FourCC("end"));
    for (float v : out.left)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(AudioUnit, HostBuffersAndUnitBuffersRenderTheSame)
{
    // Null output pointers (the unit's memory), the host's own output memory,
    // and input handed over in the host's memory all give the same samples.
    const auto in = lwtest::Sine(180, 44100, 8192, 0.3f);
    std::vector<lwtest::Stereo> outs;
    // Mode 0 leaves output pointers null, mode 1 uses the host's output memory, mode 2 has the
    // pull replace the input pointers.
    for (int mode = 0; mode < 3; ++mode) {
        AUTestHost h("aufx");
        h.host->SetOwnOutputBuffers(mode == 1);
        h.host->SetPullReplacesPointers(mode == 2);
        ASSERT_EQ(h.Start(44100, 2, 2), 0);
        // Half delay mix, so the output is shaped by the engine and not silent.
        h.controller->Settings.Delay_Mix = 0.5f;
        outs.push_back(h.Render(in, {512, 31, 1000}));
        EXPECT_GT(h.host->PullCount(), 0);
    }
    // Rules out all three modes agreeing only because they are silent.
    EXPECT_GT(Rms(outs[0].left), 0.01);
    EXPECT_EQ(outs[0].left, outs[1].left);
    EXPECT_EQ(outs[0].right, outs[1].right);
    EXPECT_EQ(outs[0].left, outs[2].left);
}

TEST(AudioUnit, MusicalContextReachesTheEngineWhenTheHostHasOne)
{
    AUTestHost with("aumu");
    AUOfflineHost::MusicalContext context;
    context.tempo = 93.0;
    context.beatPosition = 5.5;
    // The host is given a musical context with tempo and beat position.
    ASSERT_EQ(with.Start(44100, 0, 2, 512, context), 0);
    with.Render(std::vector<float>(128, 0.0f));
    EXPECT_TRUE(with.engine().m_hasHostSpecs);
    EXPECT_EQ(with.engine().m_currentTempo, 93.0);
    EXPECT_EQ(with.engine().m_currentBeatPosition, 5.5);

    AUTestHost without("aumu");
    ASSERT_EQ(without.Start(), 0);
    without.Render(std::vector<float>(128, 0.0f));
    // A host without a musical context leaves m_hasHostSpecs false.
    EXPECT_FALSE(without.engine().m_hasHostSpecs);
}

TEST(AudioUnit, ResetCleansTheEngine)
{
    AUTestHost h("aufx");
    ASSERT_EQ(h.Start(), 0);
    // Full reverb mix and time leave a long tail after the sine.
    h.controller->Settings.Reverb_Mix = 1.0f;
    h.controller->Settings.Reverb_Time = 1.0f;
    h.Render(lwtest::Sine(300, 44100, 4096, 0.5f));
    h.unit->reset();
    // Pumping runs whatever reset posted to the main queue before the next render.
    CMainQueue::Get().Pump();
    const auto tail = h.Render(std::vector<float>(2048, 0.0f));
    EXPECT_LT(Rms(tail.left), 1e-6) << "the reverb's tail is gone after reset";
}

TEST(AudioUnit, UnknownComponentsAreNotFound)
{
    // Components must be registered before the registry can instantiate any.
    RegisterLarkwellComponents();
    AUAudioUnitStatus status = 0;
    auto unit = AUComponentRegistry::Shared().instantiate(
        {static_cast<uint32_t>(FourCC("aufx")), static_cast<uint32_t>(FourCC("nope")), static_cast<uint32_t>(FourCC("Tarv"))},
        &status);
    EXPECT_EQ(unit, nullptr);
    EXPECT_EQ(status, kAudioComponentErr_NotFound);
    // Zero type and subtype match any, so this lists all three components of the manufacturer.
    EXPECT_EQ(AUComponentRegistry::Shared().components({0, static_cast<uint32_t>(FourCC("lrkw")), 0}).size(), 3u);
}
