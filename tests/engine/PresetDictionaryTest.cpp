// The preset dictionary: what Export writes, what Import takes back, and how
// both honour the include flags, old presets and damaged trees.

#include "engine/CSettings.h"
#include "engine/CSettingsImportHost.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/foundation/CPlist.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace lw;

namespace {

// Sections are joined by '|' in Export's selector; this one leaves out "Sample Settings", so a
// host-state round trip does not carry the sample's name, date or favourite flag.
constexpr const char* kHostState = "Globals|Preset|Sample Select|Sample Transport";
constexpr const char* kEverything = "Globals|Preset|Sample Select|Sample Settings|Sample Transport";

// Records the follow-ups and answers them as the controller does: the
// selected tape and loaded sample become the settings' own.
struct RecordingHost final : CSettingsImportHost {
    // Optional: when it is null, the follow-ups are only recorded and no settings change.
    CSettings* settings = nullptr;
    std::vector<Text> tapes;
    std::vector<uint32_t> midiSources;
    std::vector<std::string> samples;

    void tapeItemSelect(const Text& id) override
    {
        // Writing the selected tape back into the settings is what lets a round trip compare
        // equal, since Import leaves that field to the follow-up.
        tapes.push_back(id);
        if (settings)
            settings->Tape_ID = id;
    }
    void midiConnectTo(uint32_t id) override { midiSources.push_back(id); }
    void samplerInitForPlay(const std::string& id) override
    {
        // Like the tape above, the loaded sample's ID reaches the settings only through this
        // follow-up.
        samples.push_back(id);
        if (settings)
            settings->Sample_ID = id;
    }
};

// Every field away from its default, so a field that does not travel shows.
CSettings Distinct()
{
    CSettings s;
    s.Enable_Intro = false;
    s.Enable_Background = true;
    s.Tape_ID = "TAPE0001";
    s.presets_ShowFavorites = true;
    s.curset_Modified = false;
    s.samples_PlayAtLoad = false;
    s.sampler_ShowFavorites = true;
    s.sampler_EditorMini = false;
    s.presets_IncludeNoiseGateReduction = true;
    s.Panel_Top = FourCC("scop");
    s.Panel_Bottom = FourCC("arpe");
    s.MidiChannel = 5;
    // Chosen so a signed 32-bit path would change the value.
    s.MidiSourceID = 0xF1234567u; // above INT32_MAX: must stay unsigned
    s.Preset_ID = "PRESET01";
    s.Preset_Name = "Deep Robot";
    s.Preset_Date = "2024-05-06";
    s.Preset_Favorite = true;
    s.VoiceVocoderMix = 0.625f;
    s.NoiseGate = 0.3f;
    s.AutoNoiseGate = true;
    s.BypassNoiseReduction = true;
    s.SyncArp = s.SyncDelay = s.SyncStrobo = true;
    s.Input_Gain = 0.7f;
    s.Output_Gain = 0.2f;
    s.Sample_ID = "SAMPLE01";
    s.Sample_Name = "Hum";
    s.Sample_Date = "2023-01-02";
    s.Sample_Favorite = true;
    s.Sample_Start = 0.1f;
    s.Sample_End = 0.9f;
    s.Sample_LoopStart = 0.2f;
    s.Sample_LoopEnd = 0.8f;
    s.Sample_ZoomStart = 0.05f;
    s.Sample_ZoomEnd = 0.95f;
    s.Sample_LoopMode = FourCC("Loop");
    s.Sample_StartAtLoop = true;
    s.Sample_Speed = 0.75f;
    s.Sample_SpeedFactor = 4;
    s.Trigger_Play = FourCC("ak");
    s.Trigger_Loop = FourCC("pe");
    s.Trigger_Stop = FourCC("pb");
    s.Play_Mode = FourCC("samp");
    s.Voice_Mode = FourCC("test");
    s.Pitch_Exponent = 2.0f;
    s.Enable_Scale = true;
    s.Pitch_Tracking = true;
    s.Pitch_Shift = -1.25f;
    s.Scale_Shift = 5.0f / 12;
    s.Formant_Shift = 0.3f;
    s.Auto_Clip = 0.4f;
    s.Auto_Pan = 0.1f;
    s.Auto_Gain = 0.2f;
    s.Delay_Loop = 0.6f;
    s.Delay_Time = 0.7f;
    s.Delay_Mix = 0.8f;
    s.Strobo_Slew = 0.9f;
    s.Reverb_Time = 0.15f;
    s.Reverb_Mix = 0.25f;
    s.Chorus_Speed = 0.35f;
    s.Chorus_NewMix = 0.45f;
    // Gives each of the 24 bands its own value, from 0 to 23/24.
    for (size_t i = 0; i < 24; ++i)
        s.Equalizer[i] = static_cast<float>(i) / 24;
    s.KeyHold = false;
    s.KeyMode = FourCC("arp");
    // Sets the first, a middle and the last key, so both ends of the 128-key range must travel.
    s.Key.fill(false);
    s.Key[0] = s.Key[60] = s.Key[127] = true;
    s.ScaleNotes.fill(true);
    s.ScaleNotes[3] = false;
    // Register index i is exported as "Register i-24": index 0 becomes "Register -24" and 36
    // becomes "Register 12", as checked further down.
    s.Register.fill(false);
    s.Register[0] = s.Register[36] = true;
    s.ArpPattern = FourCC("du");
    s.ArpGroupKeys = s.ArpGroupRegisters = true;
    s.ArpNumOctaves = 3;
    s.ArpTrigger = FourCC("chor");
    s.ArpSpeed = 0.33f;
    s.ArpGate = 0.66f;
    s.Designer_Sine_Amplitude = 0.11f;
    s.Designer_Sine_Type = 3;
    s.Designer_Sine_Harmonics = 0.12f;
    s.Designer_Sine_ClipFlat = 0.13f;
    s.Designer_Trisaw_Amplitude = 0.14f;
    s.Designer_Trisaw_Type = 2;
    s.Designer_Trisaw_Skew = 0.15f;
    s.Designer_Trisaw_ClipFlat = 0.16f;
    s.Designer_Square_Amplitude = 0.17f;
    s.Designer_Square_Type = 4;
    s.Designer_Square_Smooth = 0.18f;
    s.Designer_Square_Width = 0.19f;
    s.Designer_Noise_Amplitude = 0.21f;
    s.Designer_Noise_Type = FourCC("VC");
    s.Designer_Noise_Filter = 0.22f;
    s.Designer_Noise_ClipFlat = 0.23f;
    s.Designer_Mix = 0.24f;
    s.Designer_Phase_Type = FourCC("sync");
    s.Designer_Phase = 0.26f;
    return s;
}

// Import needs this exact TarvData text; the invalid-version test shows that other texts, a
// different letter case, a number or a missing value are rejected.
CPlist Version()
{
    CPlist v;
    v.Set("TarvData", CPlist("LW4.0"));
    return v;
}

// A valid tree holding one section.
CPlist TreeWith(const char* section, const CPlist& content)
{
    CPlist tree;
    tree.Set("Version", Version());
    tree.Set(section, content);
    return tree;
}

// Returns a mutable reference, so a test can damage one key or section inside a copied tree in
// place.
CPlist& SectionOf(CPlist& tree, const char* name) { return tree.AsDictionary()->at(name); }

class PresetDictionary : public ::testing::Test {
protected:
    // Attaches the main queue to the thread running each test before any Export or Import.
    void SetUp() override { CMainQueue::Get().AttachToCurrentThread(); }
};

} // namespace

