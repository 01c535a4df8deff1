#include "plugin/LibrarySweep.h"

#include "storage/CFiles.h"
#include "storage/Identifiers.h"
#include "sys/defaults/CUserDefaults.h"

#include <map>
#include <optional>
#include <string_view>

namespace lw {

namespace {

struct Owner {
    const char* library; // the defaults key whose entries name these files
    std::string_view prefix;
    std::vector<std::string_view> extensions;
};

const Owner kOwners[] = {
    {"Samples", "Sample ", {".fls", ".vol"}},
    {"Tapes", "Tape ", {".wav"}},
};

// The ID in a name of the owner's form, else empty.
std::string_view IDIn(std::string_view name, const Owner& owner)
{
    if (!name.starts_with(owner.prefix))
        return {};
    for (std::string_view extension : owner.extensions)
        if (name.ends_with(extension)) {
            const std::string_view id = name.substr(owner.prefix.size(), name.size() - owner.prefix.size() - extension.size());
            return IsLibraryID(id) ? id : std::string_view{};
        }
    return {};
}

} // namespace

std::vector<std::string> SweepUnnamedLibraryFiles(CUserDefaults& defaults, double minAgeSeconds)
{
    std::vector<std::string> removed;
    if (!defaults.Synchronize())
        return removed;
    const std::vector<CFiles::LibraryFile> files = CFiles::LibraryFiles();
    for (const Owner& owner : kOwners) {
        const std::optional<CPlist> library = defaults.ObjectForKey(owner.library);
        const CPlist::Dictionary* entries = library ? library->AsDictionary() : nullptr;
        if (!entries)
            continue;
        // A sample is its two files: it goes only when neither has changed
        // for the whole time, since one may be written only at the end.
        std::map<std::string, std::vector<const CFiles::LibraryFile*>> unnamed;
        std::map<std::string, double> youngest;
        for (const CFiles::LibraryFile& file : files) {
            const std::string id(IDIn(file.name, owner));
            if (id.empty() || entries->count(id))
                continue;
            unnamed[id].push_back(&file);
            const auto [it, first] = youngest.emplace(id, file.ageSeconds);
            if (!first && file.ageSeconds < it->second)
                it->second = file.ageSeconds;
        }
        for (const auto& [id, group] : unnamed) {
            if (youngest[id] < minAgeSeconds)
                continue;
            for (const CFiles::LibraryFile* file : group) {
                CFiles::Delete(CFiles::LibraryPath(file->name));
                removed.push_back(file->name);
            }
        }
    }
    return removed;
}

} // namespace lw
