#include "sys/archive/PlistXml.h"

#include "sys/archive/PlistNode.h"
#include "sys/foundation/AtomicFile.h"


#include <plist/plist.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

namespace lw {

namespace {

// libplist parses nesting by recursion and overflows the stack on a hostile
// file, so the depth is measured on the text first. Comments and CDATA are
// skipped so that tags inside them count for nothing.
bool NestingWithin(std::string_view xml, int limit)
{
    int depth = 0;
    size_t i = 0;
    auto startsWith = [&](size_t at, std::string_view what) { return xml.compare(at, what.size(), what) == 0; };
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        if (startsWith(i, "<!--")) {
            const size_t end = xml.find("-->", i + 4);
            if (end == std::string_view::npos)
                return true; // unterminated: the parser refuses it
            i = end + 3;
            continue;
        }
        if (startsWith(i, "<![CDATA[")) {
            const size_t end = xml.find("]]>", i + 9);
            if (end == std::string_view::npos)
                return true;
            i = end + 3;
            continue;
        }
        const size_t close = xml.find('>', i);
        if (close == std::string_view::npos)
            return true;
        const std::string_view tag = xml.substr(i + 1, close - i - 1);
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        auto named = [&](std::string_view t, std::string_view name) {
            return t.substr(0, name.size()) == name && (t.size() == name.size() || t[name.size()] == ' ' || t[name.size()] == '/' || t[name.size()] == '\t' || t[name.size()] == '\n' || t[name.size()] == '\r');
        };
        if (!selfClosing && (named(tag, "dict") || named(tag, "array"))) {
            if (++depth > limit)
                return false;
        } else if (named(tag, "/dict") || named(tag, "/array")) {
            --depth;
        }
        i = close + 1;
    }
    return true;
}

std::optional<CPlist> FromNode(plist_t node, int depth, std::string& error)
{
    if (depth > kMaxPlistDepth) {
        error = "nested deeper than " + std::to_string(kMaxPlistDepth) + " levels";
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return CPlist(v != 0);
    }
    case PLIST_UINT: {
        // Negative integers are kept as their two's complement.
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return CPlist(static_cast<int64_t>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return CPlist(v);
    }
    case PLIST_STRING: {
        char* s = nullptr;
        plist_get_string_val(node, &s);
        CPlist v(std::string(s ? s : ""));
        std::free(s);
        return v;
    }
    case PLIST_DATA: {
        char* p = nullptr;
        uint64_t n = 0;
        plist_get_data_val(node, &p, &n);
        CPlist v(CPlist::Bytes(reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + (p ? n : 0)));
        std::free(p);
        return v;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return CPlist(CPlist::Date{sec + usec / 1e6});
    }
    case PLIST_UID: {
        // Only archives carry references; keep the XML spelling of one.
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        CPlist d;
        d.Set("CF$UID", CPlist(static_cast<int64_t>(v)));
        return d;
    }
    case PLIST_ARRAY: {
        CPlist::Array a;
        const uint32_t n = plist_array_get_size(node);
        a.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            auto item = FromNode(plist_array_get_item(node, i), depth + 1, error);
            if (!item)
                return std::nullopt;
            a.push_back(std::move(*item));
        }
        return CPlist(std::move(a));
    }
    case PLIST_DICT: {
        CPlist d;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            auto v = FromNode(item, depth + 1, error);
            const std::string k = key ? key : "";
            std::free(key);
            if (!v) {
                std::free(it);
                return std::nullopt;
            }
            d.Set(k, std::move(*v));
        }
        std::free(it);
        return d;
    }
    default:
        error = "holds a value of an unknown type";
        return std::nullopt;
    }
}

} // namespace

std::optional<CPlist> PlistFromXml(std::string_view xml, std::string& error)
{
    // A C string's terminator may come along; any other NUL is no XML (and
    // the parser would stop the process on it).
    while (!xml.empty() && xml.back() == '\0')
        xml.remove_suffix(1);
    if (xml.find('\0') != std::string_view::npos) {
        error = "holds a NUL character, which no XML text may";
        return std::nullopt;
    }
    if (xml.size() > std::numeric_limits<uint32_t>::max()) {
        error = "too large for a property list";
        return std::nullopt;
    }
    if (!NestingWithin(xml, kMaxPlistDepth)) {
        error = "nested deeper than " + std::to_string(kMaxPlistDepth) + " levels";
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    if (!root) {
        error = "not a well-formed XML property list";
        return std::nullopt;
    }
    PlistPtr owner(root);
    return FromNode(root, 0, error);
}

bool PlistToXml(const CPlist& value, std::string& xml, std::string& error)
{
    PlistPtr root(PlistNodeFrom(value, {.cleanText = false, .finiteNumbersOnly = true}, error));
    if (!root)
        return false;
    char* text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &text, &length);
    if (!text) {
        error = "the property list could not be written";
        return false;
    }
    xml.assign(text, length);
    plist_to_xml_free(text);
    return true;
}

std::optional<CPlist> ReadPlistXmlFile(const std::string& path, std::string& error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "'" + path + "' is a folder";
        return std::nullopt;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open '" + path + "'";
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    if (f.bad()) {
        error = "cannot read '" + path + "'";
        return std::nullopt;
    }
    std::string reason;
    auto tree = PlistFromXml(ss.str(), reason);
    if (!tree)
        error = "'" + path + "' is " + (reason.rfind("not ", 0) == 0 ? reason : "refused: " + reason);
    return tree;
}

bool WritePlistXmlFile(const std::string& path, const CPlist& value, std::string& error)
{
    std::string xml;
    if (!PlistToXml(value, xml, error))
        return false;
    return WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(xml.data()), xml.size()}, error);
}

} // namespace lw
