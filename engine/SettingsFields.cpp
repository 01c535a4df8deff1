#include "engine/SettingsFields.h"

#include "engine/CSettings.h"
#include "engine/NearestName.h"
#include "engine/Parameters.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>
#include <cctype>

namespace lw {

namespace {

enum class Kind { Bool, Int, UInt, Code, Float };

// One scalar field: where it lives, what values it takes and what it means.
struct Field {
    const char* name;
    Kind kind;
    CRelaxed<bool> CSettings::*b = nullptr;
    CRelaxed<int32_t> CSettings::*i = nullptr;
    CRelaxed<uint32_t> CSettings::*u = nullptr;
    CRelaxed<float> CSettings::*f = nullptr;
    double lo = 0, hi = 0;      // numbers: the range
    const char* codes = "";     // codes: the ones allowed, separated by blanks
    const char* meaning = "";

    static Field Bool(CRelaxed<bool> CSettings::*m, const char* n, const char* what)
    {
        return {.name = n, .kind = Kind::Bool, .b = m, .meaning = what};
    }
    static Field Whole(CRelaxed<int32_t> CSettings::*m, const char* n, int lo, int hi, const char* what)
    {
        return {.name = n, .kind = Kind::Int, .i = m, .lo = static_cast<double>(lo), .hi = static_cast<double>(hi), .meaning = what};
    }
    static Field Unsigned(CRelaxed<uint32_t> CSettings::*m, const char* n, const char* what)
    {
        return {.name = n, .kind = Kind::UInt, .u = m, .meaning = what};
    }
    static Field Code(CRelaxed<int32_t> CSettings::*m, const char* n, const char* allowed, const char* what)
    {
        return {.name = n, .kind = Kind::Code, .i = m, .codes = allowed, .meaning = what};
    }
    static Field Number(CRelaxed<float> CSettings::*m, const char* n, float lo, float hi, const char* what)
    {
        return {.name = n, .kind = Kind::Float, .f = m, .lo = lo, .hi = hi, .meaning = what};
    }