TEST_F(PresetDictionary, SectionSizesFollowTheIncludeFlags)
{
    CSettings s;
    // Turns off all five include flags, so Export with all=false writes only the identity, sound
    // and equalizer keys.
    s.presets_IncludePlayMode = s.presets_IncludeKeyboard = s.presets_IncludeRegisters = false;
    s.presets_IncludeScale = s.presets_IncludeNoiseGateReduction = false;
    const CPlist none = s.Export("Preset", false);
    // Only "Version" and "Preset" are asked for.
    EXPECT_EQ(none.Count(), 2u);
    EXPECT_EQ(*none.Find("Version"), Version());
    EXPECT_EQ(none.Find("Preset")->Count(), 79u); // 4 identity, 51 sound, 24 equalizer
    // all=true ignores the flags and gives the same 275 keys that Export writes with every flag
    // on.
    EXPECT_EQ(s.Export("Preset", true).Find("Preset")->Count(), 275u);

    const CPlist withSamples = s.Export("Preset|Sample Select|Sample Transport", false);
    ASSERT_NE(withSamples.Find("Sample Select"), nullptr);
    ASSERT_NE(withSamples.Find("Sample Transport"), nullptr);
    // With the play-mode flag off and all=false, both sample sections are written but hold no
    // keys.
    EXPECT_EQ(withSamples.Find("Sample Select")->Count(), 0u);
    EXPECT_EQ(withSamples.Find("Sample Transport")->Count(), 0u);

    s.presets_IncludePlayMode = s.presets_IncludeKeyboard = s.presets_IncludeRegisters = true;
    s.presets_IncludeScale = s.presets_IncludeNoiseGateReduction = true;
    EXPECT_EQ(s.Export("Preset", false).Find("Preset")->Count(), 275u);
    // A leading '-' returns that one section's content instead of a full tree, so the count is the
    // section's own keys; "-Version" gives the bare Version dictionary and an unknown name gives
    // an empty result even with all=true.
    EXPECT_EQ(s.Export("-Sample Transport", false).Count(), 13u);
    EXPECT_EQ(s.Export("-Globals", false).Count(), 17u);
    EXPECT_EQ(s.Export("-Version", false), Version());
    EXPECT_EQ(s.Export("-Bogus", true).Count(), 0u);

    // A sample's settings carry their transport as a complete tree.
    const CPlist sample = s.Export("-Sample Settings", false);
    // The transport is stored inside the sample's settings as a full tree, with its own Version,
    // that ValidForImport accepts.
    const CPlist* transport = sample.Find("Transport");
    ASSERT_NE(transport, nullptr);
    EXPECT_TRUE(CSettings::ValidForImport(transport));
    EXPECT_EQ(transport->Find("Sample Transport")->Count(), 13u);
}

