/*
 * Applies what the command line changes before a render. A library preset is chosen by exact name
 * or, when just one name matches regardless of case, by that name. A value is set by settings
 * field name or parameter address, with a nearest-name suggestion when neither fits. Held keys
 * become note-ons at the render's first frame.
 */
#include "tools/render/StartingSettings.h"

#include "engine/NearestName.h"
#include "engine/Parameters.h"
#include "engine/SettingsFields.h"
#include "plugin/CUnitController.h"
#include "sys/au/AUOfflineHost.h"
#include "sys/foundation/FourCC.h"
#include "tools/render/ParameterValues.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace lw::render {

namespace {

bool SameLetters(std::string_view a, std::string_view b)
{
    // Strings of different lengths never match; otherwise each byte is compared after
    // std::tolower.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

bool SelectLibraryPreset(CUnitController& controller, const std::string& name, std::string& error)
{
    std::vector<std::string> names;
    if (const CPlist::Dictionary* presets = controller.PresetLibrary.Presets.AsDictionary())
        for (const auto& [id, record] : *presets)
            names.push_back(CPresetLibrary::Text(record.Find("Preset"), "Name"));
    std::vector<std::string> alike;
    for (const std::string& n : names)
        if (SameLetters(n, name) && std::find(alike.begin(), alike.end(), n) == alike.end())
            alike.push_back(n);
    const bool exact = std::find(names.begin(), names.end(), name) != names.end();
    // Example: with "Pad" and "PAD" in the library, "pad" is refused as ambiguous, while "Pad"
    // matches exactly and is selected.
    if (!exact && alike.size() > 1) {
        error = "--preset: '" + name + "' could be " + alike[0] + " or " + alike[1] + "; give the name exactly";
        return false;
    }
    if (exact || alike.size() == 1) {
        // A selection that fails falls through to the not-found error below.
        if (controller.presetItemSelectWithName(exact ? name : alike[0]))
            return true;
    }
    const std::string near = NearestName(name, names);
    error = "--preset: no file and no library preset named '" + name + "'" + (near.empty() ? "" : "; did you mean " + near + "?")
        + " (see --list-presets)";
    return false;
}

bool ApplySetting(CUnitController& controller, au::AUAudioUnit& unit, const std::string& name, const std::string& value,
    std::string& error)
{
    if (IsSettingsField(name))
        return SetSettingsFieldFromText(controller.Settings, name, value, error);
    if (IsParameterAddress(name)) {
        float v = 0;
        // A value the parameter cannot take returns its own error; an address missing from the
        // tree falls through to the unknown-name error.
        if (!ParameterValueFromText(name, value, v, error))
            return false;
        const auto address = static_cast<au::AUParameterAddress>(static_cast<uint32_t>(FourCC(name)));
        if (au::AUParameter* p = unit.parameterTree() ? unit.parameterTree()->parameterWithAddress(address) : nullptr) {
            p->setValue(v);
            return true;
        }
    }
    std::vector<std::string> addresses;
    for (const ParameterInfo& p : ParameterTable())
        addresses.push_back(FourCCString(p.address));
    // The nearest-name search is given the parameter addresses to suggest from.
    const std::string near = NearestSettingName(name, addresses);
    error = "unknown setting or parameter '" + name + "'" + (near.empty() ? "" : "; did you mean " + near + "?")
        + " (--list-settings shows them all)";
    return false;
}

void HoldKeys(au::AUOfflineHost& host, const std::vector<int>& keys)
{
    for (int key : keys) {
        // Channel 1; the unit plays every key at its own level, whatever the velocity.
        const uint8_t noteOn[3] = {0x90, static_cast<uint8_t>(key), 100};
        host.AddMIDI(0, noteOn, 3);
    }
}

} // namespace lw::render
