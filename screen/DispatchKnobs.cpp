// The knobs and sliders of the voices, the effects, the designer and the
// arpeggiator, the equalizer's bands and presets, and the designer's and the
// arpeggiator's buttons.

#include "screen/CScreenDispatch.h"

#include "engine/CConst.h"
#include "plugin/CUnitController.h"
#include "screen/CScreen.h"
#include "view/controls/CControlCodes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace lw {

using namespace codes;

namespace {

// A control whose value is the setting's, unchanged.
struct Knob {
    // Member pointers let one table name both the control in the screen's record and the setting
    // it drives. A null hostCode means no host parameter is reported.
    ViewRef CLW_Gfx::*view;
    CRelaxed<float> CSettings::*setting;
    bool modified; // a change of the sound: the preset is modified
    const char* hostCode;
};

// continuousControl scans the table in order and the first match wins. The two gain entries echo
// without marking the preset modified.
constexpr Knob kKnobs[] = {
    {&CLW_Gfx::AudioInput_Gain, &CSettings::Input_Gain, false, nullptr},
    {&CLW_Gfx::AudioOutput_Gain, &CSettings::Output_Gain, false, nullptr},
    {&CLW_Gfx::Auto_Clip, &CSettings::Auto_Clip, true, "AuCl"},
    {&CLW_Gfx::Auto_Pan, &CSettings::Auto_Pan, true, "AuPa"},
    {&CLW_Gfx::Auto_Gain, &CSettings::Auto_Gain, true, "AuGa"},
    {&CLW_Gfx::Delay_Loop, &CSettings::Delay_Loop, true, "DeLo"},
    {&CLW_Gfx::Delay_Time, &CSettings::Delay_Time, true, "DeTi"},
    {&CLW_Gfx::Delay_Mix, &CSettings::Delay_Mix, true, "DeMi"},
    {&CLW_Gfx::Chorus_Speed, &CSettings::Chorus_Speed, true, "ChSp"},
    {&CLW_Gfx::Chorus_NewMix, &CSettings::Chorus_NewMix, true, "ChMi"},
    {&CLW_Gfx::Reverb_Time, &CSettings::Reverb_Time, true, "ReTi"},
    {&CLW_Gfx::Reverb_Mix, &CSettings::Reverb_Mix, true, "ReMi"},
    {&CLW_Gfx::Strobo_Slew, &CSettings::Strobo_Slew, true, "StSl"},
    {&CLW_Gfx::VocoderMix, &CSettings::VoiceVocoderMix, true, "VoMi"},
    {&CLW_Gfx::Formant_Shift, &CSettings::Formant_Shift, true, "FoSh"},
    {&CLW_Gfx::Pitch_Shift, &CSettings::Pitch_Shift, true, "PiSh"},
    {&CLW_Gfx::Scale_Shift, &CSettings::Scale_Shift, true, "ScSh"},
    {&CLW_Gfx::Designer_Sine_Amplitude, &CSettings::Designer_Sine_Amplitude, true, "SiMi"},
    {&CLW_Gfx::Designer_Sine_Harmonics, &CSettings::Designer_Sine_Harmonics, true, "SiHa"},
    {&CLW_Gfx::Designer_Sine_ClipFlat, &CSettings::Designer_Sine_ClipFlat, true, "SiCl"},
    {&CLW_Gfx::Designer_Trisaw_Amplitude, &CSettings::Designer_Trisaw_Amplitude, true, "TrMi"},
    {&CLW_Gfx::Designer_Trisaw_Skew, &CSettings::Designer_Trisaw_Skew, true, "TrSk"},
    {&CLW_Gfx::Designer_Trisaw_ClipFlat, &CSettings::Designer_Trisaw_ClipFlat, true, "TrCl"},
    {&CLW_Gfx::Designer_Square_Amplitude, &CSettings::Designer_Square_Amplitude, true, "PuMi"},
    {&CLW_Gfx::Designer_Square_Smooth, &CSettings::Designer_Square_Smooth, true, "PuSm"},
    {&CLW_Gfx::Designer_Square_Width, &CSettings::Designer_Square_Width, true, "PuWi"},
    {&CLW_Gfx::Designer_Noise_Amplitude, &CSettings::Designer_Noise_Amplitude, true, "NoMi"},
    {&CLW_Gfx::Designer_Noise_Filter, &CSettings::Designer_Noise_Filter, true, "NoFi"},
    {&CLW_Gfx::Designer_Noise_ClipFlat, &CSettings::Designer_Noise_ClipFlat, true, "NoCl"},
    {&CLW_Gfx::Designer_Mix, &CSettings::Designer_Mix, true, "MiMi"},
    {&CLW_Gfx::Designer_Phase, &CSettings::Designer_Phase, true, "XPha"},
    {&CLW_Gfx::Arp_Speed, &CSettings::ArpSpeed, true, nullptr},
    {&CLW_Gfx::Arp_Gate, &CSettings::ArpGate, true, nullptr},
    {&CLW_Gfx::SampleSettings_Speed, &CSettings::Sample_Speed, true, nullptr},
};

// Example: band 3 gives "Eq03". Two digits fit four characters and the terminator in the 5-byte
// buffer for bands 0..23.
int32_t BandCode(int band)
{
    char code[5];
    std::snprintf(code, sizeof code, "Eq%02d", band);
    return FourCC(code);
}

// The lambda takes unsigned char because std::toupper is undefined for the negative values of high
// bytes.
std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The variants of a designer part, 1 ... 5 round.
void NextType(CRelaxed<int32_t>& type) { type = type >= 5 || type < 1 ? 1 : type + 1; }

} // namespace