TEST_F(PresetDictionary, ValuesTravelWithTheirTypes)
{
    CSettings s = Distinct();
    // An absent tape ID must be written as the integer 0.
    s.Tape_ID.reset();
    const CPlist tree = s.Export(kEverything, true);
    const CPlist& g = *tree.Find("Globals");
    const CPlist& p = *tree.Find("Preset");
    EXPECT_EQ(*g.Find("Tape ID"), CPlist(int32_t{0})); // an absent text travels as 0
    // Must keep its unsigned type in the tree, not go through a signed integer.
    EXPECT_EQ(*g.Find("Midi Source ID"), CPlist(uint32_t{0xF1234567u}));
    EXPECT_EQ(*g.Find("Panel Top"), CPlist(FourCC("scop")));
    EXPECT_EQ(*p.Find("Delay Mix"), CPlist(0.8f));
    EXPECT_EQ(*p.Find("Key 60"), CPlist(true));
    // Registers 0 and 36 from Distinct, renamed with the offset of 24.
    EXPECT_EQ(*p.Find("Register -24"), CPlist(true));
    EXPECT_EQ(*p.Find("Register 12"), CPlist(true));
    EXPECT_EQ(*p.Find("Arp NumOctaves"), CPlist(int32_t{3}));
    EXPECT_EQ(*p.Find("Name"), CPlist("Deep Robot"));
    // The older chorus pair beside the single knob, for older readers.
    EXPECT_FLOAT_EQ(static_cast<float>(p.Find("Chorus Depth")->DoubleValue()), 0.1f);
    EXPECT_FLOAT_EQ(static_cast<float>(p.Find("Chorus Mix")->DoubleValue()), 0.9f);
}

