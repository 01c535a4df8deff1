#include "plugin/BindingSupport.h"

#include "sys/archive/PlistXml.h"
#include "sys/foundation/FourCC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lw {

std::optional<std::string> FullStateText(au::AUAudioUnit& unit)
{
    std::string xml, error;
    if (!PlistToXml(unit.fullState(), xml, error))
        return std::nullopt;
    return xml;
}

bool RestoreFullStateText(au::AUAudioUnit& unit, std::string_view text, std::string& error)
{
    while (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    if (text.empty()) {
        error = "the state is empty";
        return false;
    }
    if (text.find('\0') != std::string_view::npos) {
        error = "the state holds a NUL character";
        return false;
    }
    const std::optional<CPlist> tree = PlistFromXml(text, error);
    if (!tree)
        return false;
    const au::AudioComponentDescription& ours = unit.componentDescription();
    auto code = [&tree](const char* key) {
        const CPlist* v = tree->Find(key);
        return v && v->IsNumber() ? v->IntegerValue() : -1;
    };
    if (!tree->IsDictionary() || code("manufacturer") != static_cast<int64_t>(ours.componentManufacturer)
        || code("subtype") != static_cast<int64_t>(ours.componentSubType)) {
        error = "the state was not saved by " + FourCCString(static_cast<int32_t>(ours.componentManufacturer)) + " "
            + FourCCString(static_cast<int32_t>(ours.componentSubType));
        return false;
    }
    unit.setFullState(*tree);
    return true;
}

std::optional<float> ParameterValueFromText(const au::AUParameter& parameter, std::string_view text)
{
    const std::string wanted(text);
    const auto& strings = parameter.valueStrings();
    for (size_t i = 0; i < strings.size(); ++i)
        if (strings[i] == wanted)
            return static_cast<float>(i);
    // The texts are rounded, so look for a value whose text reads the same.
    const float lo = parameter.minValue(), hi = parameter.maxValue();
    constexpr int kSteps = 2000;
    for (int i = 0; i <= kSteps; ++i) {
        const float v = lo + (hi - lo) * static_cast<float>(i) / kSteps;
        if (parameter.stringFromValue(&v) == wanted)
            return v;
    }
    char* end = nullptr;
    const double number = std::strtod(wanted.c_str(), &end);
    if (end == wanted.c_str() || !std::isfinite(number))
        return std::nullopt;
    return std::clamp(static_cast<float>(number), lo, hi);
}

} // namespace lw
