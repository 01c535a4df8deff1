/*
 * Turns each row of engine/Settings.def into a Field holding a member pointer into CSettings, a
 * kind, a range or code list, a group and a meaning, and every function here works by scanning
 * that one table. Text setting looks a field up by name, parses the text by its kind and refuses
 * with a message built from the same range text the help shows. KeepSettingsInRange walks the
 * table to clamp numbers and to reset unknown codes and non-finite numbers to a
 * default-constructed CSettings. Help text, parameter-to-field lookup and nearest-name suggestions
 * read the same rows, so a new row reaches all of them.
 */
#include "engine/SettingsFields.h"

#include "engine/CSettings.h"
#include "engine/NearestName.h"
#include "engine/Parameters.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>
#include <cctype>

namespace lw {

namespace {

// The kind picks which member pointer of a Field is set: Int and Code both use i, UInt uses u.
enum class Kind { Bool, Int, UInt, Code, Float };

// One scalar field: where it lives, what values it takes and what it means.
struct Field {
    const char* name;
    Kind kind;
    CRelaxed<bool> CSettings::*b = nullptr;
    CRelaxed<int32_t> CSettings::*i = nullptr;
    CRelaxed<uint32_t> CSettings::*u = nullptr;
    CRelaxed<float> CSettings::*f = nullptr;
    double lo = 0, hi = 0;      // numbers: the range
    const char* codes = "";     // codes: the ones allowed, separated by blanks
    const char* meaning = "";
    SettingsGroup group = SettingsGroup::Sound;

    // These builders set only the pointer for the kind; the others stay null, and each switch on
    // kind reads only the matching one.
    static Field Bool(CRelaxed<bool> CSettings::*m, const char* n, const char* what)
    {
        return {.name = n, .kind = Kind::Bool, .b = m, .meaning = what};
    }
    static Field Whole(CRelaxed<int32_t> CSettings::*m, const char* n, int lo, int hi, const char* what)
    {
        return {.name = n, .kind = Kind::Int, .i = m, .lo = static_cast<double>(lo), .hi = static_cast<double>(hi), .meaning = what};
    }
    static Field Unsigned(CRelaxed<uint32_t> CSettings::*m, const char* n, const char* what)
    {
        return {.name = n, .kind = Kind::UInt, .u = m, .meaning = what};
    }
    static Field Code(CRelaxed<int32_t> CSettings::*m, const char* n, const char* allowed, const char* what)
    {
        return {.name = n, .kind = Kind::Code, .i = m, .codes = allowed, .meaning = what};
    }
    static Field Number(CRelaxed<float> CSettings::*m, const char* n, float lo, float hi, const char* what)
    {
        return {.name = n, .kind = Kind::Float, .f = m, .lo = lo, .hi = hi, .meaning = what};
    }

    // One row of the table each: the columns a field does not use are ignored.
    static Field RowBool(CRelaxed<bool> CSettings::*m, const char* n, double, double, const char*, SettingsGroup g, const char* what)
    {
        Field f = Bool(m, n, what);
        f.group = g;
        return f;
    }
    static Field RowWhole(CRelaxed<int32_t> CSettings::*m, const char* n, int lo, int hi, const char*, SettingsGroup g, const char* what)
    {
        Field f = Whole(m, n, lo, hi, what);
        f.group = g;
        return f;
    }
    static Field RowUnsigned(CRelaxed<uint32_t> CSettings::*m, const char* n, double, double, const char*, SettingsGroup g, const char* what)
    {
        Field f = Unsigned(m, n, what);
        f.group = g;
        return f;
    }
    static Field RowCode(CRelaxed<int32_t> CSettings::*m, const char* n, double, double, const char* allowed, SettingsGroup g, const char* what)
    {
        Field f = Code(m, n, allowed, what);
        f.group = g;
        return f;
    }
    static Field RowNumber(CRelaxed<float> CSettings::*m, const char* n, float lo, float hi, const char*, SettingsGroup g, const char* what)
    {
        Field f = Number(m, n, lo, hi, what);
        f.group = g;
        return f;
    }