    // An empty list takes any code (the panels: the screen knows its own).
    bool Allows(int32_t code) const
    {
        const std::string_view list(codes);
        if (list.empty())
            return code != 0;
        size_t start = 0;
        while (start < list.size()) {
            const size_t blank = std::min(list.find(' ', start), list.size());
            if (FourCC(list.substr(start, blank - start)) == code)
                return true;
            start = blank + 1;
        }
        return false;
    }
};

const Field kFields[] = {
    Field::Bool(&CSettings::Enable_Intro, "Enable_Intro", "show the introduction screen at start"),
    Field::Bool(&CSettings::Enable_Background, "Enable_Background", "keep running in the background (global option)"),
    Field::Bool(&CSettings::presets_ShowFavorites, "presets_ShowFavorites", "preset library shows favorites only"),
    Field::Bool(&CSettings::curset_Modified, "curset_Modified", "the current setting differs from its library preset"),
    Field::Bool(&CSettings::samples_PlayAtLoad, "samples_PlayAtLoad", "a sample starts playing when selected"),
    Field::Bool(&CSettings::sampler_ShowFavorites, "sampler_ShowFavorites", "sample library shows favorites only"),
    Field::Bool(&CSettings::sampler_EditorMini, "sampler_EditorMini", "compact sample editor"),
    Field::Bool(&CSettings::presets_IncludePlayMode, "presets_IncludePlayMode", "selecting a preset applies its play mode, its sample selection and transport, and its DESIGNER TEST voice mode"),
    Field::Bool(&CSettings::presets_IncludeKeyboard, "presets_IncludeKeyboard", "... applies its held keys"),
    Field::Bool(&CSettings::presets_IncludeRegisters, "presets_IncludeRegisters", "... applies its registers"),
    Field::Bool(&CSettings::presets_IncludeScale, "presets_IncludeScale", "... applies its scale"),
    Field::Bool(&CSettings::presets_IncludeNoiseGateReduction, "presets_IncludeNoiseGateReduction", "... applies its noise gate settings"),
    Field::Code(&CSettings::Panel_Top, "Panel_Top", "", "top panel shown: 'pres' presets, 'samp' sampler, 'tape' tapes, 'equa' equalizer, 'effe' effects, 'desi' designer, 'arp' arpeggiator, 'audi' audio/MIDI"),
    Field::Code(&CSettings::Panel_Bottom, "Panel_Bottom", "", "bottom panel shown: 'keys', 'regi' registers, 'scal' scale, 'info'"),
    Field::Whole(&CSettings::MidiChannel, "MidiChannel", 0, 16, "MIDI channel filter, 0 to 16"),
    Field::Unsigned(&CSettings::MidiSourceID, "MidiSourceID", "selected MIDI source, or 'None'"),
    Field::Bool(&CSettings::Preset_Favorite, "Preset_Favorite", "it is a favorite"),
    Field::Number(&CSettings::VoiceVocoderMix, "VoiceVocoderMix", 0.0f, 1.0f, "fraction of voice against the gated dry input in the output (1 = voice only)"),
    Field::Number(&CSettings::NoiseGate, "NoiseGate", 0.0f, 1.0f, "noise gate threshold, fraction"),
    Field::Bool(&CSettings::AutoNoiseGate, "AutoNoiseGate", "automatic threshold"),
    Field::Bool(&CSettings::BypassNoiseReduction, "BypassNoiseReduction", "vocoder noise threshold 1e-6 instead of 0.001"),
    Field::Bool(&CSettings::SyncArp, "SyncArp", "synchronise the arpeggiator period"),
    Field::Bool(&CSettings::SyncDelay, "SyncDelay", "synchronise the delay time"),
    Field::Bool(&CSettings::SyncStrobo, "SyncStrobo", "synchronise the strobe period; restart the strobe on sync events"),
    Field::Number(&CSettings::Input_Gain, "Input_Gain", 0.0f, 1.0f, "input gain knob, x0.1 ... x10 through LeftRightKnob"),
    Field::Number(&CSettings::Output_Gain, "Output_Gain", 0.0f, 1.0f, "output gain knob, same law"),
    Field::Bool(&CSettings::Sample_Favorite, "Sample_Favorite", "it is a favorite"),
    Field::Number(&CSettings::Sample_Start, "Sample_Start", 0.0f, 1.0f, "played section, fractions of the sample length"),
    Field::Number(&CSettings::Sample_End, "Sample_End", 0.0f, 1.0f, "played section, fractions of the sample length"),
    Field::Number(&CSettings::Sample_LoopStart, "Sample_LoopStart", 0.0f, 1.0f, "loop section, fractions"),
    Field::Number(&CSettings::Sample_LoopEnd, "Sample_LoopEnd", 0.0f, 1.0f, "loop section, fractions"),
    Field::Number(&CSettings::Sample_ZoomStart, "Sample_ZoomStart", 0.0f, 1.0f, "editor zoom window, fractions"),
    Field::Number(&CSettings::Sample_ZoomEnd, "Sample_ZoomEnd", 0.0f, 1.0f, "editor zoom window, fractions"),
    Field::Code(&CSettings::Sample_LoopMode, "Sample_LoopMode", "Off Hold Loop", "'Off', 'Hold', 'Loop'"),
    Field::Bool(&CSettings::Sample_StartAtLoop, "Sample_StartAtLoop", "playback starts at the loop start (cleared when the loop mode becomes 'Off')"),
    Field::Number(&CSettings::Sample_Speed, "Sample_Speed", 0.0f, 1.0f, "speed knob; playback speed = (2 x value - 1) x Sample_SpeedFactor, so -1 ... +1"),
    Field::Whole(&CSettings::Sample_SpeedFactor, "Sample_SpeedFactor", 1, 16, "speed multiplier"),
    Field::Code(&CSettings::Trigger_Play, "Trigger_Play", "ak fk fi pb lk pe se", "what starts the sample: 'ak' any key, 'fk' first key, 'fi' first key when idle, 'pb' play button only"),
    Field::Code(&CSettings::Trigger_Loop, "Trigger_Loop", "ak fk fi pb lk pe se", "how long a loop runs: 'lk' until the last key is up, 'pe' permanently"),
    Field::Code(&CSettings::Trigger_Stop, "Trigger_Stop", "ak fk fi pb lk pe se", "what stops the sample: 'se' the sample end, 'lk' the last key up"),
    Field::Code(&CSettings::Play_Mode, "Play_Mode", "live samp", "'live' (microphone) or 'samp' (sampler)"),
    Field::Code(&CSettings::Voice_Mode, "Voice_Mode", "natu brea robo desi test", "'natu' NATURAL, 'brea' BREATH, 'robo' ROBOT, 'desi' DESIGNER, 'test' DESIGNER TEST"),
    Field::Number(&CSettings::Pitch_Exponent, "Pitch_Exponent", -1.0f, 2.0f, "pitch gear: -1 reverse, 1 normal, 2 double (multiplies the tracked pitch)"),
    Field::Bool(&CSettings::Enable_Scale, "Enable_Scale", "pitch correction to the scale (auto-scale)"),
    Field::Bool(&CSettings::Pitch_Tracking, "Pitch_Tracking", "follow the sung pitch"),
    Field::Number(&CSettings::Pitch_Shift, "Pitch_Shift", -3.0f, 3.0f, "pitch shift in octaves, -3 ... 3"),
    Field::Number(&CSettings::Scale_Shift, "Scale_Shift", 0.0f, 0.91666669f, "key of the scale as k / 12, k = 0 ... 11 steps on the circle of fifths"),
    Field::Number(&CSettings::Formant_Shift, "Formant_Shift", 0.0f, 1.0f, "formant shift, fraction; 0.5 = none, 0 ... 1 = -4 ... +4 bands (-12 ... +12 semitones)"),
    Field::Number(&CSettings::Auto_Clip, "Auto_Clip", 0.0f, 1.0f, "distortion strength, fraction"),
    Field::Number(&CSettings::Auto_Pan, "Auto_Pan", 0.0f, 1.0f, "amount of automatic panning, fraction"),
    Field::Number(&CSettings::Auto_Gain, "Auto_Gain", 0.0f, 1.0f, "auto gain, 0 ... 1 = 0 ... +30 dB maximum gain"),
    Field::Number(&CSettings::Delay_Loop, "Delay_Loop", 0.0f, 1.0f, "delay feedback, fraction"),
    Field::Number(&CSettings::Delay_Time, "Delay_Time", 0.0f, 1.0f, "delay time knob; seconds = (value^2 x 88200 + 500) / 44100"),
    Field::Number(&CSettings::Delay_Mix, "Delay_Mix", 0.0f, 1.0f, "delay level; 0 = off, else -50 ... 0 dB"),
    Field::Number(&CSettings::Strobo_Slew, "Strobo_Slew", 0.0f, 1.0f, "two-sided knob: left half strobe period (seconds = amount^2), right half slew"),
    Field::Number(&CSettings::Reverb_Time, "Reverb_Time", 0.0f, 1.0f, "reverb time, value x 4 seconds"),
    Field::Number(&CSettings::Reverb_Mix, "Reverb_Mix", 0.0f, 1.0f, "reverb level; 0 = off, else -30 ... 0 dB"),
    Field::Number(&CSettings::Chorus_Speed, "Chorus_Speed", 0.0f, 1.0f, "chorus speed, value x 5 Hz"),
    Field::Number(&CSettings::Chorus_NewMix, "Chorus_NewMix", 0.0f, 1.0f, "single chorus control giving depth and mix"),
    Field::Bool(&CSettings::KeyHold, "KeyHold", "keys latch (hold)"),
    Field::Code(&CSettings::KeyMode, "KeyMode", "mono poly arp", "'mono', 'poly', 'arp'"),
    Field::Code(&CSettings::ArpPattern, "ArpPattern", "u d ud du", "'u' up, 'd' down, 'ud' up-down, 'du' down-up"),
    Field::Bool(&CSettings::ArpGroupKeys, "ArpGroupKeys", "all keys sound together in each arpeggio step"),
    Field::Bool(&CSettings::ArpGroupRegisters, "ArpGroupRegisters", "all registers sound together in each arpeggio step"),
    Field::Whole(&CSettings::ArpNumOctaves, "ArpNumOctaves", 1, 4, "octaves spanned, 1 ... 4"),
    Field::Code(&CSettings::ArpTrigger, "ArpTrigger", "none firs anyk samp smpl note chor", "what restarts the arpeggio: 'none', 'firs' first key down, 'anyk' any key down, 'samp' sampler play, 'smpl' sampler play and loop"),
    Field::Number(&CSettings::ArpSpeed, "ArpSpeed", 0.0f, 1.0f, "step period 8 x 0.00625^value seconds"),
    Field::Number(&CSettings::ArpGate, "ArpGate", 0.0f, 1.0f, "part of each step that sounds: open while the step phase is below 0.01 + 0.99 x value"),
    Field::Number(&CSettings::Designer_Sine_Amplitude, "Designer_Sine_Amplitude", 0.0f, 1.0f, "designer sine level, fraction"),
    Field::Whole(&CSettings::Designer_Sine_Type, "Designer_Sine_Type", 1, 5, "sine shape variant 1 ... 5"),
    Field::Number(&CSettings::Designer_Sine_Harmonics, "Designer_Sine_Harmonics", 0.0f, 1.0f, "fraction"),
    Field::Number(&CSettings::Designer_Sine_ClipFlat, "Designer_Sine_ClipFlat", 0.0f, 1.0f, "two-sided clip/flatten knob"),
    Field::Number(&CSettings::Designer_Trisaw_Amplitude, "Designer_Trisaw_Amplitude", 0.0f, 1.0f, "triangle/saw level"),
    Field::Whole(&CSettings::Designer_Trisaw_Type, "Designer_Trisaw_Type", 1, 5, "variant 1 ... 5"),
    Field::Number(&CSettings::Designer_Trisaw_Skew, "Designer_Trisaw_Skew", 0.0f, 1.0f, "two-sided skew knob"),
    Field::Number(&CSettings::Designer_Trisaw_ClipFlat, "Designer_Trisaw_ClipFlat", 0.0f, 1.0f, "two-sided clip/flatten knob"),
    Field::Number(&CSettings::Designer_Square_Amplitude, "Designer_Square_Amplitude", 0.0f, 1.0f, "pulse level"),
    Field::Whole(&CSettings::Designer_Square_Type, "Designer_Square_Type", 1, 5, "variant 1 ... 5"),
    Field::Number(&CSettings::Designer_Square_Smooth, "Designer_Square_Smooth", 0.0f, 1.0f, "pulse smoothing, fraction"),
    Field::Number(&CSettings::Designer_Square_Width, "Designer_Square_Width", 0.0f, 1.0f, "two-sided pulse width knob"),
    Field::Number(&CSettings::Designer_Noise_Amplitude, "Designer_Noise_Amplitude", 0.0f, 1.0f, "noise level"),
    Field::Code(&CSettings::Designer_Noise_Type, "Designer_Noise_Type", "WT VC", "'WT' white, 'VC' voiced"),
    Field::Number(&CSettings::Designer_Noise_Filter, "Designer_Noise_Filter", 0.0f, 1.0f, "two-sided noise filter knob"),
    Field::Number(&CSettings::Designer_Noise_ClipFlat, "Designer_Noise_ClipFlat", 0.0f, 1.0f, "two-sided clip/flatten knob"),
    Field::Number(&CSettings::Designer_Mix, "Designer_Mix", 0.0f, 1.0f, "combination of the four parts: additive / multiplicative / maximum"),
    Field::Code(&CSettings::Designer_Phase_Type, "Designer_Phase_Type", "free sync", "'free' free running, 'sync' synced"),
    Field::Number(&CSettings::Designer_Phase, "Designer_Phase", 0.0f, 1.0f, "phase relation, fraction"),
};

// The fields only the libraries, the screen and the unit's own MIDI input
// read (a host's notes are never filtered by channel); every other field is
// part of the sound.
constexpr std::string_view kLibraryFields[] = {"presets_IncludePlayMode", "presets_IncludeKeyboard",
    "presets_IncludeRegisters", "presets_IncludeScale", "presets_IncludeNoiseGateReduction", "samples_PlayAtLoad"};
constexpr std::string_view kScreenFields[] = {"Enable_Intro", "Enable_Background", "presets_ShowFavorites",
    "curset_Modified", "sampler_ShowFavorites", "sampler_EditorMini", "Panel_Top", "Panel_Bottom", "MidiChannel", "MidiSourceID",
    "Preset_Favorite", "Sample_Favorite", "Sample_ZoomStart", "Sample_ZoomEnd"};

SettingsGroup GroupOf(const Field& f)
{
    for (std::string_view n : kLibraryFields)
        if (n == f.name)
            return SettingsGroup::Library;
    for (std::string_view n : kScreenFields)
        if (n == f.name)
            return SettingsGroup::Screen;
    return SettingsGroup::Sound;
}

const Field* Find(std::string_view name)
{
    for (const Field& f : kFields)
        if (name == f.name)
            return &f;
    return nullptr;
}

bool ParseDouble(std::string_view text, double& out)
{
    if (text.empty())
        return false;
    std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool ParseInteger(std::string_view text, long long& out)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last && first != last;
}

} // namespace

namespace {

std::string RangeText(const Field& f)
{
    char text[96];
    switch (f.kind) {
    case Kind::Bool: return "true or false";
    case Kind::Int: std::snprintf(text, sizeof text, "a whole number from %g to %g", f.lo, f.hi); return text;
    case Kind::UInt: return "a number or a code";
    case Kind::Float: std::snprintf(text, sizeof text, "a number from %g to %g", f.lo, f.hi); return text;
    case Kind::Code: {
        if (*f.codes == '\0')
            return "a code of one to four letters";
        std::string list;
        for (std::string_view rest(f.codes); !rest.empty();) {
            const size_t blank = std::min(rest.find(' '), rest.size());
            list += (list.empty() ? "" : ", ") + std::string(rest.substr(0, blank));
            rest.remove_prefix(std::min(blank + 1, rest.size()));
        }
        return "one of " + list;
    }
    }
    return "";
}

std::string ValueText(const CSettings& s, const Field& f)
{
    char text[64];
    switch (f.kind) {
    case Kind::Bool: return s.*(f.b) ? "true" : "false";
    case Kind::Int: return std::to_string(s.*(f.i));
    case Kind::UInt: return std::to_string(s.*(f.u));
    case Kind::Code: return FourCCString(s.*(f.i));
    case Kind::Float: std::snprintf(text, sizeof text, "%g", static_cast<double>(s.*(f.f))); return text;
    }
    return "";
}

} // namespace

bool IsSettingsField(std::string_view name) { return Find(name) != nullptr; }

bool SetSettingsFieldFromText(CSettings& settings, std::string_view name, std::string_view value, std::string& error)
{
    const Field* f = Find(name);
    if (!f) {
        error = "unknown setting '" + std::string(name) + "'";
        return false;
    }
    const std::string refused = std::string(name) + " takes " + RangeText(*f) + ", not '" + std::string(value) + "'";
    switch (f->kind) {
    case Kind::Bool: {
        if (value == "true" || value == "1")
            settings.*(f->b) = true;
        else if (value == "false" || value == "0")
            settings.*(f->b) = false;
        else {
            error = refused;
            return false;
        }
        return true;
    }
    case Kind::Int: {
        long long v = 0;
        if (!ParseInteger(value, v) || v < f->lo || v > f->hi) {
            error = refused;
            return false;
        }
        settings.*(f->i) = static_cast<int32_t>(v);
        return true;
    }
    case Kind::UInt: {
        long long v = 0;
        if (ParseInteger(value, v) && v >= 0 && v <= UINT32_MAX) {
            settings.*(f->u) = static_cast<uint32_t>(v);
            return true;
        }
        if (auto code = ParseFourCC(value)) {
            settings.*(f->u) = static_cast<uint32_t>(*code);
            return true;
        }
        error = refused;
        return false;
    }
    case Kind::Code: {
        const auto code = ParseFourCC(value);
        if (!code || !f->Allows(*code)) {
            error = refused;
            return false;
        }
        settings.*(f->i) = *code;
        return true;
    }
    case Kind::Float: {
        double v = 0;
        if (!ParseDouble(value, v) || v < f->lo || v > f->hi) {
            error = refused;
            return false;
        }
        settings.*(f->f) = static_cast<float>(v);
        return true;
    }
    }
    return false;
}

void KeepSettingsInRange(CSettings& settings)
{
    static const CSettings defaults;
    for (const Field& f : kFields) {
        switch (f.kind) {
        case Kind::Int:
            settings.*(f.i) = std::clamp<int32_t>(settings.*(f.i), static_cast<int32_t>(f.lo), static_cast<int32_t>(f.hi));
            break;
        case Kind::Code:
            if (!f.Allows(settings.*(f.i)))
                settings.*(f.i) = defaults.*(f.i);
            break;
        case Kind::Float: {
            const float v = settings.*(f.f);
            settings.*(f.f) = std::isfinite(v) ? std::clamp(v, static_cast<float>(f.lo), static_cast<float>(f.hi))
                                               : static_cast<float>(defaults.*(f.f));
            break;
        }
        case Kind::Bool:
        case Kind::UInt:
            break;
        }
    }
    for (auto& band : settings.Equalizer) {
        const float v = band;
        band = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f;
    }
}

std::string SettingsFieldsHelp(SettingsGroup group)
{
    const CSettings defaults;
    std::string text;
    for (const Field& f : kFields)
        if (GroupOf(f) == group)
            text += std::string(f.name) + "  (" + RangeText(f) + "; default " + ValueText(defaults, f) + ")\n    "
                + f.meaning + "\n";
    return text;
}

std::string SettingsFieldOfParameter(int32_t address)
{
    // The switches and codes are stored in fields of their own kinds.
    switch (address) {
    case FourCC("Voco"): return "Voice_Mode";
    case FourCC("PiTr"): return "Pitch_Tracking";
    case FourCC("PiGe"): return "Pitch_Exponent";
    case FourCC("PiCo"): return "Enable_Scale";
    case FourCC("ScSh"): return "Scale_Shift";
    default: break;
    }
    static CSettings settings;
    const CRelaxed<float>* field = SettingsFieldOfAddress(settings, address);
    for (const Field& f : kFields)
        if (field && f.kind == Kind::Float && &(settings.*(f.f)) == field)
            return f.name;
    return "";
}

std::string SettingsFieldMeaning(std::string_view name)
{
    const Field* f = Find(name);
    return f ? f->meaning : "";
}

std::string NearestSettingName(std::string_view name, const std::vector<std::string>& others)
{
    std::vector<std::string> names;
    for (const Field& f : kFields)
        names.emplace_back(f.name);
    names.insert(names.end(), others.begin(), others.end());
    return NearestName(name, names);
}

} // namespace lw
