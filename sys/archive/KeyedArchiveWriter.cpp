#include "sys/archive/KeyedArchive.h"
#include "sys/archive/PlistNode.h"

#include "sys/archive/PlistText.h"
#include "sys/archive/PlistXml.h"
#include "sys/foundation/AtomicFile.h"

#include <plist/plist.h>

#include <cerrno>
#include <map>
#include <memory>

namespace lw {

namespace {

class Writer {
public:
    Writer() : m_objects(plist_new_array()) { Append(plist_new_string("$null")); }

    // The index of the value in $objects; nothing when nested too deep.
    std::optional<uint64_t> Encode(const CPlist& v, int depth)
    {
        if (depth > kMaxPlistDepth)
            return std::nullopt;
        switch (v.GetKind()) {
        case CPlist::Kind::Dictionary: {
            // The container takes its index before its contents, as the
            // platform's archiver does: the root is always object 1.
            plist_t node = plist_new_dict();
            const uint64_t index = Append(node);
            PlistPtr keys(plist_new_array()), objects(plist_new_array());
            for (const auto& [key, item] : *v.AsDictionary()) {
                const auto k = String(key);
                const auto o = Encode(item, depth + 1);
                if (!o)
                    return std::nullopt;
                plist_array_append_item(keys.get(), plist_new_uid(k));
                plist_array_append_item(objects.get(), plist_new_uid(*o));
            }
            plist_dict_set_item(node, "NS.keys", keys.release());
            plist_dict_set_item(node, "NS.objects", objects.release());
            plist_dict_set_item(node, "$class", plist_new_uid(Class("NSMutableDictionary", "NSDictionary")));
            return index;
        }
        case CPlist::Kind::Array: {
            plist_t node = plist_new_dict();
            const uint64_t index = Append(node);
            PlistPtr objects(plist_new_array());
            for (const CPlist& item : *v.AsArray()) {
                const auto o = Encode(item, depth + 1);
                if (!o)
                    return std::nullopt;
                plist_array_append_item(objects.get(), plist_new_uid(*o));
            }
            plist_dict_set_item(node, "NS.objects", objects.release());
            plist_dict_set_item(node, "$class", plist_new_uid(Class("NSMutableArray", "NSArray")));
            return index;
        }
        case CPlist::Kind::String: return String(*v.AsString());
        case CPlist::Kind::Data: {
            const CPlist::Bytes& b = *v.AsData();
            return Append(plist_new_data(reinterpret_cast<const char*>(b.data()), b.size()));
        }
        case CPlist::Kind::Date: {
            plist_t node = plist_new_dict();
            plist_dict_set_item(node, "NS.time", plist_new_real(v.AsDate()->seconds));
            plist_dict_set_item(node, "$class", plist_new_uid(Class("NSDate", {})));
            return Append(node);
        }
        case CPlist::Kind::Bool: return Append(plist_new_bool(v.BoolValue() ? 1 : 0));
        case CPlist::Kind::Int32:
        case CPlist::Kind::UInt32:
        case CPlist::Kind::Int64:
            // Negative values go out as 8-byte two's complement, which every
            // reader takes as signed.
            return Append(plist_new_uint(static_cast<uint64_t>(v.IntegerValue())));
        case CPlist::Kind::Float:
        case CPlist::Kind::Double: return Append(plist_new_real(v.DoubleValue()));
        }
        return std::nullopt;
    }

    std::optional<CPlist::Bytes> Finish(uint64_t root)
    {
        PlistPtr archive(plist_new_dict());
        plist_dict_set_item(archive.get(), "$archiver", plist_new_string(std::string(kKeyedArchiver).c_str()));
        plist_dict_set_item(archive.get(), "$version", plist_new_uint(kKeyedArchiveVersion));
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "root", plist_new_uid(root));
        plist_dict_set_item(archive.get(), "$top", top);
        plist_dict_set_item(archive.get(), "$objects", m_objects.release());
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(archive.get(), &bytes, &length);
        if (!bytes)
            return std::nullopt;
        CPlist::Bytes out(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + length);
        plist_to_bin_free(bytes);
        return out;
    }

private:
    uint64_t Append(plist_t node)
    {
        plist_array_append_item(m_objects.get(), node);
        return m_count++;
    }

    // Equal strings (the same key in every preset of a library) are stored
    // once, as the platform's archiver stores them.
    uint64_t String(const std::string& s)
    {
        const auto found = m_strings.find(s);
        if (found != m_strings.end())
            return found->second;
        const uint64_t index = Append(plist_new_string(PlistText(s).c_str()));
        m_strings.emplace(s, index);
        return index;
    }

    uint64_t Class(std::string_view name, std::string_view base)
    {
        const auto found = m_classes.find(name);
        if (found != m_classes.end())
            return found->second;
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "$classname", plist_new_string(std::string(name).c_str()));
        plist_t chain = plist_new_array();
        plist_array_append_item(chain, plist_new_string(std::string(name).c_str()));
        if (!base.empty())
            plist_array_append_item(chain, plist_new_string(std::string(base).c_str()));
        plist_array_append_item(chain, plist_new_string("NSObject"));
        plist_dict_set_item(entry, "$classes", chain);
        const uint64_t index = Append(entry);
        m_classes.emplace(name, index);
        return index;
    }

    PlistPtr m_objects;
    uint64_t m_count = 0;
    std::map<std::string, uint64_t, std::less<>> m_strings;
    std::map<std::string_view, uint64_t> m_classes;
};

} // namespace

std::optional<CPlist::Bytes> DataFromDictionary(const CPlist& dictionary)
{
    if (!dictionary.IsDictionary())
        return std::nullopt;
    Writer writer;
    const auto root = writer.Encode(dictionary, 0);
    if (!root)
        return std::nullopt;
    return writer.Finish(*root);
}

CPlist ZeroToNSZero(const CPlist* value)
{
    return value ? *value : CPlist(int32_t{0});
}

const CPlist* NSZeroToZero(const CPlist* value)
{
    return value && value->IsNumber() && value->IntegerValue() == 0 ? nullptr : value;
}

bool WriteDictionaryArchiveFile(const std::string& path, const CPlist& dictionary, std::string& error)
{
    const auto bytes = DataFromDictionary(dictionary);
    if (!bytes) {
        error = dictionary.IsDictionary() ? "the dictionary is nested deeper than " + std::to_string(kMaxPlistDepth) + " levels"
                                          : "only a dictionary can be archived";
        return false;
    }
    return WriteFileAtomically(path, *bytes, error);
}

} // namespace lw
