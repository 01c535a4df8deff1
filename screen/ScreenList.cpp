/*
 * Reads the "Screen" data set on first use into a map from a "layout/scale/" prefix to that
 * prefix's resource dictionary, then answers lookups and the layout list from that map. Each key
 * is split at its second slash, so "Large/2/img" is filed under "Large/2/" as resource "img". The
 * read flag is set before parsing, so a missing or damaged set is tried only once and leaves the
 * map empty.
 */
#include "screen/ScreenList.h"

#include "sys/assets/CAssets.h"

#include <map>
#include <optional>

namespace lw {

namespace {

struct Lists {
    bool read = false;
    std::map<std::string, CResourceDict> byPrefix; // "Large/2/" -> resources
};

Lists& TheLists()
{
    static Lists lists;
    if (!lists.read) {
        lists.read = true;
        const std::optional<CPlist> set = CAssets::DictionaryFromDataSet("Screen");
        const CPlist::Dictionary* d = set ? set->AsDictionary() : nullptr;
        if (d)
            for (const auto& [key, value] : *d) {
                // For "Large/2/img" the inner find gives 5 and the search from 6 gives 7. A key
                // with one slash yields npos and is skipped, and so does a key with none, because
                // npos + 1 wraps to 0.
                const size_t second = key.find('/', key.find('/') + 1);
                const CPlist::Bytes* bytes = value.AsData();
                if (second == std::string::npos || !bytes)
                    continue;
                lists.byPrefix[key.substr(0, second + 1)][key.substr(second + 1)].bytes = *bytes;
            }
    }
    return lists;
}

} // namespace

CResourceDict* ScreenList::Resources(const std::string& layout, double scale)
{
    auto& by = TheLists().byPrefix;
    // Scale below 1.5 asks for 1 and anything else for 2. The loop then falls back to the other
    // one (3 - want), so scale 3.0 tries "Large/2/" and then "Large/1/".
    const int want = scale < 1.5 ? 1 : 2;
    for (int s : {want, 3 - want}) {
        const auto it = by.find(layout + "/" + std::to_string(s) + "/");
        if (it != by.end())
            return &it->second;
    }
    return nullptr;
}

std::vector<std::string> ScreenList::Layouts()
{
    std::vector<std::string> names;
    // The map is ordered by prefix, so a layout's scales are adjacent and comparing with the last
    // name added is enough to drop repeats.
    for (const auto& [prefix, resources] : TheLists().byPrefix) {
        const std::string layout = prefix.substr(0, prefix.find('/'));
        if (names.empty() || names.back() != layout)
            names.push_back(layout);
    }
    return names;
}

// Assigning a fresh Lists also clears the read flag, so the next TheLists call parses the data set
// again.
void ScreenList::ResetForTesting() { TheLists() = Lists{}; }

} // namespace lw
