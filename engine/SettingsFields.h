#pragma once
// The scalar fields of CSettings by name, for tools that set them from text
// (the renderer's --set NAME=VALUE).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

struct CSettings;

// Sets the field called name from text: a number within the field's range,
// true/false, or, for code fields, one of the field's codes. On failure
// returns false with a one-line reason naming what the field takes, and
// leaves the settings unchanged.
bool SetSettingsFieldFromText(CSettings& settings, std::string_view name, std::string_view value, std::string& error);

// True if name is a scalar field of CSettings.
bool IsSettingsField(std::string_view name);

// Brings every scalar field and equalizer band into what it takes: numbers
// into their range, a value that is no number or an unknown code back to its
// default. What outside data (a preset, a host's state) sets goes through it.
void KeepSettingsInRange(CSettings& settings);

// Who a field is for. Sound: what the unit plays. Library: what selecting a
// library preset or sample brings along (heard once one is selected). Screen:
// panels, favourites, the editor's zoom, and the source and channel the
// unit's own MIDI input listens to, which no render hears.
enum class SettingsGroup { Sound, Library, Screen };

// The fields of a group with what each takes, its default (the built-in
// setting) and its meaning, for people.
std::string SettingsFieldsHelp(SettingsGroup group);

// The field a host parameter sets ("Delay_Mix" for 'DeMi'), "" for an
// equalizer band or an address that is no parameter.
std::string SettingsFieldOfParameter(int32_t address);
// A field's meaning, "" for a name that is no field.
std::string SettingsFieldMeaning(std::string_view name);

// The table of scalar settings (engine/Settings.def), one line each:
// name|kind|lo|hi|default|codes|stored|preset key|parameter address|group.
std::string SettingsTableListing();

// Clearing the current setting ("Clear all effects") and drawing a random
// one start from the table's defaults for the settings its Curset column
// names: Random rows are drawn by a randomise (it resets them first), Clear
// rows only reset by clearing (the noise gate's, which a random sound leaves
// as the room and the microphone need them), Keep rows left alone by both. What a
// clear or a draw sets otherwise (a cleared voice, the draws' laws, keys,
// registers, bands) is the preset library's.
enum class CursetReset { Randomise, Clear };
void ResetSettingsFor(CSettings& settings, CursetReset what);
// Whether a randomise draws the field called name; whether clearing resets it.
bool RandomiseDraws(std::string_view name);
bool ClearResets(std::string_view name);

// The field name (or one of others) closest to a misspelt name, or "" when
// none is close.
std::string NearestSettingName(std::string_view name, const std::vector<std::string>& others = {});

} // namespace lw
