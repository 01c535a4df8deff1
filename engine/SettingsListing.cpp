// The table of scalar settings as text, one line per setting, so a test can
// hold it against a listing kept from before: nothing a preset, a saved
// state or a host sees may move when the table changes shape.

#include "engine/CSettings.h"
#include "engine/SettingsFields.h"

#include <cstdio>
#include <string>

namespace lw {

namespace {

std::string G9(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string Line(const char* name, const char* kind, const std::string& lo, const std::string& hi,
    const std::string& value, const char* codes, const char* stored, const char* key, const char* address,
    const char* group)
{
    std::string line(name);
    for (const std::string& part : {std::string(kind), lo, hi, value, std::string(codes), std::string(stored),
             std::string(key), std::string(address), std::string(group)})
        line += "|" + part;
    return line + "\n";
}

// Range and default in the listing's words, by kind.
struct Bool {
    static std::string Range(double) { return "0"; }
    static std::string Value(bool v) { return v ? "1" : "0"; }
};
struct Whole {
    static std::string Range(int v) { return std::to_string(v); }
    static std::string Value(int32_t v) { return std::to_string(v); }
};
struct Code {
    static std::string Range(double) { return "0"; }
    static std::string Value(int32_t v) { return FourCCString(v); }
};
struct Unsigned {
    static std::string Range(double) { return "0"; }
    static std::string Value(uint32_t v) { return FourCCString(static_cast<int32_t>(v)); }
};
struct Number {
    static std::string Range(float v) { return G9(v); }
    static std::string Value(float v) { return G9(v); }
};

} // namespace

std::string SettingsTableListing()
{
    std::string text;
#define LW_SETTING(KIND, F, Default, Lo, Hi, Codes, Where, Key, Address, Text, Curset, Group, Meaning) \
    text += Line(#F, #KIND, KIND::Range(Lo), KIND::Range(Hi), KIND::Value(Default), Codes, #Where, Key, Address, #Group);
#include "engine/Settings.def"
#undef LW_SETTING
    return text;
}

} // namespace lw
