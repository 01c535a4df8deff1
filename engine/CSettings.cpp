#include "engine/CSettings.h"

#include "engine/CConst.h"

#include <cmath>

namespace lw {

void CSettings::Init()
{
    Enable_Intro = true;
    Enable_Background = false;
    Tape_ID.reset();
    presets_ShowFavorites = false;
    curset_Modified = true;
    samples_PlayAtLoad = true;
    sampler_ShowFavorites = false;
    sampler_EditorMini = true;
    presets_IncludePlayMode = true;
    presets_IncludeKeyboard = true;
    presets_IncludeRegisters = true;
    presets_IncludeScale = true;
    presets_IncludeNoiseGateReduction = false;
    Panel_Top = FourCC("pres");
    Panel_Bottom = FourCC("keys");
    MidiChannel = 0;
    MidiSourceID = static_cast<uint32_t>(FourCC("None"));
    Preset_ID = "";
    Preset_Name = "";
    Preset_Date = "";
    Preset_Favorite = false;
    VoiceVocoderMix = 1.0f;
    NoiseGate = 0.0f;
    AutoNoiseGate = false;
    BypassNoiseReduction = false;
    SyncArp = false;
    SyncDelay = false;
    SyncStrobo = false;
    Input_Gain = 0.5f;
    Output_Gain = 0.5f;
    Sample_ID.reset();
    Sample_Name = "";
    Sample_Date.reset();
    Sample_Favorite = false;
    Sample_Start = 0.0f;
    Sample_End = 1.0f;
    Sample_LoopStart = 0.333f;
    Sample_LoopEnd = 0.666f;
    Sample_ZoomStart = 0.0f;
    Sample_ZoomEnd = 1.0f;
    Sample_LoopMode = FourCC("Off");
    Sample_StartAtLoop = false;
    Sample_Speed = 1.0f;
    Sample_SpeedFactor = 1;
    Trigger_Play = FourCC("fk");
    Trigger_Loop = FourCC("lk");
    Trigger_Stop = FourCC("se");
    Play_Mode = FourCC("live");
    Voice_Mode = FourCC("robo");
    Pitch_Exponent = 1.0f;
    Enable_Scale = false;
    Pitch_Tracking = false;
    Pitch_Shift = 0.0f;
    Scale_Shift = 0.0f;
    Formant_Shift = 0.5f;
    Auto_Clip = 0.0f;
    Auto_Pan = 1.0f;
    Auto_Gain = 0.0f;
    Delay_Loop = 0.25f;
    Delay_Time = 0.5f;
    Delay_Mix = 0.0f;
    Strobo_Slew = 0.5f;
    Reverb_Time = 0.5f;
    Reverb_Mix = 0.0f;
    Chorus_Speed = 0.2f;
    Chorus_NewMix = 0.0f;
    Equalizer.fill(0.5f);
    KeyHold = true;
    KeyMode = FourCC("poly");
    Key.fill(false);
    Key[48] = true;
    for (int i = 0; i < 12; ++i)
        ScaleNotes[i] = CConst::MajorMinorScale[i];
    Register.fill(false);
    Register[24] = true;
    ArpPattern = FourCC("u");
    ArpGroupKeys = false;
    ArpGroupRegisters = false;
    ArpNumOctaves = 1;
    ArpTrigger = FourCC("firs");
    ArpSpeed = 0.5f;
    ArpGate = 1.0f;
    Designer_Sine_Amplitude = 0.0f;
    Designer_Sine_Type = 1;
    Designer_Sine_Harmonics = 0.0f;
    Designer_Sine_ClipFlat = 0.5f;
    Designer_Trisaw_Amplitude = 1.0f;
    Designer_Trisaw_Type = 1;
    Designer_Trisaw_Skew = 1.0f;
    Designer_Trisaw_ClipFlat = 0.5f;
    Designer_Square_Amplitude = 0.0f;
    Designer_Square_Type = 1;
    Designer_Square_Smooth = 0.5f;
    Designer_Square_Width = 1.0f;
    Designer_Noise_Amplitude = 0.25f;
    Designer_Noise_Type = FourCC("WT");
    Designer_Noise_Filter = 0.5f;
    Designer_Noise_ClipFlat = 0.5f;
    Designer_Mix = 0.5f;
    Designer_Phase_Type = FourCC("free");
    Designer_Phase = 0.0f;
}

int CSettings::GetScaleShift() const
{
    // Position on the circle of fifths; 7 semitones per step.
    const long k = (std::lround(12.0 * Scale_Shift) + 12000) % 12;
    return static_cast<int>(k % 2 == 0 ? k : (k + 6) % 12);
}

int CSettings::iCurrentScalePreset() const
{
    for (int p = 0; p < CConst::kScalePresets; ++p) {
        bool same = true;
        for (int i = 0; i < 12 && same; ++i)
            same = CConst::Scale_Preset_Value[p][i] == ScaleNotes[i];
        if (same)
            return p;
    }
    return -1;
}

int CSettings::iCurrentEqualizerPreset() const
{
    // The tolerance is compared in float so that a difference of exactly 0.01
    // between stored settings still matches.
    for (int p = 0; p < CConst::kEqualizerPresets; ++p) {
        bool close = true;
        for (int i = 0; i < 24 && close; ++i)
            close = std::fabs(CConst::Equalizer_Preset_Value[p][i] - Equalizer[i]) <= 0.01f + 1e-6f;
        if (close)
            return p;
    }
    return -1;
}

} // namespace lw
