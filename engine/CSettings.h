#pragma once
// The complete user setting: everything a preset, the host's saved state or
// the global options store. A plain record held by value in the controller;
// read by the engine on the render thread without a lock of its own (single
// 32-bit fields are written whole; changes the engine must see as a whole are
// made under the controller's AudioLock).

#include "sys/foundation/FourCC.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lw {

class CPlist;
class CSettingsImportHost;

using Text = std::optional<std::string>; // nil is an empty optional

struct CSettings {
    bool Enable_Intro;
    bool Enable_Background;
    Text Tape_ID;
    bool presets_ShowFavorites;
    bool curset_Modified;
    bool samples_PlayAtLoad;
    bool sampler_ShowFavorites;
    bool sampler_EditorMini;
    bool presets_IncludePlayMode;
    bool presets_IncludeKeyboard;
    bool presets_IncludeRegisters;
    bool presets_IncludeScale;
    bool presets_IncludeNoiseGateReduction;
    int32_t Panel_Top;
    int32_t Panel_Bottom;
    int32_t MidiChannel;
    uint32_t MidiSourceID;
    Text Preset_ID;
    Text Preset_Name;
    Text Preset_Date;
    bool Preset_Favorite;
    float VoiceVocoderMix;
    float NoiseGate;
    bool AutoNoiseGate;
    bool BypassNoiseReduction;
    bool SyncArp;
    bool SyncDelay;
    bool SyncStrobo;
    float Input_Gain;
    float Output_Gain;
    Text Sample_ID;
    Text Sample_Name;
    Text Sample_Date;
    bool Sample_Favorite;
    float Sample_Start;
    float Sample_End;
    float Sample_LoopStart;
    float Sample_LoopEnd;
    float Sample_ZoomStart;
    float Sample_ZoomEnd;
    int32_t Sample_LoopMode;
    bool Sample_StartAtLoop;
    float Sample_Speed;
    int32_t Sample_SpeedFactor;
    int32_t Trigger_Play;
    int32_t Trigger_Loop;
    int32_t Trigger_Stop;
    int32_t Play_Mode;
    int32_t Voice_Mode;
    float Pitch_Exponent;
    bool Enable_Scale;
    bool Pitch_Tracking;
    float Pitch_Shift;
    float Scale_Shift;
    float Formant_Shift;
    float Auto_Clip;
    float Auto_Pan;
    float Auto_Gain;
    float Delay_Loop;
    float Delay_Time;
    float Delay_Mix;
    float Strobo_Slew;
    float Reverb_Time;
    float Reverb_Mix;
    float Chorus_Speed;
    float Chorus_NewMix;
    std::array<float, 24> Equalizer;
    bool KeyHold;
    int32_t KeyMode;
    std::array<bool, 128> Key;
    std::array<bool, 12> ScaleNotes;
    std::array<bool, 49> Register;
    int32_t ArpPattern;
    bool ArpGroupKeys;
    bool ArpGroupRegisters;
    int32_t ArpNumOctaves;
    int32_t ArpTrigger;
    float ArpSpeed;
    float ArpGate;
    float Designer_Sine_Amplitude;
    int32_t Designer_Sine_Type;
    float Designer_Sine_Harmonics;
    float Designer_Sine_ClipFlat;
    float Designer_Trisaw_Amplitude;
    int32_t Designer_Trisaw_Type;
    float Designer_Trisaw_Skew;
    float Designer_Trisaw_ClipFlat;
    float Designer_Square_Amplitude;
    int32_t Designer_Square_Type;
    float Designer_Square_Smooth;
    float Designer_Square_Width;
    float Designer_Noise_Amplitude;
    int32_t Designer_Noise_Type;
    float Designer_Noise_Filter;
    float Designer_Noise_ClipFlat;
    float Designer_Mix;
    int32_t Designer_Phase_Type;
    float Designer_Phase;

    CSettings() { Init(); }

    // Sets every field to its default.
    void Init();

    // Transposition of the scale in semitones, 0 ... 11.
    int GetScaleShift() const;
    // Index of the scale preset equal to ScaleNotes, or -1.
    int iCurrentScalePreset() const;
    // Index of the first equalizer preset within 0.01 of Equalizer on every band, or -1.
    int iCurrentEqualizerPreset() const;

    // Host parameters by four-character address (addresses outside the table
    // read as 0 and are ignored on write).
    float GetAudioUnitValueByParameter(uint64_t address) const;
    void SetAudioUnitValueByParameter(uint64_t address, float value);
    // The host's text for a value of a parameter ("" outside the table).
    std::string GetAudioUnitStringByParameterValue(uint64_t address, float value) const;

    // The preset dictionary. Export: sections joined by "|" ("Globals",
    // "Preset", "Sample Select", "Sample Settings", "Sample Transport"),
    // each under its name beside "Version"; "-Name" gives one section's
    // dictionary alone. all ignores the include flags.
    CPlist Export(std::string_view sections, bool all) const;
    // True when tree holds the version this format reads.
    static bool ValidForImport(const CPlist* tree);
    // Merges tree into the settings, honouring the include flags unless all;
    // host (optional) receives the tape, MIDI and sampler follow-ups. False,
    // changing nothing, for a tree that is not valid. Values of the wrong
    // kind in a damaged tree are skipped one key at a time.
    bool Import(const CPlist* tree, bool all, CSettingsImportHost* host = nullptr);

    bool operator==(const CSettings&) const = default;
};

} // namespace lw
