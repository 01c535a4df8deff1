/*
 * Turns a pointer to a settings or state field into two display lines: a value and a title.
 * FieldText first checks whether the pointer falls among the equalizer bands. Otherwise it asks
 * each row of kRows for its field's address in the given controller and formats the first row that
 * matches. A row may return false, and a field with no row also gives false, leaving the output
 * strings untouched. Designer test mode is worked out once per lookup from Voice_Mode and passed
 * to every formatter.
 */
#include "screen/ScreenFieldTexts.h"

#include "engine/CConst.h"
#include "engine/ValueFunctions.h"
#include "engine/ValueTexts.h"
#include "plugin/CUnitController.h"

#include <cstdio>

namespace lw {

namespace {

// Built fresh for each FieldText call, so formatters see the controller's current settings.
struct Ctx {
    const CUnitController& c;
    const CSettings& s;
    bool test; // designer test mode: the voice alone, without the effects that need a voice
};

struct Lines {
    std::string value, title;
};

const char* OnOff(bool b) { return b ? "ON" : "OFF"; }

// Turns a 0 to 1 fraction of the sampler buffer into seconds. Example: a Size() of 88200 with v =
// 0.25 gives 88200 / 44100 × 0.25, shown as "0.50 s".
std::string Seconds(const Ctx& x, float v)
{
    char t[32];
    std::snprintf(t, sizeof t, "%4.2f s", static_cast<double>(x.c.Engine.FluentSampler.Size()) / 44100.0 * v);
    return t;
}

std::string Percent(float v) { return strpercent(v); }

// One row: where the field lives, and its two lines (false: nothing shown).
struct Row {
    // where returns the field's address inside the given controller, and FieldText compares that
    // address with the pointer it received.
    const void* (*where)(const CUnitController&);
    // text fills both lines and returns false when nothing should be shown.
    bool (*text)(const Ctx&, Lines&);
};

#define S_(field) [](const CUnitController& c) -> const void* { return &c.Settings.field; }
#define ST_(field) [](const CUnitController& c) -> const void* { return &c.State.field; }
// The body runs with s bound to the settings, and the row returns true only if the body has not
// returned first.
#define T_(body) [](const Ctx& x, Lines& l) -> bool { const CSettings& s = x.s; (void)s; body; return true; }
// A field shown by one formula under a fixed title.
#define ROW(field, valueExpr, titleText) {S_(field), T_(l.value = (valueExpr); l.title = (titleText))}
// Renders a boolean setting as ON or OFF under a fixed title.
#define ONOFF(field, titleText) ROW(field, OnOff(s.field), titleText)
#define PERCENT(field, titleText) ROW(field, Percent(s.field), titleText)
// Fields that do not sound in designer test mode echo nothing there.
#define NOTEST_(body) T_(if (x.test) return false; body)

// Shared by the Pitch_Exponent, Pitch_Tracking and Enable_Scale rows. In test mode only the
// scale's on or off state is shown.
std::string PitchMode(const Ctx& x)
{
    const CSettings& s = x.s;
    if (x.test)
        return std::string("SCALE ") + OnOff(s.Enable_Scale);
    // Example: scale on, tracking on and an exponent rounding to 2 give 10 + 2 = 12, which is
    // looked up under "pitc". With tracking off the code is 10 or 0.
    const int mode = 10 * (s.Enable_Scale ? 1 : 0) + (s.Pitch_Tracking ? 1 : 0) * nearest(s.Pitch_Exponent);
    return ParamString(mode, FourCC("pitc"));
}

std::string ScaleText(const CSettings& s)
{
    // A negative preset index shows CUSTOM. The name is upper-cased and prefixed with the note
    // name taken from the scale shift modulo 12.
    const int preset = s.iCurrentScalePreset();
    std::string name = preset < 0 ? "CUSTOM" : CConst::Scale_Preset_Name[static_cast<size_t>(preset)];
    for (char& ch : name)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return std::string(CConst::NoteNames[static_cast<size_t>(s.GetScaleShift() % 12)]) + " " + name;
}

// Scanned in order, and the first row whose address matches formats the field. Some titles depend
// on other settings, such as Enable_Scale for the pitch shift and the Hold loop mode for the loop
// markers.
const Row kRows[] = {
    {ST_(MicThru), T_(l.value = OnOff(x.c.State.MicThru); l.title = "MIC THRU")},
    PERCENT(Auto_Clip, "AUTO CLIP"),
    PERCENT(Auto_Pan, "AUTO PAN"),
    ROW(Auto_Gain, strip(nearest(30 * s.Auto_Gain), "dB"), "AUTO GAIN"),
    ROW(Chorus_Speed, strf(5 * s.Chorus_Speed, "Hz"), "CHORUS SPEED"),
    ROW(Chorus_NewMix, stri(static_cast<int>(100 * s.Chorus_NewMix), "%"), "CHORUS MIX"),
    PERCENT(Delay_Loop, "DELAY LOOP"),
    ROW(Delay_Time, strf2(1.99f * s.Delay_Time * s.Delay_Time + 0.01f, "sec"), "DELAY TIME"),
    ROW(Delay_Mix, strdb(s.Delay_Mix, 50), "DELAY MIX"),
    ROW(Reverb_Time, strf(4 * s.Reverb_Time, "sec"), "REVERB TIME"),
    ROW(Reverb_Mix, strdb(s.Reverb_Mix, 30), "REVERB MIX"),
    {S_(Strobo_Slew), NOTEST_(const float b = LeftRightKnob(s.Strobo_Slew);
         if (b > 0) { l.value = strf2(2 * b * b, "sec"); l.title = "SLEW TIME"; }
         else if (b < 0) { l.value = strf2(b * b, "sec"); l.title = "STROBO TIME"; }
         else { l.value = "OFF"; l.title = "STROBO SLEW"; })},
    ROW(SyncDelay, s.SyncDelay ? "SYNC ON" : "SYNC OFF", "DELAY TIME"),
    ROW(SyncStrobo, s.SyncStrobo ? "SYNC ON" : "SYNC OFF", "STROBO TIME"),
    ROW(SyncArp, s.SyncArp ? "SYNC ON" : "SYNC OFF", "ARP SPEED"),
    {S_(Formant_Shift), NOTEST_(l.value = DV_String(s.Formant_Shift - 0.5f, 24); l.title = "FORMANT SHIFT")},
    {S_(Pitch_Shift), T_(if (s.Enable_Scale) { l.value = DV_String(s.Pitch_Shift, 1); l.title = "OCTAVE"; }
         else { l.value = DV_String(s.Pitch_Shift, 12); l.title = "PITCH SHIFT"; })},
    ROW(Scale_Shift, ScaleText(s), "SCALE"),
    ONOFF(KeyHold, "KEY HOLD"),
    ROW(AutoNoiseGate, s.AutoNoiseGate ? "AUTO" : "MANUAL", "NOISE GATE"),
    ROW(BypassNoiseReduction, s.BypassNoiseReduction ? "OFF (BYPASS)" : "ON", "NOISE REDUCTION"),
    ROW(KeyMode, ParamString(s.KeyMode, FourCC("keym")), "KEY MODE"),
    {S_(Voice_Mode), T_(if (s.Voice_Mode == FourCC("test")) { l.value = "DESIGNER"; l.title = "TEST MODE"; }
         else { l.value = ParamString(s.Voice_Mode, FourCC("voic")); l.title = "VOICE MODE"; })},
    ROW(Play_Mode, ParamString(x.c.effectivePlayModeIncludingRepeat(true), FourCC("play")), "PLAY MODE"),
    ROW(Pitch_Exponent, PitchMode(x), "PITCH MODE"),
    ROW(Pitch_Tracking, PitchMode(x), "PITCH MODE"),
    ROW(Enable_Scale, PitchMode(x), "PITCH MODE"),
    ROW(Sample_LoopMode, ParamString(s.Sample_LoopMode, FourCC("samp")), "SAMPLE LOOP MODE"),
    ROW(Sample_StartAtLoop, s.Sample_StartAtLoop ? "LOOP" : "START", "SAMPLE START POSITION"),
    ROW(Trigger_Play, ParamString(s.Trigger_Play, FourCC("samp")), "SAMPLE PLAY TRIGGER"),
    ROW(Trigger_Loop, ParamString(s.Trigger_Loop, FourCC("samp")), "SAMPLE LOOP RELEASE"),
    ROW(Trigger_Stop, ParamString(s.Trigger_Stop, FourCC("samp")), "SAMPLE STOP TRIGGER"),
    ONOFF(ArpGroupKeys, "ARP GROUP KEYS"),
    ONOFF(ArpGroupRegisters, "ARP GROUP REGISTERS"),
    ROW(ArpPattern, ParamString(s.ArpPattern, FourCC("arp")), "ARP PATTERN"),
    ROW(ArpNumOctaves, ParamString(s.ArpNumOctaves, FourCC("arp")), "ARP OCTAVES"),
    ROW(ArpTrigger, ParamString(s.ArpTrigger, FourCC("arp")), "ARP TRIGGER"),
    ROW(Sample_Start, Seconds(x, s.Sample_Start), "SAMPLE START"),
    ROW(Sample_End, Seconds(x, s.Sample_End), "SAMPLE END"),
    ROW(Sample_LoopStart, Seconds(x, s.Sample_LoopStart),
        s.Sample_LoopMode == FourCC("Hold") ? "SAMPLE HOLD" : "SAMPLE LOOP START"),
    ROW(Sample_LoopEnd, Seconds(x, s.Sample_LoopEnd),
        s.Sample_LoopMode == FourCC("Hold") ? "SAMPLE HOLD" : "SAMPLE LOOP END"),
    ROW(Sample_Speed, strpercent((2 * s.Sample_Speed - 1) * s.Sample_SpeedFactor), "SAMPLE SPEED"),
    ROW(Sample_SpeedFactor, strpercent((2 * s.Sample_Speed - 1) * s.Sample_SpeedFactor), "SAMPLE SPEED"),
    {S_(VoiceVocoderMix), NOTEST_(l.value = "VOICE " + strpercent(1 - s.VoiceVocoderMix) + " VOCODER "
             + strpercent(s.VoiceVocoderMix); l.title = "VOCODER MIX")},
    {S_(NoiseGate), T_(const float lo = x.c.Engine.NoiseGate.db_min; const float hi = x.c.Engine.NoiseGate.db_max;
         l.value = stridb(static_cast<int>(lo + (hi - lo) * s.NoiseGate)); l.title = "NOISE GATE")},
    ONOFF(Enable_Background, "BACKGROUND AUDIO"),
    ONOFF(Enable_Intro, "INTRO SOUND"),
    ROW(MidiChannel, s.MidiChannel == 0 ? std::string("ALL") : std::to_string(s.MidiChannel), "MIDI CHANNEL"),
    ROW(Output_Gain, stridb(nearest(20 * LeftRightKnob(s.Output_Gain))), "TRIM OUTPUT GAIN"),
    ROW(Input_Gain, stridb(nearest(20 * LeftRightKnob(s.Input_Gain))), "TRIM INPUT GAIN"),
    PERCENT(Designer_Sine_Amplitude, "SINE AMPLITUDE"),
    PERCENT(Designer_Sine_Harmonics, "SINE HARMONICS"),
    ROW(Designer_Sine_Type, "X" + std::to_string(s.Designer_Sine_Type), "SINE FREQUENCY"),
    ROW(Designer_Trisaw_Type, "X" + std::to_string(s.Designer_Trisaw_Type), "TRIANGLE FREQUENCY"),
    ROW(Designer_Square_Type, "X" + std::to_string(s.Designer_Square_Type), "SQUARE FREQUENCY"),
    ROW(Designer_Sine_ClipFlat, ClipFlatText(s.Designer_Sine_ClipFlat), "SINE CLIP"),
    ROW(Designer_Trisaw_ClipFlat, ClipFlatText(s.Designer_Trisaw_ClipFlat), "TRIANGLE CLIP"),
    ROW(Designer_Noise_ClipFlat, ClipFlatText(s.Designer_Noise_ClipFlat), "NOISE CLIP"),
    PERCENT(Designer_Trisaw_Amplitude, "TRIANGLE AMPLITUDE"),
    ROW(Designer_Trisaw_Skew, strpercent(LeftRightKnob(s.Designer_Trisaw_Skew)), "TRIANGLE SKEW"),
    PERCENT(Designer_Square_Amplitude, "SQUARE AMPLITUDE"),
    PERCENT(Designer_Square_Smooth, "SQUARE SMOOTHNESS"),
    ROW(Designer_Square_Width,
        strpercent((0.5f - 0.01f * s.Designer_Square_Type) * LeftRightKnob(s.Designer_Square_Width) + 0.5f),
        "SQUARE WIDTH"),
    PERCENT(Designer_Noise_Amplitude, "NOISE AMPLITUDE"),
    ROW(Designer_Noise_Type, ParamString(s.Designer_Noise_Type, FourCC("desi")), "NOISE TYPE"),
    ROW(Designer_Noise_Filter, LeftRightText(s.Designer_Noise_Filter, "OFF", "LOWPASS", "HIGHPASS"), "NOISE FILTER"),
    PERCENT(Designer_Phase, "MULTIPLIER PHASE"),
    ROW(Designer_Phase_Type, ParamString(s.Designer_Phase_Type, FourCC("desi")), "MULTIPLIER PHASE"),
    ROW(Designer_Mix, SynthesisMixText(s.Designer_Mix), "DESIGNER SYNTHESIS"),
    ROW(presets_ShowFavorites, s.presets_ShowFavorites ? "FAVORITES" : "ALL", "PRESETS"),
    ROW(sampler_ShowFavorites, s.sampler_ShowFavorites ? "FAVORITES" : "ALL", "SAMPLES"),
    ONOFF(samples_PlayAtLoad, "SAMPLE PLAY AT SELECT"),
    ROW(presets_IncludePlayMode, "PLAY MODE SETTINGS", s.presets_IncludePlayMode ? "PRESETS INCLUDE" : "PRESETS EXCLUDE"),
    ROW(presets_IncludeKeyboard, "KEYBOARD SETTINGS", s.presets_IncludeKeyboard ? "PRESETS INCLUDE" : "PRESETS EXCLUDE"),
    ROW(presets_IncludeRegisters, "REGISTER SETTINGS", s.presets_IncludeRegisters ? "PRESETS INCLUDE" : "PRESETS EXCLUDE"),
    ROW(presets_IncludeScale, "SCALE SETTINGS", s.presets_IncludeScale ? "PRESETS INCLUDE" : "PRESETS EXCLUDE"),
    ROW(presets_IncludeNoiseGateReduction, "NOISE SETTINGS",
        s.presets_IncludeNoiseGateReduction ? "PRESETS INCLUDE" : "PRESETS EXCLUDE"),
};

} // namespace

// Returns false when the field is unknown or its row shows nothing in designer test mode.
// Otherwise it fills value and title and returns true.
bool FieldText(const CUnitController& c, const void* field, std::string& value, std::string& title)
{
    // Test mode is true exactly when Voice_Mode holds the "test" code.
    const Ctx x{c, c.Settings, c.Settings.Voice_Mode == FourCC("test")};
    Lines l;
    const auto* bands = c.Settings.Equalizer.data();
    // The first 24 equalizer entries are recognised by address range rather than by rows, and the
    // index comes from the pointer difference.
    if (field >= static_cast<const void*>(bands) && field < static_cast<const void*>(bands + 24)) {
        const auto i = static_cast<size_t>(static_cast<const CRelaxed<float>*>(field) - bands);
        // Example: band index 3 holding 0.75 gives 24 × 0.75 − 12 = 6 dB under the title EQUALIZER
        // 4.
        value = strip(static_cast<int>(24 * c.Settings.Equalizer[i] - 12), "dB");
        title = "EQUALIZER " + std::to_string(i + 1);
        return true;
    }
    // A linear scan calls every row's where until one matches, so lookup cost grows with the
    // table.
    for (const Row& r : kRows)
        if (r.where(c) == field) {
            if (!r.text(x, l))
                return false;
            value = std::move(l.value);
            title = std::move(l.title);
            return true;
        }
    return false;
}

} // namespace lw
