#include "sys/assets/CAssets.h"

#include "sys/assets/CEmbeddedDataSets.h"
#include "sys/assets/CPacker.h"

#include <map>
#include <mutex>
#include <string>

namespace lw {

namespace {

struct Overrides {
    std::mutex lock;
    std::map<std::string, std::optional<std::vector<uint8_t>>, std::less<>> byName;
};

Overrides& TestOverrides()
{
    static Overrides overrides;
    return overrides;
}

} // namespace

std::optional<std::vector<uint8_t>> CAssets::DataSet(std::string_view name)
{
    {
        Overrides& o = TestOverrides();
        std::lock_guard<std::mutex> guard(o.lock);
        if (const auto it = o.byName.find(name); it != o.byName.end()) {
            if (!it->second)
                return std::nullopt;
            return CPacker::Unpack(*it->second);
        }
    }
    for (const CEmbeddedDataSet& set : EmbeddedDataSets())
        if (name == set.name)
            return CPacker::Unpack(std::span<const uint8_t>(set.begin, set.end));
    return std::nullopt;
}

std::optional<CPlist> CAssets::DictionaryFromDataSet(std::string_view name)
{
    const auto data = DataSet(name);
    if (!data)
        return std::nullopt;
    return CPacker::DictionaryFromData(*data);
}

void CAssets::OverrideDataSetForTesting(std::string_view name, std::optional<std::vector<uint8_t>> bytes)
{
    Overrides& o = TestOverrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.byName.insert_or_assign(std::string(name), std::move(bytes));
}

void CAssets::RestoreDataSetsForTesting()
{
    Overrides& o = TestOverrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.byName.clear();
}

} // namespace lw
