#pragma once
// The scalar fields of CSettings by name, for tools that set them from text
// (the renderer's --set NAME=VALUE).

#include <string>
#include <string_view>

namespace lw {

struct CSettings;

// Sets the field called name from text: a number, true/false, or, for code
// fields, a code of one to four letters. On failure returns false with a
// one-line reason in error and leaves the settings unchanged.
bool SetSettingsFieldFromText(CSettings& settings, std::string_view name, std::string_view value, std::string& error);

// True if name is a scalar field of CSettings.
bool IsSettingsField(std::string_view name);

} // namespace lw
