#include "tools/assets/FactorySettings.h"

#include "sys/archive/PlistXml.h"
#include "sys/foundation/FourCC.h"

#include <cstdio>
#include <tuple>

namespace lw::assets {

namespace {

uint64_t Fnv1a64(const std::string& text, uint64_t seed)
{
    uint64_t h = seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

std::string Hex64(uint64_t v)
{
    char s[17];
    std::snprintf(s, sizeof s, "%016llX", static_cast<unsigned long long>(v));
    return s;
}

// The value a source gives for a key, in the kind the base stores there:
// codes are written as text and stored as their 32-bit integers.
std::optional<CPlist> AsBaseKind(const CPlist& base, const CPlist& given)
{
    switch (base.GetKind()) {
    case CPlist::Kind::Bool:
        return given.IsNumber() ? std::optional<CPlist>(CPlist(given.BoolValue())) : std::nullopt;
    case CPlist::Kind::Int32:
    case CPlist::Kind::Int64:
    case CPlist::Kind::UInt32:
        if (const std::string* s = given.AsString()) {
            const std::optional<int32_t> code = ParseFourCC(*s);
            return code ? std::optional<CPlist>(CPlist(int64_t{*code})) : std::nullopt;
        }
        return given.IsNumber() ? std::optional<CPlist>(CPlist(given.IntegerValue())) : std::nullopt;
    case CPlist::Kind::Float:
    case CPlist::Kind::Double:
        return given.IsNumber() ? std::optional<CPlist>(CPlist(given.DoubleValue())) : std::nullopt;
    case CPlist::Kind::String:
        return given.IsString() ? std::optional<CPlist>(given) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Sets exactly the listed entries of "<prefix> N" (N from first to last) on.
bool SetOnly(CPlist& preset, const CPlist& list, const char* prefix, int first, int last, std::string& error)
{
    for (int n = first; n <= last; ++n)
        preset.Set(std::string(prefix) + " " + std::to_string(n), CPlist(false));
    for (const CPlist& v : *list.AsArray()) {
        const int64_t n = v.IntegerValue();
        if (!v.IsNumber() || n < first || n > last) {
            error = std::string(prefix) + " list holds a value outside " + std::to_string(first) + " to " + std::to_string(last);
            return false;
        }
        preset.Set(std::string(prefix) + " " + std::to_string(n), CPlist(true));
    }
    return true;
}

} // namespace

std::string FactoryContentID(const std::string& text)
{
    return Hex64(Fnv1a64(text, 0xCBF29CE484222325ull)) + Hex64(Fnv1a64(text, 0x84222325CBF29CE4ull));
}

std::string FactoryPresetID(const std::string& name)
{
    return FactoryContentID("Larkwell factory preset " + name);
}

std::optional<CPlist> MakeFactorySettings(const std::string& basePath, const std::string& factoryPath, std::string& error)
{
    const std::optional<CPlist> base = ReadPlistXmlFile(basePath, error);
    if (!base)
        return std::nullopt;
    const std::optional<CPlist> factory = ReadPlistXmlFile(factoryPath, error);
    if (!factory)
        return std::nullopt;
    const CPlist* basePreset = base->Find("Preset");
    const CPlist* list = factory->Find("Presets");
    const CPlist::Array* presets = list ? list->AsArray() : nullptr;
    if (!basePreset || !presets) {
        error = "the base needs a \"Preset\" dictionary and the factory list a \"Presets\" array";
        return std::nullopt;
    }

    CPlist records{CPlist::Dictionary{}};
    std::optional<CPlist> first;
    for (const CPlist& entry : *presets) {
        const CPlist* name = entry.Find("Name");
        if (!name || !name->IsString() || name->AsString()->empty()) {
            error = "a factory preset without a name";
            return std::nullopt;
        }
        const std::string presetName = *name->AsString();
        CPlist preset = *basePreset;
        if (const CPlist* changes = entry.Find("Set")) {
            for (const auto& [key, value] : *changes->AsDictionary()) {
                const CPlist* was = basePreset->Find(key);
                const std::optional<CPlist> v = was ? AsBaseKind(*was, value) : std::nullopt;
                if (!v) {
                    error = presetName + ": " + (was ? "a value of the wrong kind for" : "no such key as") + " \"" + key + "\"";
                    return std::nullopt;
                }
                preset.Set(key, *v);
            }
        }
        for (const auto& [field, prefix, low, high] : {std::tuple{"Keys", "Key", 0, 127}, std::tuple{"Registers", "Register", -24, 24}}) {
            const CPlist* values = entry.Find(field);
            if (!values)
                continue;
            if (!values->IsArray()) {
                error = presetName + ": " + field + " must be a list";
                return std::nullopt;
            }
            if (!SetOnly(preset, *values, prefix, low, high, error)) {
                error = presetName + ": " + error;
                return std::nullopt;
            }
        }
        const std::string id = FactoryPresetID(presetName);
        preset.Set("Name", CPlist(presetName));
        preset.Set("ID", CPlist(id));
        const CPlist* favorite = entry.Find("Favorite");
        preset.Set("Favorite", CPlist(favorite && favorite->BoolValue()));
        if (records.Find(id)) {
            error = "two factory presets named " + presetName;
            return std::nullopt;
        }
        CPlist record{CPlist::Dictionary{}};
        record.Set("Preset", preset);
        if (const CPlist* version = base->Find("Version"))
            record.Set("Version", *version);
        if (!first)
            first = record;
        records.Set(id, std::move(record));
    }
    if (!first) {
        error = "no factory presets";
        return std::nullopt;
    }

    CPlist settings = *base;
    settings.Set("Preset", *first->Find("Preset"));
    CPlist result{CPlist::Dictionary{}};
    result.Set("Presets", std::move(records));
    result.Set("Settings", std::move(settings));
    result.Set("Tapes", CPlist(CPlist::Dictionary{}));
    result.Set("Samples", CPlist(CPlist::Dictionary{}));
    return result;
}

} // namespace lw::assets
