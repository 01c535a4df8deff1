// A value a person types into a host for a parameter: the first byte picks
// the parameter, the rest is the text. A text that reads gives a value in the
// parameter's range whose own display text reads back to the same text.

#include "engine/CSettings.h"
#include "engine/Parameters.h"
#include "engine/ValueReading.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const lw::CSettings settings;
    const auto table = lw::ParameterTable();
    const lw::ParameterInfo& p = table[data[0] % table.size()];
    const auto address = static_cast<uint32_t>(p.address);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto v = lw::ParameterValueFromText(address, text);
    if (!v)
        return 0;
    if (!std::isfinite(*v) || *v < p.minValue || *v > p.maxValue)
        std::abort();
    const std::string shown = settings.GetAudioUnitStringByParameterValue(address, *v);
    const auto again = lw::ParameterValueFromText(address, shown);
    if (!again || settings.GetAudioUnitStringByParameterValue(address, *again) != shown)
        std::abort();
    return 0;
}
