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
    // The scalar settings (engine/Settings.def).
#define LW_SETTING(KIND, Field, ...) LW_SETTING_TYPE_##KIND Field;
#define LW_SETTING_TYPE_Bool CRelaxed<bool>
#define LW_SETTING_TYPE_Whole CRelaxed<int32_t>
#define LW_SETTING_TYPE_Code CRelaxed<int32_t>
#define LW_SETTING_TYPE_Unsigned CRelaxed<uint32_t>
#define LW_SETTING_TYPE_Number CRelaxed<float>
#include "engine/Settings.def"
#undef LW_SETTING

    // Texts, keys, registers, scale and bands, kept by hand.
    Text Tape_ID;
    Text Preset_ID;
    Text Preset_Name;
    Text Preset_Date;
    Text Sample_ID;
    Text Sample_Name;
    Text Sample_Date;
    std::array<CRelaxed<float>, 24> Equalizer;
    std::array<CRelaxed<bool>, 128> Key;
    std::array<CRelaxed<bool>, 12> ScaleNotes;
    std::array<CRelaxed<bool>, 49> Register;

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
