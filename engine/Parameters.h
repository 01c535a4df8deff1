#pragma once
// The 57 host parameters: four-character addresses onto CSettings fields.

#include "engine/SettingTexts.h"
#include "sys/foundation/CRelaxed.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lw {

struct CSettings;

struct ParameterInfo {
    int32_t address;
    const char* name;     // the host's display name ("Eq %d" for the bands)
    float minValue, maxValue;
    bool appliedAtRender; // host events for it are applied inside the render call
};

// Every parameter in the order the host tree lists them: the vocoder's, the
// designer's, the effects', then the bands, in groups of these sizes.
inline constexpr size_t kParameterGroupSizes[4] = {7, 14, 12, 24};
std::span<const ParameterInfo> ParameterTable();
// The display name ("Eq 8" for the band 'Eq07').
std::string ParameterDisplayName(const ParameterInfo& info);
// The texts of an indexed parameter's values (voice, off/on, gear, scale
// shift), empty for a continuous one.
std::span<const char* const> ParameterValueStrings(int32_t address);
// The entry for an address (equalizer bands resolve to their band), or null.
const ParameterInfo* FindParameter(uint64_t address);
// The float setting an address writes unchanged (the knobs, not the voice,
// pitch switches, scale shift or bands), or null.
CRelaxed<float>* SettingsFieldOfAddress(CSettings& settings, int32_t address);
// How the knob an address writes unchanged shows its value, with its range
// (the row's value-text column); Plain for any other address.
struct ParameterText {
    ValueText text{ValueTextLaw::Plain};
    float lo = 0, hi = 0;
};
ParameterText ParameterTextOfAddress(int32_t address);
// Band index 0 ... 23 for an 'Eq' address, or -1 for any other address.
int EqualizerBandOfAddress(uint64_t address);

} // namespace lw
