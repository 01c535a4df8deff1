// The 57 host parameters as a host sees them: groups, identifiers, ranges,
// texts, values that reach the settings and the render, and who hears a
// change.

#include "support/AUTestHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lw;
using namespace lw::au;
using lwtest::AUTestHost;

namespace {

// A parameter's address is its four-character code read as a 32-bit number, so the tests can name
// parameters by code, e.g. Address("Voco").
AUParameterAddress Address(const char* code) { return static_cast<uint32_t>(FourCC(code)); }

// Collects display names in the order allParameters() returns them, so the comparisons below check
// order as well as membership.
std::vector<std::string> Names(const AUParameterGroup& group)
{
    std::vector<std::string> names;
    for (const AUParameter* p : group.allParameters())
        names.push_back(p->displayName());
    return names;
}

} // namespace

TEST(ParameterTree, FourGroupsOfFiftySevenParameters)
{
    AUTestHost h("aufx");
    AUParameterTree& tree = *h.unit->parameterTree();
    EXPECT_EQ(tree.parameters().size(), 57u);
    ASSERT_EQ(tree.children().size(), 4u);
    const char* groups[] = {"Vocoder", "Designer", "Effects", "Equalizer"};
    // The four group sizes add up to 57, the same as the whole tree's parameter count checked
    // above.
    const size_t sizes[] = {7, 14, 12, 24};
    for (size_t g = 0; g < 4; ++g) {
        const auto& group = dynamic_cast<const AUParameterGroup&>(*tree.children()[g]);
        EXPECT_EQ(group.identifier(), groups[g]);
        EXPECT_EQ(group.displayName(), groups[g]);
        EXPECT_EQ(group.allParameters().size(), sizes[g]);
    }
    EXPECT_EQ(Names(dynamic_cast<const AUParameterGroup&>(*tree.children()[0])),
        (std::vector<std::string>{"Voice", "Formant Shift", "Pitch Shift", "Pitch Tracking", "Pitch Gear",
            "Pitch Correction", "Scale Shift"}));
    EXPECT_EQ(Names(dynamic_cast<const AUParameterGroup&>(*tree.children()[1])),
        (std::vector<std::string>{"Noise Clip", "Noise Filter", "Noise Mix", "Pulse Mix", "Pulse Smooth", "Pulse Width",
            "Sine Clip", "Sine Harmonics", "Sine Mix", "Synthesis Mix", "Triangle Clip", "Triangle Mix", "Triangle Skew",
            "X-Phase"}));
    EXPECT_EQ(Names(dynamic_cast<const AUParameterGroup&>(*tree.children()[2])),
        (std::vector<std::string>{"Auto Clip", "Auto Gain", "Auto Pan", "Chorus Mix", "Chorus Speed", "Delay Loop",
            "Delay Mix", "Delay Time", "Reverb Mix", "Reverb Time", "Strobo Slew", "Vocoder Mix"}));

    // The identifier is the code with its four bytes reversed and padded with four spaces: "Voco"
    // becomes "ocoV    ".
    EXPECT_EQ(tree.parameterWithAddress(Address("Voco"))->identifier(), "ocoV    ");
    EXPECT_EQ(tree.parameterWithAddress(Address("Eq07"))->identifier(), "70qE    ");
    // Equalizer codes count from 0 and display names from 1: "Eq07" shows as "Eq 8", and "Eq23" as
    // "Eq 24".
    EXPECT_EQ(tree.parameterWithAddress(Address("Eq07"))->displayName(), "Eq 8");
    EXPECT_EQ(tree.parameterWithAddress(Address("Eq23"))->displayName(), "Eq 24");
    const AUParameter* shift = tree.parameterWithAddress(Address("PiSh"));
    EXPECT_EQ(shift->minValue(), -3.0f);
    EXPECT_EQ(shift->maxValue(), 3.0f);
    const AUParameter* voice = tree.parameterWithAddress(Address("Voco"));
    // An indexed parameter: host value 2 is ROBOT, 3 DESIGNER and 4 DESIGNER TEST, as the later
    // tests rely on.
    EXPECT_EQ(voice->unit(), AudioUnitParameterUnit::Indexed);
    EXPECT_EQ(voice->valueStrings(),
        (std::vector<std::string>{"NATURAL", "BREATH", "ROBOT", "DESIGNER", "DESIGNER TEST"}));
    // Scale Shift has twelve value strings; below, value 7 reads "C#" and is stored in the
    // settings as 7/12.
    EXPECT_EQ(tree.parameterWithAddress(Address("ScSh"))->valueStrings().size(), 12u);
    EXPECT_EQ(tree.parameterWithAddress(Address("DeMi"))->unit(), AudioUnitParameterUnit::Generic);
}

