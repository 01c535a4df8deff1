/*
 * Applies the settings table's Curset column: ResetSettingsFor writes a row's Default into its
 * field when the row is Random, or when it is Clear during a clear, and RandomiseDraws and
 * ClearResets report a field's column by the field's name.
 */
#include "engine/CSettings.h"
#include "engine/SettingsFields.h"
#include "sys/foundation/FourCC.h"

namespace lw {

namespace {

// The table's Curset column.
enum class Curset { Keep, Clear, Random };

} // namespace

void ResetSettingsFor(CSettings& s, CursetReset what)
{
    // Any reset but Clear touches the Random rows alone, and Keep rows are never written.
    const bool clearing = what == CursetReset::Clear;
#define LW_SETTING(KIND, F, Default, Lo, Hi, Codes, Where, Key, Address, Text, CURSET, Group, Meaning) \
    if (Curset::CURSET == Curset::Random || (clearing && Curset::CURSET == Curset::Clear))             \
        s.F = Default;
#include "engine/Settings.def"
#undef LW_SETTING
}

bool RandomiseDraws(std::string_view name)
{
#define LW_SETTING(KIND, F, Default, Lo, Hi, Codes, Where, Key, Address, Text, CURSET, Group, Meaning) \
    if (name == #F)                                                                                    \
        return Curset::CURSET == Curset::Random;
#include "engine/Settings.def"
#undef LW_SETTING
    // A name that no row has is neither drawn nor cleared.
    return false;
}

bool ClearResets(std::string_view name)
{
#define LW_SETTING(KIND, F, Default, Lo, Hi, Codes, Where, Key, Address, Text, CURSET, Group, Meaning) \
    if (name == #F)                                                                                    \
        return Curset::CURSET != Curset::Keep;
#include "engine/Settings.def"
#undef LW_SETTING
    return false;
}

} // namespace lw
