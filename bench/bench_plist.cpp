// Reading a preset file or a host's saved state as XML. A dictionary of
// hundreds of thousands of keys once took libplist many seconds; the reader is linear, so
// the figure grows with the file and no more. libplist's own parse of the
// same text runs beside it as the baseline (one pass: it takes seconds).

#include "sys/archive/PlistXml.h"

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <string>

namespace {

std::string BigDictionaryXml(int keys)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    for (int i = 0; i < keys; ++i)
        xml += "<key>k" + std::to_string(i) + "</key><integer>" + std::to_string(i) + "</integer>";
    return xml + "</dict></plist>\n";
}

void BM_XmlDictionary(benchmark::State& state)
{
    const std::string xml = BigDictionaryXml(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string error;
        auto tree = lw::PlistFromXml(xml, error);
        benchmark::DoNotOptimize(tree);
        if (!tree)
            state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_XmlDictionary)->Arg(200000)->Arg(450000)->Unit(benchmark::kMillisecond);

void BM_LibplistXmlDictionary(benchmark::State& state)
{
    const std::string xml = BigDictionaryXml(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
    }
}
BENCHMARK(BM_LibplistXmlDictionary)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