TEST(ParameterTree, TextsAreTheParameterTexts)
{
    AUTestHost h("aufx");
    AUParameterTree& tree = *h.unit->parameterTree();
    // Every parameter's tree text must equal the settings' own text at the same value. The values
    // include both ends of each range and 0.53, which lies off any step.
    for (const AUParameter* p : tree.parameters())
        for (float v : {p->minValue(), 0.0f, 0.25f, 0.5f, 0.53f, 1.0f, p->maxValue()})
            EXPECT_EQ(p->stringFromValue(&v), h.controller->Settings.GetAudioUnitStringByParameterValue(p->address(), v))
                << p->displayName() << " at " << v;

    // Fixed texts for chosen values. Voco at 2.5 reads "DESIGNER", which is index 3, so a value
    // halfway between two indices gives the upper one's text.
    struct Case {
        const char* address;
        float value;
        const char* text;
    } cases[] = {
        {"ScSh", 7, "C#"}, {"Voco", 2.5f, "DESIGNER"}, {"PiGe", 0, "REVERSE"}, {"PiTr", 1, "ON"}, {"DeMi", 0, "OFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.parameterWithAddress(Address(c.address))->stringFromValue(&c.value), c.text) << c.address;
    // Without a value the text is of the current value.
    h.controller->Settings.Voice_Mode = FourCC("robo");
    EXPECT_EQ(tree.parameterWithAddress(Address("Voco"))->stringFromValue(nullptr), "ROBOT");
}

TEST(ParameterTree, HostValuesReachTheSettingsCheckedAtTheDoor)
{
    AUTestHost h("aufx");
    CSettings& s = h.controller->Settings;
    // Host values are converted on the way in. Index 2 becomes the "robo" code, PiGe 0 is stored
    // as exponent -1 yet still reads back 0, and Eq05 lands in Equalizer[5].
    h.Parameter("Voco")->setValue(2);
    EXPECT_EQ(s.Voice_Mode, FourCC("robo"));
    h.Parameter("PiGe")->setValue(0);
    EXPECT_EQ(s.Pitch_Exponent, -1.0f);
    EXPECT_EQ(h.Parameter("PiGe")->value(), 0.0f);
    h.Parameter("ScSh")->setValue(7);
    EXPECT_FLOAT_EQ(s.Scale_Shift, 7.0f / 12.0f);
    EXPECT_EQ(h.Parameter("ScSh")->value(), 7.0f);
    h.Parameter("Eq05")->setValue(0.75f);
    EXPECT_EQ(s.Equalizer[5], 0.75f);
    // Out of range is brought into range; no number changes nothing.
    h.Parameter("PiSh")->setValue(1e30f);
    EXPECT_EQ(s.Pitch_Shift, 3.0f);
    h.Parameter("ChSp")->setValue(0.4f);
    h.Parameter("ChSp")->setValue(std::nanf(""));
    EXPECT_EQ(s.Chorus_Speed, 0.4f);
    h.Parameter("DeMi")->setValue(-std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isfinite(s.Delay_Mix));
}

TEST(ParameterTree, AVoiceSetByTheHostSoundsInTheNextRender)
{
    AUTestHost h("aufx");
    ASSERT_EQ(h.Start(), 0);
    // Key 57 is held down; with silent input the render stays below 1e-4 until the voice changes.
    h.controller->Settings.Key[57] = true;
    const std::vector<float> silence(8192, 0.0f);
    auto peak = [](const std::vector<float>& x) {
        float m = 0;
        for (float v : x)
            m = std::max(m, std::fabs(v));
        return m;
    };
    EXPECT_LT(peak(h.Render(silence).left), 1e-4f);
    // DESIGNER TEST sounds at the key's pitch without any input. As a render
    // event alone the voice changes nothing; through the tree it does.
    AURenderEvent voice{};
    voice.parameter.eventType = AURenderEventType::Parameter;
    voice.parameter.eventSampleTime = static_cast<int64_t>(h.host->Position());
    voice.parameter.parameterAddress = Address("Voco");
    voice.parameter.value = 4;
    std::vector<float> l(256), r(256);
    AudioBufferList out{};
    out.mNumberBuffers = 2;
    out.mBuffers[0].mData = l.data();
    out.mBuffers[1].mData = r.data();
    AudioTimeStamp ts{static_cast<double>(h.host->Position()), 0};
    // The pull callback reports success without writing anything, so the effect gets no input of
    // its own.
    auto pull = [](AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t, int64_t, AudioBufferList*) {
        return AUAudioUnitStatus{0};
    };
    // After a render carrying the event, Voice_Mode must be unchanged; only setValue through the
    // tree switches the voice and makes the next render sound.
    const int32_t before = h.controller->Settings.Voice_Mode;
    ASSERT_EQ(h.unit->render(nullptr, &ts, 256, 0, &out, &voice, pull), 0);
    EXPECT_EQ(h.controller->Settings.Voice_Mode, before);
    h.Parameter("Voco")->setValue(4);
    EXPECT_GT(peak(h.Render(silence).left), 0.01f);
}

TEST(ParameterTree, HostHearsAParameterThatMidiMoves)
{
    AUTestHost h("aumf");
    ASSERT_EQ(h.Start(), 0);
    std::vector<AUParameterAutomationEvent> heard;
    // The vector's capacity is reserved and the observer stops pushing at capacity, so it never
    // reallocates even if it is called during the render; at most 64 events are kept.
    heard.reserve(64);
    const auto token = h.unit->parameterTree()->tokenByAddingParameterObserver(
        [&heard](const AUParameterAutomationEvent& e) {
            if (heard.size() < heard.capacity())
                heard.push_back(e);
        });
    // Controller 7 at 127 on channel 1, at frame 10, drives Auto Gain to 1.0. The observer must
    // see exactly three events: touch, value, release, each at "AuGa" with 1.0.
    h.AddMIDI(10, 0xB0, 7, 127); // channel volume drives the auto gain
    h.Render(std::vector<float>(256, 0.0f));
    // Removed before the checks, so the recorded count covers only this render.
    h.unit->parameterTree()->removeParameterObserverWithToken(token);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].eventType, AUParameterAutomationEventType::Touch);
    EXPECT_EQ(heard[1].eventType, AUParameterAutomationEventType::Value);
    EXPECT_EQ(heard[2].eventType, AUParameterAutomationEventType::Release);
    for (const auto& e : heard) {
        EXPECT_EQ(e.address, Address("AuGa"));
        EXPECT_EQ(e.value, 1.0f);
    }
    EXPECT_EQ(h.Parameter("AuGa")->value(), 1.0f);
}