TEST_F(PresetDictionary, HostStateRoundTripRestoresEverySetting)
{
    const CSettings source = Distinct();
    const CPlist tree = source.Export(kEverything, true);

    CSettings target;
    RecordingHost host;
    host.settings = &target;
    // The host writes Tape_ID and Sample_ID into the target as each follow-up arrives, which the
    // equality below depends on.
    ASSERT_TRUE(target.Import(&tree, true, &host));
    EXPECT_TRUE(target == source);
    EXPECT_EQ(host.tapes, std::vector<Text>{Text("TAPE0001")});
    // Reconnecting to the MIDI source happens once, with the full unsigned value.
    EXPECT_EQ(host.midiSources, std::vector<uint32_t>{0xF1234567u});
    // Once from "Sample Select"; the transport tree inside the sample's
    // settings holds no selection of its own.
    EXPECT_EQ(host.samples, std::vector<std::string>{"SAMPLE01"});

    // The host state proper, as a host saves it with its project.
    CSettings again;
    RecordingHost host2;
    host2.settings = &again;
    const CPlist hostState = source.Export(kHostState, true);
    ASSERT_TRUE(again.Import(&hostState, true, &host2));
    // Sample name, date and favourite travel only in "Sample Settings", which kHostState leaves
    // out, so they keep their defaults.
    CSettings expected = source;
    expected.Sample_Name = CSettings().Sample_Name;
    expected.Sample_Date = CSettings().Sample_Date;
    expected.Sample_Favorite = CSettings().Sample_Favorite;
    EXPECT_TRUE(again == expected);
}

TEST_F(PresetDictionary, IncludeFlagsLeaveTheirGroupsAlone)
{
    const CSettings source = Distinct(); // every include flag set
    // all=false, so the include flags decide what is written here and what is read back.
    const CPlist tree = source.Export("Preset|Sample Select|Sample Transport", false);

    const struct {
        CRelaxed<bool> CSettings::*flag;
        std::function<bool(const CSettings&, const CSettings&)> groupEqual; // (imported, before)
    } cases[] = {
        {&CSettings::presets_IncludePlayMode,
            [](const CSettings& a, const CSettings& b) {
                return a.Play_Mode == b.Play_Mode && a.Sample_Start == b.Sample_Start && a.Trigger_Play == b.Trigger_Play;
            }},
        {&CSettings::presets_IncludeKeyboard, [](const CSettings& a, const CSettings& b) { return a.Key == b.Key; }},
        {&CSettings::presets_IncludeRegisters, [](const CSettings& a, const CSettings& b) { return a.Register == b.Register; }},
        {&CSettings::presets_IncludeScale,
            [](const CSettings& a, const CSettings& b) { return a.ScaleNotes == b.ScaleNotes && a.Scale_Shift == b.Scale_Shift; }},
        {&CSettings::presets_IncludeNoiseGateReduction,
            [](const CSettings& a, const CSettings& b) {
                return a.NoiseGate == b.NoiseGate && a.AutoNoiseGate == b.AutoNoiseGate && a.Input_Gain == b.Input_Gain
                    && a.Output_Gain == b.Output_Gain;
            }},
    };
    for (const auto& c : cases) {
        CSettings target;
        target.presets_IncludePlayMode = target.presets_IncludeKeyboard = target.presets_IncludeRegisters = true;
        target.presets_IncludeScale = target.presets_IncludeNoiseGateReduction = true;
        // One flag is off per case and the other four are on, so only that group should be left
        // alone.
        target.*c.flag = false;
        const CSettings before = target;
        RecordingHost host;
        ASSERT_TRUE(target.Import(&tree, false, &host));
        EXPECT_TRUE(c.groupEqual(target, before)) << "the group of a flag that is off was imported";
        // Makes sure the group really differs between the defaults and Distinct; otherwise the
        // check above would pass even if the group had been imported.
        EXPECT_FALSE(c.groupEqual(target, source) && c.groupEqual(before, source));
        EXPECT_EQ(target.Delay_Mix, source.Delay_Mix); // the sound always comes along
        EXPECT_EQ(target.Equalizer, source.Equalizer);
        // The sample is selected only while the play-mode group is read, so exactly the play-mode
        // case loads nothing.
        EXPECT_EQ(host.samples.empty(), c.flag == &CSettings::presets_IncludePlayMode);

        // all = true ignores the flags.
        CSettings everything = before;
        // Imports with no host, so no follow-ups are made.
        ASSERT_TRUE(everything.Import(&tree, true));
        EXPECT_TRUE(c.groupEqual(everything, source));
    }
}