// Returns true when view is a handled continuous control. hostCode is written only for controls
// with a host parameter and is left as the caller set it otherwise.
bool CScreenDispatch::continuousControl(CView* view, int32_t& hostCode)
{
    // A control's value is a number for the engine: anything else is refused.
    const float v = view->m_value;
    if (!std::isfinite(v))
        return false;
    for (const Knob& k : kKnobs) {
        const ViewRef& ref = Gfx.*k.view;
        if (!ref || view != ref.get())
            continue;
        CRelaxed<float>& field = Settings.*k.setting;
        field = v;
        if (k.modified)
            Texts.displayTextModified(&field);
        else
            Texts.displayText(&field);
        if (k.hostCode)
            hostCode = FourCC(k.hostCode);
        return true;
    }
    // One slider for each of the 24 bands, each reported under its own band code.
    for (int j = 0; j < 24; ++j)
        if (Gfx.Equalizer_Slider[j] && view == Gfx.Equalizer_Slider[j].get()) {
            Settings.Equalizer[j] = v;
            Texts.displayTextModified(&Settings.Equalizer[j]);
            hostCode = BandCode(j);
            return true;
        }
    if (Gfx.Engine_NoiseGate && view == Gfx.Engine_NoiseGate.get()) {
        // The knob's travel covers the thresholds that matter for a voice.
        Settings.NoiseGate = v * 0.857f + 0.0715f;
        Settings.AutoNoiseGate = false;
        Texts.displayText(&Settings.NoiseGate);
        return true;
    }
    return false;
}

bool CScreenDispatch::equalizerPreset(CView* view, int32_t phase)
{
    // k is the index of the tapped preset; a view that is no preset ends the search at size and
    // returns false.
    size_t k = 0;
    while (k < Gfx.Equalizer_Preset.size() && !(Gfx.Equalizer_Preset[k] && view == Gfx.Equalizer_Preset[k].get()))
        ++k;
    if (k == Gfx.Equalizer_Preset.size())
        return false;
    const bool host = !m_controller.m_isHostedByOwnApp;
    // As the finger lands, all 24 bands take row k and the host hears each one. When it lifts or
    // is cancelled, a closing call per band carries the current values.
    if (phase == kBega) {
        for (int j = 0; j < 24; ++j) {
            Settings.Equalizer[j] = CConst::Equalizer_Preset_Value[k][j];
            if (host)
                m_controller.SendTouchToHostForParamI(static_cast<uint32_t>(BandCode(j)), Settings.Equalizer[j],
                    true, true, false);
        }
        m_screen.MoveAnalogControls(0.25);
        m_controller.cursetSetModified();
        Texts.setText(Upper(CConst::Equalizer_Preset_Name[k]).c_str(), "EQUALIZER", 2);
    } else if (host && (phase == kEnd || phase == kCanc)) {
        for (int j = 0; j < 24; ++j)
            m_controller.SendTouchToHostForParamI(static_cast<uint32_t>(BandCode(j)), Settings.Equalizer[j], false,
                false, true);
    }
    return true;
}