    // An empty list takes any code (the panels: the screen knows its own).
    bool Allows(int32_t code) const
    {
        const std::string_view list(codes);
        // With no list, every code but 0 passes, so a zero code still falls back to its default in
        // KeepSettingsInRange.
        if (list.empty())
            return code != 0;
        size_t start = 0;
        while (start < list.size()) {
            // find gives npos after the last code; the min turns that into the list's end. For "on
            // off": "on" is compared first, then start becomes 3, "off" is compared, and start 7
            // ends the loop.
            const size_t blank = std::min(list.find(' ', start), list.size());
            if (FourCC(list.substr(start, blank - start)) == code)
                return true;
            start = blank + 1;
        }
        return false;
    }
};

// The table's rows (engine/Settings.def) as fields.
const Field kFields[] = {
#define LW_SETTING(KIND, F, Default, Lo, Hi, Codes, Stored, Key, Address, Text, Curset, Group, Meaning) \
    Field::Row##KIND(&CSettings::F, #F, Lo, Hi, Codes, SettingsGroup::Group, Meaning),
#include "engine/Settings.def"
#undef LW_SETTING
};

SettingsGroup GroupOf(const Field& f) { return f.group; }

// A linear scan in table order that returns the first row whose name matches exactly; it is case
// sensitive.
const Field* Find(std::string_view name)
{
    for (const Field& f : kFields)
        if (name == f.name)
            return &f;
    return nullptr;
}

bool ParseDouble(std::string_view text, double& out)
{
    if (text.empty())
        return false;
    // strtod needs a terminated string, so the view is copied; the whole text must be consumed,
    // and infinities and NaN are refused.
    std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool ParseInteger(std::string_view text, long long& out)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes no leading '+', so it is skipped by hand; a lone "+" leaves nothing to
    // parse and fails on the first != last test.
    if (first != last && *first == '+')
        ++first;
    // A number past long long's range returns an error code here and is refused.
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last && first != last;
}

} // namespace

namespace {

std::string RangeText(const Field& f)
{
    char text[96];
    switch (f.kind) {
    case Kind::Bool: return "true or false";
    case Kind::Int: std::snprintf(text, sizeof text, "a whole number from %g to %g", f.lo, f.hi); return text;
    case Kind::UInt: return "a number or a code";
    case Kind::Float: std::snprintf(text, sizeof text, "a number from %g to %g", f.lo, f.hi); return text;
    case Kind::Code: {
        if (*f.codes == '\0')
            return "a code of one to four letters";
        std::string list;
        for (std::string_view rest(f.codes); !rest.empty();) {
            const size_t blank = std::min(rest.find(' '), rest.size());
            list += (list.empty() ? "" : ", ") + std::string(rest.substr(0, blank));
            // The min keeps remove_prefix from running past the end after the last code, which has
            // no blank after it.
            rest.remove_prefix(std::min(blank + 1, rest.size()));
        }
        return "one of " + list;
    }
    }
    return "";
}

std::string DefaultText(const CSettings& s, const Field& f)
{
    char text[64];
    switch (f.kind) {
    // Reads from whatever settings it is given; SettingsFieldsHelp passes a default-constructed
    // one, so the text is the built-in default.
    case Kind::Bool: return s.*(f.b) ? "true" : "false";
    case Kind::Int: return std::to_string(s.*(f.i));
    case Kind::UInt: return std::to_string(s.*(f.u));
    case Kind::Code: return FourCCString(s.*(f.i));
    case Kind::Float: std::snprintf(text, sizeof text, "%g", static_cast<double>(s.*(f.f))); return text;
    }
    return "";
}

} // namespace

bool IsSettingsField(std::string_view name) { return Find(name) != nullptr; }

bool SetSettingsFieldFromText(CSettings& settings, std::string_view name, std::string_view value, std::string& error)
{
    const Field* f = Find(name);
    if (!f) {
        error = "unknown setting '" + std::string(name) + "'";
        return false;
    }
    // Built before parsing so that every refusal below gives the same message, which names the
    // range the field takes and quotes the text that was refused.
    const std::string refused = std::string(name) + " takes " + RangeText(*f) + ", not '" + std::string(value) + "'";
    switch (f->kind) {
    case Kind::Bool: {
        if (value == "true" || value == "1")
            settings.*(f->b) = true;
        else if (value == "false" || value == "0")
            settings.*(f->b) = false;
        else {
            error = refused;
            return false;
        }
        return true;
    }
    case Kind::Int: {
        long long v = 0;
        // The check runs on the 64-bit value against the row's int bounds, so the narrowing cast
        // below only ever sees values inside int32.
        if (!ParseInteger(value, v) || v < f->lo || v > f->hi) {
            error = refused;
            return false;
        }
        settings.*(f->i) = static_cast<int32_t>(v);
        return true;
    }
    case Kind::UInt: {
        long long v = 0;
        // A number is tried first, so "1234" is stored as 1234 and only text that is not a whole
        // number in 0 to UINT32_MAX is read as a code.
        if (ParseInteger(value, v) && v >= 0 && v <= UINT32_MAX) {
            settings.*(f->u) = static_cast<uint32_t>(v);
            return true;
        }
        if (auto code = ParseFourCC(value)) {
            settings.*(f->u) = static_cast<uint32_t>(*code);
            return true;
        }
        error = refused;
        return false;
    }
    case Kind::Code: {
        const auto code = ParseFourCC(value);
        // A code must both parse and appear in the row's list; an empty list refuses only 0.
        if (!code || !f->Allows(*code)) {
            error = refused;
            return false;
        }
        settings.*(f->i) = *code;
        return true;
    }
    case Kind::Float: {
        double v = 0;
        // Parsed and range-checked as double, then narrowed, so a value just inside the bounds may
        // round to the float bound.
        if (!ParseDouble(value, v) || v < f->lo || v > f->hi) {
            error = refused;
            return false;
        }
        settings.*(f->f) = static_cast<float>(v);
        return true;
    }
    }
    return false;
}

void KeepSettingsInRange(CSettings& settings)
{
    // Built once and never changed; unknown codes and non-finite numbers take their values from
    // it.
    static const CSettings defaults;
    for (const Field& f : kFields) {
        switch (f.kind) {
        case Kind::Int:
            // Whole numbers are clamped; a code cannot be clamped, so one outside its list is
            // replaced instead.
            settings.*(f.i) = std::clamp<int32_t>(settings.*(f.i), static_cast<int32_t>(f.lo), static_cast<int32_t>(f.hi));
            break;
        case Kind::Code:
            if (!f.Allows(settings.*(f.i)))
                settings.*(f.i) = defaults.*(f.i);
            break;
        case Kind::Float: {
            const float v = settings.*(f.f);
            settings.*(f.f) = std::isfinite(v) ? std::clamp(v, static_cast<float>(f.lo), static_cast<float>(f.hi))
                                               : static_cast<float>(defaults.*(f.f));
            break;
        }
        case Kind::Bool:
        // Booleans and unsigned fields have no range in the table and are left as they are.
        case Kind::UInt:
            break;
        }
    }
    // The equalizer bands are not rows of the table, so they get their own rule: 0 to 1, with a
    // non-finite band set to 0.5.
    for (auto& band : settings.Equalizer) {
        const float v = band;
        band = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f;
    }
}

std::string SettingsFieldsHelp(SettingsGroup group)
{
    const CSettings defaults;
    std::string text;
    for (const Field& f : kFields)
        if (GroupOf(f) == group)
            text += std::string(f.name) + "  (" + RangeText(f) + "; default " + DefaultText(defaults, f) + ")\n    "
                + f.meaning + "\n";
    return text;
}

std::string SettingsFieldOfParameter(int32_t address)
{
    // The switches and codes are stored in fields of their own kinds.
    switch (address) {
    case FourCC("Voco"): return "Voice_Mode";
    case FourCC("PiTr"): return "Pitch_Tracking";
    case FourCC("PiGe"): return "Pitch_Exponent";
    case FourCC("PiCo"): return "Enable_Scale";
    case FourCC("ScSh"): return "Scale_Shift";
    default: break;
    }
    // Only addresses are compared: the field that SettingsFieldOfAddress returns is matched
    // against the same object's member for each Float row. An equalizer band matches no row, and a
    // null field matches none, so both give "".
    static CSettings settings;
    const CRelaxed<float>* field = SettingsFieldOfAddress(settings, address);
    for (const Field& f : kFields)
        if (field && f.kind == Kind::Float && &(settings.*(f.f)) == field)
            return f.name;
    return "";
}

std::string SettingsFieldMeaning(std::string_view name)
{
    const Field* f = Find(name);
    return f ? f->meaning : "";
}

std::string NearestSettingName(std::string_view name, const std::vector<std::string>& others)
{
    // The table's names come first, then the caller's, and NearestName picks among the combined
    // list.
    std::vector<std::string> names;
    for (const Field& f : kFields)
        names.emplace_back(f.name);
    names.insert(names.end(), others.begin(), others.end());
    return NearestName(name, names);
}

} // namespace lw
