#pragma once
// The complete user setting: everything a preset, the host's saved state or
// the global options store. A plain record held by value in the controller;
// read by the engine on the render thread without a lock of its own (single
// 32-bit fields are written whole; changes the engine must see as a whole are
// made under the controller's AudioLock).

#include "sys/foundation/CRelaxed.h"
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
    CRelaxed<bool> Enable_Intro;
    CRelaxed<bool> Enable_Background;
    Text Tape_ID;
    CRelaxed<bool> presets_ShowFavorites;
    CRelaxed<bool> curset_Modified;
    CRelaxed<bool> samples_PlayAtLoad;
    CRelaxed<bool> sampler_ShowFavorites;
    CRelaxed<bool> sampler_EditorMini;
    CRelaxed<bool> presets_IncludePlayMode;
    CRelaxed<bool> presets_IncludeKeyboard;
    CRelaxed<bool> presets_IncludeRegisters;
    CRelaxed<bool> presets_IncludeScale;
    CRelaxed<bool> presets_IncludeNoiseGateReduction;
    CRelaxed<int32_t> Panel_Top;
    CRelaxed<int32_t> Panel_Bottom;
    CRelaxed<int32_t> MidiChannel;
    CRelaxed<uint32_t> MidiSourceID;
    Text Preset_ID;
    Text Preset_Name;
    Text Preset_Date;
    CRelaxed<bool> Preset_Favorite;
    CRelaxed<float> VoiceVocoderMix;
    CRelaxed<float> NoiseGate;
    CRelaxed<bool> AutoNoiseGate;
    CRelaxed<bool> BypassNoiseReduction;
    CRelaxed<bool> SyncArp;
    CRelaxed<bool> SyncDelay;
    CRelaxed<bool> SyncStrobo;
    CRelaxed<float> Input_Gain;
    CRelaxed<float> Output_Gain;
    Text Sample_ID;
    Text Sample_Name;
    Text Sample_Date;
    CRelaxed<bool> Sample_Favorite;
    CRelaxed<float> Sample_Start;
    CRelaxed<float> Sample_End;
    CRelaxed<float> Sample_LoopStart;
    CRelaxed<float> Sample_LoopEnd;
    CRelaxed<float> Sample_ZoomStart;
    CRelaxed<float> Sample_ZoomEnd;
    CRelaxed<int32_t> Sample_LoopMode;
    CRelaxed<bool> Sample_StartAtLoop;
    CRelaxed<float> Sample_Speed;
    CRelaxed<int32_t> Sample_SpeedFactor;
    CRelaxed<int32_t> Trigger_Play;
    CRelaxed<int32_t> Trigger_Loop;
    CRelaxed<int32_t> Trigger_Stop;
    CRelaxed<int32_t> Play_Mode;
    CRelaxed<int32_t> Voice_Mode;
    CRelaxed<float> Pitch_Exponent;
    CRelaxed<bool> Enable_Scale;
    CRelaxed<bool> Pitch_Tracking;
    CRelaxed<float> Pitch_Shift;
    CRelaxed<float> Scale_Shift;
    CRelaxed<float> Formant_Shift;
    CRelaxed<float> Auto_Clip;
    CRelaxed<float> Auto_Pan;
    CRelaxed<float> Auto_Gain;
    CRelaxed<float> Delay_Loop;
    CRelaxed<float> Delay_Time;
    CRelaxed<float> Delay_Mix;
    CRelaxed<float> Strobo_Slew;
    CRelaxed<float> Reverb_Time;
    CRelaxed<float> Reverb_Mix;
    CRelaxed<float> Chorus_Speed;
    CRelaxed<float> Chorus_NewMix;
    std::array<CRelaxed<float>, 24> Equalizer;
    CRelaxed<bool> KeyHold;
    CRelaxed<int32_t> KeyMode;
    std::array<CRelaxed<bool>, 128> Key;
    std::array<CRelaxed<bool>, 12> ScaleNotes;
    std::array<CRelaxed<bool>, 49> Register;
    CRelaxed<int32_t> ArpPattern;
    CRelaxed<bool> ArpGroupKeys;
    CRelaxed<bool> ArpGroupRegisters;
    CRelaxed<int32_t> ArpNumOctaves;
    CRelaxed<int32_t> ArpTrigger;
    CRelaxed<float> ArpSpeed;
    CRelaxed<float> ArpGate;
    CRelaxed<float> Designer_Sine_Amplitude;
    CRelaxed<int32_t> Designer_Sine_Type;
    CRelaxed<float> Designer_Sine_Harmonics;
    CRelaxed<float> Designer_Sine_ClipFlat;
    CRelaxed<float> Designer_Trisaw_Amplitude;
    CRelaxed<int32_t> Designer_Trisaw_Type;
    CRelaxed<float> Designer_Trisaw_Skew;
    CRelaxed<float> Designer_Trisaw_ClipFlat;
    CRelaxed<float> Designer_Square_Amplitude;
    CRelaxed<int32_t> Designer_Square_Type;
    CRelaxed<float> Designer_Square_Smooth;
    CRelaxed<float> Designer_Square_Width;
    CRelaxed<float> Designer_Noise_Amplitude;
    CRelaxed<int32_t> Designer_Noise_Type;
    CRelaxed<float> Designer_Noise_Filter;
    CRelaxed<float> Designer_Noise_ClipFlat;
    CRelaxed<float> Designer_Mix;
    CRelaxed<int32_t> Designer_Phase_Type;
    CRelaxed<float> Designer_Phase;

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