TEST_F(PresetDictionary, DesignerTestTravelsOnlyWithThePlayMode)
{
    CSettings s = Distinct();
    s.presets_IncludePlayMode = false;
    const CPlist withoutMode = s.Export("Preset", false);
    // Without the play mode, the voice mode "test" is exported as "desi".
    EXPECT_EQ(withoutMode.Find("Preset")->Find("Voice Mode")->Int32Value(), FourCC("desi"));
    CSettings target;
    ASSERT_TRUE(target.Import(&withoutMode, false));
    EXPECT_EQ(target.Voice_Mode, FourCC("desi"));

    const CPlist whole = s.Export("Preset", true);
    CSettings restored;
    restored.presets_IncludePlayMode = false;
    // all=true restores the stored "test" even though this target's play-mode flag is off.
    ASSERT_TRUE(restored.Import(&whole, true));
    EXPECT_EQ(restored.Voice_Mode, FourCC("test"));
    // Read without the play mode, a stored DESIGNER TEST becomes DESIGNER.
    CSettings noMode;
    noMode.presets_IncludePlayMode = false;
    ASSERT_TRUE(noMode.Import(&whole, false));
    EXPECT_EQ(noMode.Voice_Mode, FourCC("desi"));
}

TEST_F(PresetDictionary, OlderPresetsAreReadWithTheirRules)
{
    CPlist old;
    // Depth 0 with mix 1 must come out as a new mix of about 0.5.
    old.Set("Chorus Depth", CPlist(0.0));
    old.Set("Chorus Mix", CPlist(1.0));
    // An exponent of 0 is read as the normal exponent 1.
    old.Set("Pitch Exponent", CPlist(0.0));
    // Registers 0, -24 and 24 map to indices 24, 0 and 48; the integer 1 under "Register 24" still
    // counts as true.
    old.Set("Register 0", CPlist(true));
    old.Set("Register -24", CPlist(true));
    old.Set("Register 24", CPlist(int64_t{1}));
    old.Set("Delay Mix", CPlist("0.25")); // a string under a number key
    old.Set("Key 5", CPlist(true));      // no "Key 0": the keys stay
    const CPlist tree = TreeWith("Preset", old);

    // Starting from Distinct makes every untouched field show that it stayed as it was.
    CSettings s = Distinct();
    const CSettings before = s;
    ASSERT_TRUE(s.Import(&tree, false));
    EXPECT_NEAR(s.Chorus_NewMix, 0.5, 0.001);
    EXPECT_EQ(s.Pitch_Exponent, 1.0f);
    EXPECT_EQ(s.VoiceVocoderMix, 0.0f); // missing: read as 0
    EXPECT_EQ(s.Delay_Mix, 0.25f);
    EXPECT_EQ(s.Key, before.Key);
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(s.Register[static_cast<size_t>(i)], i == 0 || i == 24 || i == 48) << i;
    EXPECT_EQ(s.Preset_Name, std::string()); // identity texts that are not strings read as empty
    // Absent keys in the optional groups are skipped, whereas sound values that are absent are
    // read as 0.
    EXPECT_EQ(s.Play_Mode, before.Play_Mode); // read only when present
    EXPECT_EQ(s.Scale_Shift, before.Scale_Shift);
    EXPECT_EQ(s.ScaleNotes, before.ScaleNotes);
    EXPECT_EQ(s.NoiseGate, before.NoiseGate);

    // A missing exponent means the normal gear as well.
    CPlist missing;
    // An empty Preset section, read with all=true.
    const CPlist tree2 = TreeWith("Preset", missing);
    ASSERT_TRUE(s.Import(&tree2, true));
    EXPECT_EQ(s.Pitch_Exponent, 1.0f);
    EXPECT_EQ(s.Chorus_NewMix, 0.0f); // depth and mix missing too: no chorus
}

