/*
 * Prints --list-settings: the sound, library and screen groups of settings fields, each from its
 * help text, then one entry per host parameter. A parameter's line gives its four-letter address,
 * display name, range, the default read from a fresh CSettings with the unit's text for it, and on
 * the next line its meaning: the field it sets or, for an equalizer band, its frequency span.
 */
#include "tools/render/SettingsList.h"

#include "dsp/filters/FilterBanks.h"
#include "engine/CSettings.h"
#include "engine/Parameters.h"
#include "engine/SettingsFields.h"
#include "sys/foundation/FourCC.h"
#include "tools/render/ParameterValues.h"

#include <cstdio>
#include <string>

namespace lw::render {

namespace {

// What a host parameter does: the field it sets and that field's meaning,
// or for an equalizer band the frequencies it covers.
std::string ParameterMeaning(const ParameterInfo& p)
{
    // A negative band means the address is no equalizer band.
    const int band = EqualizerBandOfAddress(static_cast<uint32_t>(p.address));
    if (band >= 0) {
        char text[96];
        // Band k lies between edges k-1 and k; the first is open below edge 0 and the last open
        // above its lower edge. Example: band 3, shown as 4, spans FilterBankEdge(2) to
        // FilterBankEdge(3).
        const int last = CConst::kFilterBankBands - 1;
        if (band == 0)
            std::snprintf(text, sizeof text, "the level of equalizer band 1 of 24, below %.0f Hz", CConst::FilterBankEdge(0));
        else if (band == last)
            std::snprintf(text, sizeof text, "the level of equalizer band 24 of 24, above %.0f Hz",
                CConst::FilterBankEdge(last - 1));
        else
            std::snprintf(text, sizeof text, "the level of equalizer band %d of 24, %.0f to %.0f Hz", band + 1,
                CConst::FilterBankEdge(band - 1), CConst::FilterBankEdge(band));
        return text;
    }
    const std::string field = SettingsFieldOfParameter(p.address);
    // A parameter with no settings field gets an empty meaning line.
    return field.empty() ? std::string() : "sets " + field + ": " + SettingsFieldMeaning(field);
}

} // namespace

void ListSettings()
{
    std::fputs("The sound (--set NAME=VALUE; each default is the built-in setting --plain starts from, a fresh\n"
               "unit starts on its start preset):\n",
        stdout);
    std::fputs(SettingsFieldsHelp(SettingsGroup::Sound).c_str(), stdout);
    std::fputs("\nWhat selecting a library preset or sample brings along (heard with --preset NAME, --sample NAME):\n",
        stdout);
    std::fputs(SettingsFieldsHelp(SettingsGroup::Library).c_str(), stdout);
    std::fputs("\nThe screen's state (panels, favourites, the editor's zoom, and the source and channel the unit's\n"
               "own MIDI input listens to: saved with a setting, never heard in a render):\n",
        stdout);
    std::fputs(SettingsFieldsHelp(SettingsGroup::Screen).c_str(), stdout);
    std::fputs("\nHost parameters (--set ADDR=VALUE, --automate ADDR=VALUE@SECONDS), with the unit's texts for\n"
               "their values:\n",
        stdout);
    // A default-constructed CSettings holds the built-in values, so the listed defaults are those
    // --plain starts from.
    const CSettings defaults;
    for (const ParameterInfo& p : ParameterTable()) {
        const std::string address = FourCCString(p.address);
        // The unit pads some texts for its own display; not here.
        const auto text = [&](float v) {
            std::string t = defaults.GetAudioUnitStringByParameterValue(static_cast<uint32_t>(p.address), v);
            // Leading spaces go; a text of only spaces becomes empty, since npos erases
            // everything.
            t.erase(0, t.find_first_not_of(' '));
            return t;
        };
        const float value = defaults.GetAudioUnitValueByParameter(static_cast<uint32_t>(p.address));
        std::string range = ParameterRangeText(address);
        // Parameters with value strings already show them in the range text; the others get the
        // texts of their minimum and maximum.
        if (ParameterValueStrings(p.address).empty())
            range += " (" + text(p.minValue) + " ... " + text(p.maxValue) + ")";
        std::printf("%s  %s: %s; default %g (%s)\n    %s\n", address.c_str(), ParameterDisplayName(p).c_str(),
            range.c_str(), static_cast<double>(value), text(value).c_str(), ParameterMeaning(p).c_str());
    }
}

} // namespace lw::render