bool CScreenDispatch::designerDown(CView* view)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    // Sine, trisaw and square cycle through types 1..5. Noise switches between "WT" and "VC", and
    // any other value goes to "WT".
    CRelaxed<int32_t>* type = is(Gfx.Designer_Sine_Type) ? &Settings.Designer_Sine_Type
        : is(Gfx.Designer_Trisaw_Type)                   ? &Settings.Designer_Trisaw_Type
        : is(Gfx.Designer_Square_Type)                   ? &Settings.Designer_Square_Type
                                                         : nullptr;
    if (type) {
        NextType(*type);
        Texts.displayTextModified(type);
        return true;
    }
    if (is(Gfx.Designer_Noise_Type)) {
        Settings.Designer_Noise_Type = Settings.Designer_Noise_Type == FourCC("WT") ? FourCC("VC") : FourCC("WT");
        Texts.displayTextModified(&Settings.Designer_Noise_Type);
        return true;
    }
    return false;
}

bool CScreenDispatch::arpTap(CView* view)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    auto set = [this](auto& field, auto value) {
        field = value;
        Texts.displayTextModified(&field);
        return true;
    };
    auto flip = [this](CRelaxed<bool>& field) {
        field = !field;
        Texts.displayTextModified(&field);
        return true;
    };
    if (is(Gfx.Arp_GroupKeys))
        return flip(Settings.ArpGroupKeys);
    if (is(Gfx.Arp_GroupRegisters))
        return flip(Settings.ArpGroupRegisters);
    if (is(Gfx.Arp_Sync))
        return flip(Settings.SyncArp);
    // Each pattern, octave and trigger button sets its own value directly, so a repeated tap sets
    // the same value and echoes it again.
    const std::pair<const ViewRef*, const char*> patterns[] = {{&Gfx.Arp_PatternUp, "u"}, {&Gfx.Arp_PatternDown, "d"},
        {&Gfx.Arp_PatternUpDown, "ud"}, {&Gfx.Arp_PatternDownUp, "du"}};
    for (const auto& [ref, code] : patterns)
        if (is(*ref))
            return set(Settings.ArpPattern, FourCC(code));
    const ViewRef* octaves[] = {&Gfx.Arp_Oct1, &Gfx.Arp_Oct2, &Gfx.Arp_Oct3, &Gfx.Arp_Oct4};
    for (int n = 0; n < 4; ++n)
        if (is(*octaves[n]))
            return set(Settings.ArpNumOctaves, n + 1);
    const std::pair<const ViewRef*, const char*> triggers[] = {{&Gfx.Arp_TriggerNone, "none"},
        {&Gfx.Arp_TriggerFirstKey, "firs"}, {&Gfx.Arp_TriggerAnyKey, "anyk"}};
    for (const auto& [ref, code] : triggers)
        if (is(*ref))
            return set(Settings.ArpTrigger, FourCC(code));
    if (is(Gfx.Arp_TriggerSample))
        return set(Settings.ArpTrigger, Settings.ArpTrigger == FourCC("samp") ? FourCC("smpl") : FourCC("samp"));
    if (is(Gfx.Arp_SpeedMin) || is(Gfx.Arp_SpeedPlus)) {
        // One step per minute faster or slower: the rate is 7.5 x 160^speed
        // steps per minute.
        const double rate = 7.5 * std::pow(160.0, static_cast<double>(Settings.ArpSpeed));
        const double n = std::round(rate + (is(Gfx.Arp_SpeedPlus) ? 1 : -1));
        const double speed = n > 0 ? std::log(8 * n / 60) / std::log(160.0) : 0;
        Settings.ArpSpeed = static_cast<float>(std::clamp(speed, 0.0, 1.0));
        // The knob is set here because this path does not move the analog controls.
        if (Gfx.Arp_Speed)
            Gfx.Arp_Speed->setValue(Settings.ArpSpeed);
        Texts.displayTextModified(&Settings.ArpSpeed);
        return true;
    }
    // Switches between "free" and "sync"; any other value becomes "free".
    if (is(Gfx.Designer_Sync))
        return set(Settings.Designer_Phase_Type,
            Settings.Designer_Phase_Type == FourCC("free") ? FourCC("sync") : FourCC("free"));
    return false;
}

} // namespace lw
