#include "sys/defaults/PlistBinary.h"

#include "sys/defaults/BinaryPlistShape.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>

namespace lw {

namespace {

struct NodeFree {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using NodePtr = std::unique_ptr<void, NodeFree>;

// The text with every byte that does not belong to a well-formed UTF-8
// sequence replaced by U+FFFD. libplist writes any text that is not plain
// ASCII as UTF-16 and, given malformed UTF-8, writes a string its own reader
// refuses, which would make the whole suite unreadable after one write.
std::string ValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        size_t length = 0;
        uint8_t low = 0x80, high = 0xBF; // the range of the second byte
        if (c < 0x80)
            length = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // no overlong forms
            if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            if (c == 0xF4)
                high = 0x8F; // nothing beyond U+10FFFF
        }
        bool ok = length > 0 && i + length <= text.size();
        for (size_t k = 1; ok && k < length; ++k) {
            const auto b = static_cast<uint8_t>(text[i + k]);
            ok = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        }
        if (ok) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

std::optional<CPlist> FromNode(plist_t node, int depth, std::string& error)
{
    // The outline check already bounds the depth; this guards the walk
    // should the parser ever build more than the outline promised.
    if (depth > kMaxBinaryPlistDepth) {
        error = "nested deeper than " + std::to_string(kMaxBinaryPlistDepth) + " levels";
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return CPlist(v != 0);
    }
    case PLIST_UINT: {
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
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        return CPlist(ValidUtf8(s ? s : ""));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const auto* p = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(node, &length));
        return CPlist(p ? CPlist::Bytes(p, p + length) : CPlist::Bytes());
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return CPlist(CPlist::Date{sec + usec / 1e6});
    }
    case PLIST_UID: {
        // Only keyed archives carry references; keep the spelling the
        // archive reader uses for one.
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        CPlist d;
        d.Set("CF$UID", CPlist(static_cast<int64_t>(v)));
        return d;
    }
    case PLIST_ARRAY: {
        // The iterator, not indexing: libplist finds the n-th item by
        // walking the list, which makes a long array take minutes.
        CPlist::Array a;
        a.reserve(plist_array_get_size(node));
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (!item)
                break;
            auto v = FromNode(item, depth + 1, error);
            if (!v) {
                std::free(it);
                return std::nullopt;
            }
            a.push_back(std::move(*v));
        }
        std::free(it);
        return CPlist(std::move(a));
    }
    case PLIST_DICT: {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        std::optional<CPlist> result = CPlist();
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                std::free(key);
                break;
            }
            const std::string k = ValidUtf8(key ? key : "");
            std::free(key);
            auto v = FromNode(item, depth + 1, error);
            if (!v) {
                result.reset();
                break;
            }
            // A key written twice keeps its last value.
            result->Set(k, std::move(*v));
        }
        std::free(it);
        return result;
    }
    default:
        error = "holds a value of an unknown type";
        return std::nullopt;
    }
}

plist_t ToNode(const CPlist& v, int depth, std::string& error)
{
    if (depth > kMaxBinaryPlistDepth) {
        error = "the value is nested deeper than " + std::to_string(kMaxBinaryPlistDepth) + " levels";
        return nullptr;
    }
    switch (v.GetKind()) {
    case CPlist::Kind::Dictionary: {
        NodePtr d(plist_new_dict());
        for (const auto& [key, item] : *v.AsDictionary()) {
            plist_t n = ToNode(item, depth + 1, error);
            if (!n)
                return nullptr;
            plist_dict_set_item(d.get(), ValidUtf8(key).c_str(), n);
        }
        return d.release();
    }
    case CPlist::Kind::Array: {
        NodePtr a(plist_new_array());
        for (const CPlist& item : *v.AsArray()) {
            plist_t n = ToNode(item, depth + 1, error);
            if (!n)
                return nullptr;
            plist_array_append_item(a.get(), n);
        }
        return a.release();
    }
    case CPlist::Kind::String: return plist_new_string(ValidUtf8(*v.AsString()).c_str());
    case CPlist::Kind::Data: {
        const CPlist::Bytes& b = *v.AsData();
        return plist_new_data(reinterpret_cast<const char*>(b.data()), b.size());
    }
    case CPlist::Kind::Date: {
        // libplist takes whole seconds as a 32-bit number.
        const double s = v.AsDate()->seconds;
        const double whole = std::floor(s);
        if (!std::isfinite(s) || whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
            error = "a date lies outside the years 1933 to 2069";
            return nullptr;
        }
        int32_t usec = static_cast<int32_t>(std::lround((s - whole) * 1e6));
        int32_t sec = static_cast<int32_t>(whole);
        if (usec == 1000000 && sec < std::numeric_limits<int32_t>::max()) {
            ++sec;
            usec = 0;
        }
        return plist_new_date(sec, std::min(usec, 999999));
    }
    case CPlist::Kind::Bool: return plist_new_bool(v.BoolValue() ? 1 : 0);
    case CPlist::Kind::Int32:
    case CPlist::Kind::UInt32:
    case CPlist::Kind::Int64: return plist_new_uint(static_cast<uint64_t>(v.IntegerValue()));
    case CPlist::Kind::Float:
    case CPlist::Kind::Double: return plist_new_real(v.DoubleValue());
    }
    error = "holds a value of an unknown type";
    return nullptr;
}

} // namespace

std::optional<CPlist> PlistFromBinary(std::span<const uint8_t> bytes, std::string& error)
{
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        error = "too large for a property list";
        return std::nullopt;
    }
    if (!BinaryPlistWithin(bytes, kMaxBinaryPlistDepth, kMaxBinaryPlistValues, error))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) {
        error = "damaged (libplist cannot read it)";
        return std::nullopt;
    }
    NodePtr owner(root);
    return FromNode(root, 0, error);
}

bool PlistToBinary(const CPlist& value, std::vector<uint8_t>& bytes, std::string& error)
{
    NodePtr root(ToNode(value, 0, error));
    if (!root)
        return false;
    char* out = nullptr; // must start null: libplist leaves a set pointer alone
    uint32_t length = 0;
    plist_to_bin(root.get(), &out, &length);
    if (!out) {
        error = "libplist could not write the property list";
        return false;
    }
    bytes.assign(reinterpret_cast<const uint8_t*>(out), reinterpret_cast<const uint8_t*>(out) + length);
    plist_to_bin_free(out);
    return true;
}

} // namespace lw