TEST_F(PresetDictionary, MidiSourceAndTapeFollowUps)
{
    // "All", "LW I", 0, an empty text and the number for "All" must all resolve to "None"; "Keys
    // Port" must resolve to "Keys", and any other number passes through as it is.
    const struct {
        CPlist value;
        uint32_t source;
    } cases[] = {
        {CPlist("All"), static_cast<uint32_t>(FourCC("None"))},
        {CPlist("LW I"), static_cast<uint32_t>(FourCC("None"))},
        {CPlist(int32_t{0}), static_cast<uint32_t>(FourCC("None"))},
        {CPlist(""), static_cast<uint32_t>(FourCC("None"))},
        {CPlist("Keys Port"), static_cast<uint32_t>(FourCC("Keys"))},
        {CPlist(int64_t{123456}), 123456u},
        {CPlist(static_cast<uint32_t>(FourCC("All"))), static_cast<uint32_t>(FourCC("None"))},
    };
    for (const auto& c : cases) {
        CPlist g;
        g.Set("Midi Source ID", c.value);
        // A tape ID of 0 means no tape, yet the tape follow-up still runs with an empty ID.
        g.Set("Tape ID", CPlist(int32_t{0}));
        const CPlist tree = TreeWith("Globals", g);
        CSettings s = Distinct();
        RecordingHost host;
        ASSERT_TRUE(s.Import(&tree, false, &host));
        EXPECT_EQ(s.MidiSourceID, c.source);
        // Exactly one reconnect, with the resolved source.
        EXPECT_EQ(host.midiSources, std::vector<uint32_t>{c.source});
        EXPECT_EQ(host.tapes, std::vector<Text>{Text()}); // 0: no tape
        // The tree has no "Midi Channel" key, so Distinct's value must remain.
        EXPECT_EQ(s.MidiChannel, 5); // only when present
    }
    // Without the key, the source is not touched and nothing reconnects.
    CSettings s = Distinct();
    RecordingHost host;
    // An empty Globals section.
    const CPlist tree = TreeWith("Globals", CPlist());
    ASSERT_TRUE(s.Import(&tree, false, &host));
    EXPECT_EQ(s.MidiSourceID, 0xF1234567u);
    EXPECT_TRUE(host.midiSources.empty());
    EXPECT_EQ(host.tapes, std::vector<Text>{Text()}); // absent: no tape
    EXPECT_FALSE(s.Enable_Background); // read always: missing is false
    // A sample selection of 0 loads nothing.
    CPlist select;
    // An ID of 0 with all=true must not ask the host to load a sample; the host is reused, and its
    // sample list is still empty from the Globals-only import above.
    select.Set("ID", CPlist(int32_t{0}));
    const CPlist noSample = TreeWith("Sample Select", select);
    ASSERT_TRUE(s.Import(&noSample, true, &host));
    EXPECT_TRUE(host.samples.empty());
}

