#pragma once
// One property-list value: a dictionary with string keys, an array, a
// string, raw data, a date or a number (booleans are numbers, as on the
// platform the preset format comes from). Presets, the host's saved state and
// the shared defaults are trees of these.
//
// A plain value type: copying copies the whole tree, so no two owners ever see
// each other's changes. Numbers keep the width they were made with (a
// setting's int32 stays an int32 when written); numbers read from a file come
// back as 64-bit integers and doubles.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lw {

class CPlist {
public:
    enum class Kind : uint8_t { Dictionary, Array, String, Data, Date, Bool, Int32, UInt32, Int64, Float, Double };

    using Dictionary = std::map<std::string, CPlist, std::less<>>;
    using Array = std::vector<CPlist>;
    using Bytes = std::vector<uint8_t>;
    // Seconds since 2001-01-01 00:00:00 UTC, the property-list epoch.
    struct Date {
        double seconds = 0.0;
        bool operator==(const Date&) const = default;
    };

    // An empty dictionary, the usual root.
    CPlist() = default;
    explicit CPlist(Dictionary d) : m_value(std::move(d)) {}
    explicit CPlist(Array a) : m_value(std::move(a)) {}
    explicit CPlist(std::string s) : m_value(std::move(s)) {}
    explicit CPlist(const char* s) : m_value(std::string(s)) {}
    explicit CPlist(Bytes b) : m_value(std::move(b)) {}
    explicit CPlist(Date d) : m_value(d) {}
    explicit CPlist(bool v) : m_value(v) {}
    explicit CPlist(int32_t v) : m_value(v) {}
    explicit CPlist(uint32_t v) : m_value(v) {}
    explicit CPlist(int64_t v) : m_value(v) {}
    explicit CPlist(float v) : m_value(v) {}
    explicit CPlist(double v) : m_value(v) {}

    static CPlist MakeArray() { return CPlist(Array{}); }

    Kind GetKind() const { return static_cast<Kind>(m_value.index()); }
    bool IsDictionary() const { return GetKind() == Kind::Dictionary; }
    bool IsArray() const { return GetKind() == Kind::Array; }
    bool IsString() const { return GetKind() == Kind::String; }
    // Booleans count as numbers.
    bool IsNumber() const { return GetKind() >= Kind::Bool; }

    // The contents when the value is of that kind, else null.
    const Dictionary* AsDictionary() const { return std::get_if<Dictionary>(&m_value); }
    Dictionary* AsDictionary() { return std::get_if<Dictionary>(&m_value); }
    const Array* AsArray() const { return std::get_if<Array>(&m_value); }
    Array* AsArray() { return std::get_if<Array>(&m_value); }
    const std::string* AsString() const { return std::get_if<std::string>(&m_value); }
    const Bytes* AsData() const { return std::get_if<Bytes>(&m_value); }
    const Date* AsDate() const { return std::get_if<Date>(&m_value); }

    // The usual number conversions: numbers convert (integers truncate
    // towards zero, saturating); a string reads as the number it begins with
    // after blanks, or 0 when it begins with none ("12 dB" is 12, "x" is 0);
    // any other kind is 0. BoolValue: a number is true when not 0; a string
    // is true when, after blanks, signs and zeros, it begins with Y, y, T, t
    // or a digit 1 to 9.
    double DoubleValue() const;
    int64_t IntegerValue() const;
    int32_t Int32Value() const;
    uint32_t UInt32Value() const;
    bool BoolValue() const;

    // Dictionary access; Find gives the value under key (of any kind), or
    // null for a missing key or when this value is not a dictionary. Set
    // turns a non-dictionary into an empty dictionary first.
    const CPlist* Find(std::string_view key) const;
    CPlist& Set(std::string_view key, CPlist value);
    size_t Count() const; // entries of a dictionary or array, else 0

    bool operator==(const CPlist&) const = default;

private:
    std::variant<Dictionary, Array, std::string, Bytes, Date, bool, int32_t, uint32_t, int64_t, float, double> m_value;
};

// A copy in which every nested dictionary and array can be changed without
// touching the original; nothing for nothing.
std::optional<CPlist> DeepMutableCopy(const CPlist* dictionary);

} // namespace lw
