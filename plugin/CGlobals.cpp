#include "plugin/CGlobals.h"

#include "sys/defaults/CUserDefaults.h"

#include <string>

namespace lw {

namespace {

CPlist Ints(std::initializer_list<int32_t> values)
{
    CPlist::Array a;
    for (int32_t v : values)
        a.emplace_back(v);
    return CPlist(std::move(a));
}

const CPlist& Table()
{
    static const CPlist table = [] {
        CPlist t;
        t.Set("AU_FS", CPlist(44100.0));
        t.Set("AU_NC_IN", CPlist(int32_t{1}));
        t.Set("AU_NC_OUT", CPlist(int32_t{2}));
        // Seventeen ASCII characters that no host would choose as a track name.
        t.Set("AU_APP", CPlist("#LarkwellOwnApp#:"));
        t.Set("aumu", Ints({0, 1, 0, 2}));
        t.Set("aufx", Ints({1, 1, 1, 2, 2, 2}));
        t.Set("aumf", Ints({1, 1, 1, 2, 2, 2}));
        t.Set("Defaults", CPlist("group.net.larkwell"));
        t.Set("Library", CPlist("group.net.larkwell"));
        t.Set("LibraryDataPath", CPlist("TarvAppData"));
        t.Set("Name", CPlist("Larkwell"));
        t.Set("OBF", CPlist("VazeRazi"));
        t.Set("Brand", CPlist("Tarv"));
        t.Set("BundleID", CPlist("net.larkwell.Larkwell"));
        t.Set("Contact", CPlist("hello@larkwell.net"));
        t.Set("Web", CPlist("larkwell.net"));
        t.Set("StoreID", CPlist("larkwell"));
        t.Set("DeveloperID", CPlist(int64_t{0}));
        return t;
    }();
    return table;
}

} // namespace

CPlist CGlobals::Info(std::string_view key, const CPlist& defaultValue)
{
    const auto* d = Table().AsDictionary();
    const auto it = d->find(key);
    return it != d->end() ? it->second : defaultValue;
}

std::shared_ptr<CUserDefaults> CGlobals::UserDefaults()
{
    static std::weak_ptr<CUserDefaults> shared;
    if (auto defaults = shared.lock())
        return defaults;
    const CPlist suite = Info("Defaults", CPlist("larkwell"));
    auto defaults = std::make_shared<CUserDefaults>(suite.AsString() ? *suite.AsString() : "larkwell");
    shared = defaults;
    return defaults;
}

} // namespace lw