TEST_F(PresetDictionary, InvalidVersionChangesNothing)
{
    const CPlist good = Distinct().Export(kEverything, true);
    std::vector<CPlist> trees;
    // The Version entry is replaced by a text, an empty value or an array, none of which is a
    // dictionary.
    for (const CPlist& version : {CPlist("LW4.0"), CPlist(), CPlist::MakeArray()}) {
        CPlist t = good;
        t.Set("Version", version); // not a dictionary
        trees.push_back(t);
    }
    // Wrong version text, wrong letter case, a number and an empty value.
    for (const CPlist& text : {CPlist("LW3.9"), CPlist("lw4.0"), CPlist(4.0), CPlist()}) {
        CPlist t = good;
        SectionOf(t, "Version").Set("TarvData", text);
        trees.push_back(t);
    }
    {
        CPlist t = good;
        t.AsDictionary()->erase("Version");
        trees.push_back(t);
    }
    // Whole trees that are not dictionaries at all.
    trees.push_back(CPlist::MakeArray());
    trees.push_back(CPlist("LW4.0"));

    for (const CPlist& t : trees) {
        CSettings s;
        const CSettings before = s;
        RecordingHost host;
        EXPECT_FALSE(CSettings::ValidForImport(&t));
        // An invalid tree is rejected before anything is read: the settings stay equal and no
        // follow-up is made.
        EXPECT_FALSE(s.Import(&t, true, &host));
        EXPECT_TRUE(s == before);
        EXPECT_TRUE(host.tapes.empty() && host.midiSources.empty() && host.samples.empty());
    }
    CSettings s;
    EXPECT_FALSE(CSettings::ValidForImport(nullptr));
    EXPECT_FALSE(s.Import(nullptr, true));
}

TEST_F(PresetDictionary, DamagedValuesAreSkippedKeyByKey)
{
    const CSettings source = Distinct();
    const CPlist good = source.Export(kHostState, true);
    // Four value kinds that no setting reads; each one replaces a single key in turn.
    const CPlist damage[] = {CPlist(), CPlist::MakeArray(), CPlist(CPlist::Bytes{1, 2}), CPlist(CPlist::Date{5})};

    const struct {
        const char* section;
        const char* key;
        std::function<bool(const CSettings&, const CSettings&)> same; // field unchanged
    } cases[] = {
        {"Globals", "Enable Intro", [](const CSettings& a, const CSettings& b) { return a.Enable_Intro == b.Enable_Intro; }},
        {"Globals", "Midi Channel", [](const CSettings& a, const CSettings& b) { return a.MidiChannel == b.MidiChannel; }},
        {"Globals", "Midi Source ID", [](const CSettings& a, const CSettings& b) { return a.MidiSourceID == b.MidiSourceID; }},
        {"Globals", "Tape ID", [](const CSettings& a, const CSettings& b) { return a.Tape_ID == b.Tape_ID; }},
        {"Globals", "Presets Include Noise",
            [](const CSettings& a, const CSettings& b) {
                return a.presets_IncludeNoiseGateReduction == b.presets_IncludeNoiseGateReduction;
            }},
        {"Preset", "Name", [](const CSettings& a, const CSettings& b) { return a.Preset_Name == b.Preset_Name; }},
        {"Preset", "VoiceVocoderMix", [](const CSettings& a, const CSettings& b) { return a.VoiceVocoderMix == b.VoiceVocoderMix; }},
        {"Preset", "Voice Mode", [](const CSettings& a, const CSettings& b) { return a.Voice_Mode == b.Voice_Mode; }},
        {"Preset", "Pitch Exponent", [](const CSettings& a, const CSettings& b) { return a.Pitch_Exponent == b.Pitch_Exponent; }},
        {"Preset", "Chorus NewMix", [](const CSettings& a, const CSettings& b) { return a.Chorus_NewMix == b.Chorus_NewMix; }},
        {"Preset", "Delay Mix", [](const CSettings& a, const CSettings& b) { return a.Delay_Mix == b.Delay_Mix; }},
        {"Preset", "KeyMode", [](const CSettings& a, const CSettings& b) { return a.KeyMode == b.KeyMode; }},
        {"Preset", "Equalizer 7", [](const CSettings& a, const CSettings& b) { return a.Equalizer[7] == b.Equalizer[7]; }},
        {"Preset", "Key 60", [](const CSettings& a, const CSettings& b) { return a.Key[60] == b.Key[60]; }},
        {"Preset", "Play Mode", [](const CSettings& a, const CSettings& b) { return a.Play_Mode == b.Play_Mode; }},
        {"Preset", "NoiseGate", [](const CSettings& a, const CSettings& b) { return a.NoiseGate == b.NoiseGate; }},
        {"Sample Transport", "Speed", [](const CSettings& a, const CSettings& b) { return a.Sample_Speed == b.Sample_Speed; }},
        {"Sample Select", "ID", [](const CSettings& a, const CSettings& b) { return a.Sample_ID == b.Sample_ID; }},
    };
    // 18 keys times 4 damage kinds: 72 imports, each one from defaults.
    for (const auto& c : cases)
        for (const CPlist& bad : damage) {
            CPlist tree = good;
            SectionOf(tree, c.section).Set(c.key, bad);
            CSettings target; // defaults differ from Distinct() in every field
            const CSettings before = target;
            RecordingHost host;
            host.settings = &target;
            ASSERT_TRUE(target.Import(&tree, true, &host)) << c.key;
            // A damaged key leaves its field as it was, unlike a missing sound key, which is read
            // as 0.
            EXPECT_TRUE(c.same(target, before)) << c.section << " / " << c.key;
            EXPECT_FALSE(c.same(before, source)) << "the case needs a field that differs: " << c.key;
            // Every other key still came through.
            EXPECT_EQ(target.Reverb_Mix, source.Reverb_Mix);
            EXPECT_EQ(target.Sample_End, source.Sample_End);
        }

    // Whole sections of the wrong kind are skipped; the rest is read.
    CPlist tree = good;
    // A section of the wrong type is skipped whole, while the other sections are still read.
    tree.Set("Preset", CPlist("not a section"));
    tree.Set("Sample Transport", CPlist::MakeArray());
    CSettings target;
    const CSettings before = target;
    ASSERT_TRUE(target.Import(&tree, true));
    EXPECT_EQ(target.Delay_Mix, before.Delay_Mix);
    EXPECT_EQ(target.Sample_Start, before.Sample_Start);
    // Globals must still come through.
    EXPECT_EQ(target.Panel_Top, source.Panel_Top);

    // A sample's transport that is not a valid tree is passed over.
    CPlist broken = source.Export(kEverything, true);
    // "Sample Settings" is still read (its name arrives), but the invalid Transport inside it is
    // skipped; with "Sample Transport" also removed, Sample_Speed keeps its default.
    SectionOf(broken, "Sample Settings").Set("Transport", CPlist("x"));
    broken.AsDictionary()->erase("Sample Transport");
    CSettings t2;
    ASSERT_TRUE(t2.Import(&broken, true));
    EXPECT_EQ(t2.Sample_Name, source.Sample_Name);
    EXPECT_EQ(t2.Sample_Speed, CSettings().Sample_Speed);
}

