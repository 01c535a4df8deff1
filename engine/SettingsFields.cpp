#include "engine/SettingsFields.h"

#include "engine/CSettings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace lw {

namespace {

enum class Kind { Bool, Int, UInt, Code, Float };

struct Field {
    const char* name;
    Kind kind;
    bool CSettings::*b = nullptr;
    int32_t CSettings::*i = nullptr;
    uint32_t CSettings::*u = nullptr;
    float CSettings::*f = nullptr;

    constexpr Field(const char* n, bool CSettings::*m) : name(n), kind(Kind::Bool), b(m) {}
    constexpr Field(const char* n, int32_t CSettings::*m, bool code = false) : name(n), kind(code ? Kind::Code : Kind::Int), i(m) {}
    constexpr Field(const char* n, uint32_t CSettings::*m) : name(n), kind(Kind::UInt), u(m) {}
    constexpr Field(const char* n, float CSettings::*m) : name(n), kind(Kind::Float), f(m) {}
};

#define LW_FIELD(name) Field(#name, &CSettings::name)
#define LW_CODE(name) Field(#name, &CSettings::name, true)

const Field kFields[] = {
    LW_FIELD(Enable_Intro), LW_FIELD(Enable_Background), LW_FIELD(presets_ShowFavorites), LW_FIELD(curset_Modified),
    LW_FIELD(samples_PlayAtLoad), LW_FIELD(sampler_ShowFavorites), LW_FIELD(sampler_EditorMini),
    LW_FIELD(presets_IncludePlayMode), LW_FIELD(presets_IncludeKeyboard), LW_FIELD(presets_IncludeRegisters),
    LW_FIELD(presets_IncludeScale), LW_FIELD(presets_IncludeNoiseGateReduction), LW_CODE(Panel_Top),
    LW_CODE(Panel_Bottom), LW_FIELD(MidiChannel), LW_FIELD(MidiSourceID), LW_FIELD(Preset_Favorite),
    LW_FIELD(VoiceVocoderMix), LW_FIELD(NoiseGate), LW_FIELD(AutoNoiseGate), LW_FIELD(BypassNoiseReduction),
    LW_FIELD(SyncArp), LW_FIELD(SyncDelay), LW_FIELD(SyncStrobo), LW_FIELD(Input_Gain), LW_FIELD(Output_Gain),
    LW_FIELD(Sample_Favorite), LW_FIELD(Sample_Start), LW_FIELD(Sample_End), LW_FIELD(Sample_LoopStart),
    LW_FIELD(Sample_LoopEnd), LW_FIELD(Sample_ZoomStart), LW_FIELD(Sample_ZoomEnd), LW_CODE(Sample_LoopMode),
    LW_FIELD(Sample_StartAtLoop), LW_FIELD(Sample_Speed), LW_FIELD(Sample_SpeedFactor), LW_CODE(Trigger_Play),
    LW_CODE(Trigger_Loop), LW_CODE(Trigger_Stop), LW_CODE(Play_Mode), LW_CODE(Voice_Mode), LW_FIELD(Pitch_Exponent),
    LW_FIELD(Enable_Scale), LW_FIELD(Pitch_Tracking), LW_FIELD(Pitch_Shift), LW_FIELD(Scale_Shift),
    LW_FIELD(Formant_Shift), LW_FIELD(Auto_Clip), LW_FIELD(Auto_Pan), LW_FIELD(Auto_Gain), LW_FIELD(Delay_Loop),
    LW_FIELD(Delay_Time), LW_FIELD(Delay_Mix), LW_FIELD(Strobo_Slew), LW_FIELD(Reverb_Time), LW_FIELD(Reverb_Mix),
    LW_FIELD(Chorus_Speed), LW_FIELD(Chorus_NewMix), LW_FIELD(KeyHold), LW_CODE(KeyMode), LW_CODE(ArpPattern),
    LW_FIELD(ArpGroupKeys), LW_FIELD(ArpGroupRegisters), LW_FIELD(ArpNumOctaves), LW_CODE(ArpTrigger),
    LW_FIELD(ArpSpeed), LW_FIELD(ArpGate), LW_FIELD(Designer_Sine_Amplitude), LW_FIELD(Designer_Sine_Type),
    LW_FIELD(Designer_Sine_Harmonics), LW_FIELD(Designer_Sine_ClipFlat), LW_FIELD(Designer_Trisaw_Amplitude),
    LW_FIELD(Designer_Trisaw_Type), LW_FIELD(Designer_Trisaw_Skew), LW_FIELD(Designer_Trisaw_ClipFlat),
    LW_FIELD(Designer_Square_Amplitude), LW_FIELD(Designer_Square_Type), LW_FIELD(Designer_Square_Smooth),
    LW_FIELD(Designer_Square_Width), LW_FIELD(Designer_Noise_Amplitude), LW_CODE(Designer_Noise_Type),
    LW_FIELD(Designer_Noise_Filter), LW_FIELD(Designer_Noise_ClipFlat), LW_FIELD(Designer_Mix),
    LW_CODE(Designer_Phase_Type), LW_FIELD(Designer_Phase),
};

#undef LW_FIELD
#undef LW_CODE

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

bool IsSettingsField(std::string_view name) { return Find(name) != nullptr; }

bool SetSettingsFieldFromText(CSettings& settings, std::string_view name, std::string_view value, std::string& error)
{
    const Field* f = Find(name);
    if (!f) {
        error = "unknown setting '" + std::string(name) + "'";
        return false;
    }
    const std::string quoted = "'" + std::string(value) + "'";
    switch (f->kind) {
    case Kind::Bool: {
        if (value == "true" || value == "1")
            settings.*(f->b) = true;
        else if (value == "false" || value == "0")
            settings.*(f->b) = false;
        else {
            error = std::string(name) + " takes true or false, not " + quoted;
            return false;
        }
        return true;
    }
    case Kind::Int: {
        long long v = 0;
        if (!ParseInteger(value, v) || v < INT32_MIN || v > INT32_MAX) {
            error = std::string(name) + " takes a whole number, not " + quoted;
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
        error = std::string(name) + " takes a number or a code, not " + quoted;
        return false;
    }
    case Kind::Code: {
        if (auto code = ParseFourCC(value)) {
            settings.*(f->i) = *code;
            return true;
        }
        error = std::string(name) + " takes a code of one to four letters such as 'robo', not " + quoted;
        return false;
    }
    case Kind::Float: {
        double v = 0;
        if (!ParseDouble(value, v)) {
            error = std::string(name) + " takes a number, not " + quoted;
            return false;
        }
        settings.*(f->f) = static_cast<float>(v);
        return true;
    }
    }
    return false;
}

} // namespace lw
