#pragma once
// The factory content of the "Settings" data set, made from readable
// sources: assets/presets/Base.plist (a whole setting: the globals and the
// preset sections every factory preset starts from) and
// assets/presets/Factory.plist (each preset's name, description and the
// preset keys it changes, with codes written as text such as "robo", and its
// keys and registers as lists).
//
// The result holds "Presets" (ID -> preset record), "Settings" (the setting
// a fresh install selects: the base with the first preset), and empty
// "Tapes" and "Samples". IDs are made from the names, so every build gives
// the same IDs and an upgrade finds the presets it already has.

#include "sys/foundation/CPlist.h"

#include <optional>
#include <string>

namespace lw::assets {

// Nothing, with the reason, when a source is missing or malformed or a
// preset names a key the base does not have (a misspelt key would otherwise
// be ignored without a word).
std::optional<CPlist> MakeFactorySettings(const std::string& basePath, const std::string& factoryPath,
    std::string& error);

// The 32 hexadecimal digits a factory preset's name gives.
std::string FactoryPresetID(const std::string& name);
// The same for any factory item, from a text naming it.
std::string FactoryContentID(const std::string& text);

} // namespace lw::assets
