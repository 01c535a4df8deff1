/*
 * Checks parameter text from the command line against the host parameter table. Exact admits a
 * four-character name only when the table gives back that same address, and the range text and
 * value parsing both build on it. A parameter with value strings takes only whole numbers, and its
 * range text lists those strings by index.
 */
#include "tools/render/ParameterValues.h"

#include "engine/Parameters.h"
#include "sys/foundation/FourCC.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lw::render {

namespace {

const ParameterInfo* Exact(std::string_view name)
{
    // Any length other than four is refused before FourCC or the lookup.
    if (name.size() != 4)
        return nullptr;
    const int32_t address = FourCC(name);
    // The band lookup takes any 'Eq' address to its nearest band: only the
    // 24 real ones count here.
    const ParameterInfo* info = FindParameter(static_cast<uint32_t>(address));
    // A near match at another address counts as no parameter.
    return info && info->address == address ? info : nullptr;
}

} // namespace

bool IsParameterAddress(std::string_view name) { return Exact(name) != nullptr; }

std::string ParameterRangeText(std::string_view address)
{
    const ParameterInfo* info = Exact(address);
    if (!info)
        return "";
    char text[64];
    const auto names = ParameterValueStrings(info->address);
    std::snprintf(text, sizeof text, "a %snumber from %g to %g", names.empty() ? "" : "whole ",
        static_cast<double>(info->minValue), static_cast<double>(info->maxValue));
    std::string range = text;
    for (size_t i = 0; i < names.size(); ++i)
        range += (i == 0 ? " (" : ", ") + std::to_string(i) + " " + names[i] + (i + 1 == names.size() ? ")" : "");
    return range;
}

bool ParameterValueFromText(std::string_view address, std::string_view text, float& value, std::string& error)
{
    const ParameterInfo* info = Exact(address);
    if (!info) {
        error = "'" + std::string(address) + "' is not a parameter address";
        return false;
    }
    const std::string s(text);
    char* end = nullptr;
    // strtod must use the whole text, so "0.5x" fails, while "inf" and "nan" fail the finite test.
    const double v = std::strtod(s.c_str(), &end);
    const bool whole = !ParameterValueStrings(info->address).empty();
    // For a parameter with names, 2.5 fails the floor test even when it lies inside the range.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v) || v < info->minValue || v > info->maxValue
        || (whole && v != std::floor(v))) {
        error = std::string(address) + " (" + ParameterDisplayName(*info) + ") takes " + ParameterRangeText(address)
            + ", not '" + s + "'";
        return false;
    }
    value = static_cast<float>(v);
    return true;
}

} // namespace lw::render
