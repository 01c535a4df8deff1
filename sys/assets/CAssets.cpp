#include "sys/assets/CAssets.h"

#include "sys/assets/CEmbeddedDataSets.h"
#include "sys/assets/CPacker.h"
#include "sys/assets/CUnpackStream.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace lw {

namespace {

struct Overrides {
    std::mutex lock;
    // Null for a data set that reads as missing. Shared, so a stream opened on
    // one stays whole when a test replaces it.
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>, std::less<>> byName;
};

Overrides& TestOverrides()
{
    static Overrides overrides;
    return overrides;
}

} // namespace

std::optional<CUnpackStream> CAssets::OpenDataSet(std::string_view name)
{
    {
        Overrides& o = TestOverrides();
        std::lock_guard<std::mutex> guard(o.lock);
        if (const auto it = o.byName.find(name); it != o.byName.end()) {
            if (!it->second)
                return std::nullopt;
            return CUnpackStream(*it->second, it->second);
        }
    }
    for (const CEmbeddedDataSet& set : EmbeddedDataSets())
        if (name == set.name)
            return CUnpackStream(std::span<const uint8_t>(set.begin, set.end));
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> CAssets::DataSet(std::string_view name)
{
    std::optional<CUnpackStream> in = OpenDataSet(name);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> out(in->Remaining());
    in->Read(out);
    return out;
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
    o.byName.insert_or_assign(std::string(name),
        bytes ? std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)) : nullptr);
}

void CAssets::RestoreDataSetsForTesting()
{
    Overrides& o = TestOverrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.byName.clear();
}

} // namespace lw
