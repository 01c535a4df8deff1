#include "sys/foundation/CPlist.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace lw {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The decimal number a text begins with (after blanks): sign, digits,
// fraction, exponent. Hexadecimal, "inf" and "nan" are not numbers here, as
// they are not for the text conversions preset files were written with.
double LeadingNumber(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    const size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return 0.0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9')
                ++j;
            i = j;
        }
    }
    const std::string number(s.substr(start, i - start));
    return std::strtod(number.c_str(), nullptr);
}

int64_t SaturatingInteger(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

} // namespace

double CPlist::DoubleValue() const
{
    switch (GetKind()) {
    case Kind::Bool: return std::get<bool>(m_value) ? 1.0 : 0.0;
    case Kind::Int32: return std::get<int32_t>(m_value);
    case Kind::UInt32: return std::get<uint32_t>(m_value);
    case Kind::Int64: return static_cast<double>(std::get<int64_t>(m_value));
    case Kind::Float: return std::get<float>(m_value);
    case Kind::Double: return std::get<double>(m_value);
    case Kind::String: return LeadingNumber(std::get<std::string>(m_value));
    default: return 0.0;
    }
}

int64_t CPlist::IntegerValue() const
{
    switch (GetKind()) {
    case Kind::Bool: return std::get<bool>(m_value) ? 1 : 0;
    case Kind::Int32: return std::get<int32_t>(m_value);
    case Kind::UInt32: return std::get<uint32_t>(m_value);
    case Kind::Int64: return std::get<int64_t>(m_value);
    default: return SaturatingInteger(DoubleValue());
    }
}

int32_t CPlist::Int32Value() const
{
    // A 32-bit code written unsigned (above INT32_MAX) keeps its bits.
    const int64_t v = IntegerValue();
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<uint32_t>::max())
        return static_cast<int32_t>(static_cast<uint32_t>(v));
    return v < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
}

uint32_t CPlist::UInt32Value() const { return static_cast<uint32_t>(Int32Value()); }

bool CPlist::BoolValue() const
{
    if (const std::string* s = AsString()) {
        size_t i = 0;
        while (i < s->size() && IsBlank((*s)[i]))
            ++i;
        while (i < s->size() && ((*s)[i] == '+' || (*s)[i] == '-'))
            ++i;
        while (i < s->size() && (*s)[i] == '0')
            ++i;
        if (i == s->size())
            return false;
        const char c = (*s)[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return DoubleValue() != 0.0;
}

const CPlist* CPlist::Find(std::string_view key) const
{
    const Dictionary* d = AsDictionary();
    if (!d)
        return nullptr;
    const auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

CPlist& CPlist::Set(std::string_view key, CPlist value)
{
    if (!IsDictionary())
        m_value = Dictionary{};
    Dictionary& d = *AsDictionary();
    const auto it = d.find(key);
    if (it != d.end()) {
        it->second = std::move(value);
        return it->second;
    }
    return d.emplace(std::string(key), std::move(value)).first->second;
}

size_t CPlist::Count() const
{
    if (const Dictionary* d = AsDictionary())
        return d->size();
    if (const Array* a = AsArray())
        return a->size();
    return 0;
}

std::optional<CPlist> DeepMutableCopy(const CPlist* dictionary)
{
    // Values own their contents, so a copy is already independent at every
    // depth.
    if (!dictionary)
        return std::nullopt;
    return *dictionary;
}

} // namespace lw
