#pragma once
// The scalar fields of CSettings by name, for tools that set them from text
// (the renderer's --set NAME=VALUE).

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

// Every field with what it takes, its default and its meaning, for people.
std::string SettingsFieldsHelp();

// The field name (or one of others) closest to a misspelt name, or "" when
// none is close.
std::string NearestSettingName(std::string_view name, const std::vector<std::string>& others = {});

} // namespace lw