TEST_F(PresetDictionary, ValuesOutsideWhatASettingTakesAreBroughtBack)
{
    CPlist tree = CSettings().Export(kHostState, true);
    // Find returns a const pointer; the cast allows editing the copied tree in place.
    CPlist& preset = const_cast<CPlist&>(*tree.Find("Preset"));
    preset.Set("Delay Loop", CPlist(3.0f));                     // would feed back without end
    preset.Set("Delay Mix", CPlist(-1.0f));
    preset.Set("Pitch Shift", CPlist(std::numeric_limits<double>::infinity()));
    preset.Set("Reverb Mix", CPlist(0.4f));                     // fine as it is
    preset.Set("Voice Mode", CPlist(FourCC("natr")));           // no such voice
    preset.Set("Arp NumOctaves", CPlist(int32_t{40}));
    CSettings s;
    ASSERT_TRUE(s.Import(&tree, true));
    const CSettings defaults;
    // Out-of-range numbers are clamped: a delay loop of 3 becomes 1 and a delay mix of -1 becomes
    // 0. An infinite pitch shift and an unknown voice fall back to the defaults instead. An octave
    // count of 40 becomes 4.
    EXPECT_EQ(s.Delay_Loop, 1.0f);
    EXPECT_EQ(s.Delay_Mix, 0.0f);
    EXPECT_EQ(s.Pitch_Shift, defaults.Pitch_Shift);
    EXPECT_EQ(s.Reverb_Mix, 0.4f);
    EXPECT_EQ(s.Voice_Mode, defaults.Voice_Mode);
    EXPECT_EQ(s.ArpNumOctaves, 4);
}
