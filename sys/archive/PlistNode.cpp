#include "sys/archive/PlistNode.h"

#include "sys/archive/PlistText.h"
#include "sys/archive/PlistXml.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lw {

namespace {

plist_t NodeFrom(const CPlist& v, const PlistNodeRules& rules, int depth, std::string& error)
{
    if (depth > kMaxPlistDepth) {
        error = "the tree is nested deeper than " + std::to_string(kMaxPlistDepth) + " levels";
        return nullptr;
    }
    auto text = [&rules](const std::string& s) { return rules.cleanText ? PlistText(s) : s; };
    switch (v.GetKind()) {
    case CPlist::Kind::Dictionary: {
        PlistPtr d(plist_new_dict());
        for (const auto& [key, item] : *v.AsDictionary()) {
            plist_t n = NodeFrom(item, rules, depth + 1, error);
            if (!n)
                return nullptr;
            plist_dict_set_item(d.get(), text(key).c_str(), n);
        }
        return d.release();
    }
    case CPlist::Kind::Array: {
        PlistPtr a(plist_new_array());
        for (const CPlist& item : *v.AsArray()) {
            plist_t n = NodeFrom(item, rules, depth + 1, error);
            if (!n)
                return nullptr;
            plist_array_append_item(a.get(), n);
        }
        return a.release();
    }
    case CPlist::Kind::String: return plist_new_string(text(*v.AsString()).c_str());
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
    case CPlist::Kind::Double: {
        const double d = v.DoubleValue();
        if (rules.finiteNumbersOnly && !std::isfinite(d)) {
            error = "a number is not finite";
            return nullptr;
        }
        return plist_new_real(d);
    }
    }
    error = "holds a value of an unknown type";
    return nullptr;
}

} // namespace

plist_t PlistNodeFrom(const CPlist& value, const PlistNodeRules& rules, std::string& error)
{
    return NodeFrom(value, rules, 0, error);
}

} // namespace lw
