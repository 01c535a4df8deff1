#include "sys/archive/KeyedArchive.h"

#include "sys/archive/CBinaryPlistReader.h"
#include "sys/archive/PlistXml.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace lw {

namespace {

using Raw = CBinaryPlistReader::Object;
using Type = CBinaryPlistReader::Type;

enum class Shape : uint8_t { Dictionary, Array, String, Data, Date, Image };

struct KnownClass {
    std::string_view name;
    std::string_view base; // the immutable class it belongs to
    Shape shape;
};

constexpr KnownClass kKnownClasses[] = {
    {"NSDictionary", "NSDictionary", Shape::Dictionary}, {"NSMutableDictionary", "NSDictionary", Shape::Dictionary},
    {"NSArray", "NSArray", Shape::Array},                {"NSMutableArray", "NSArray", Shape::Array},
    {"NSString", "NSString", Shape::String},             {"NSMutableString", "NSString", Shape::String},
    {"NSData", "NSData", Shape::Data},                   {"NSMutableData", "NSData", Shape::Data},
    {"NSDate", "NSDate", Shape::Date},                   {"UIImage", "UIImage", Shape::Image},
    {"NSImage", "NSImage", Shape::Image},
};

// A class name from the file, fit for a one-line message.
std::string Printable(std::string_view name)
{
    std::string out(name.substr(0, 60));
    for (char& c : out)
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

bool IsImageBytes(std::span<const uint8_t> b)
{
    static constexpr uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr uint8_t jpeg[] = {0xFF, 0xD8, 0xFF};
    return (b.size() >= sizeof png && std::equal(png, png + sizeof png, b.begin()))
        || (b.size() >= sizeof jpeg && std::equal(jpeg, jpeg + sizeof jpeg, b.begin()));
}

class Decoder {
public:
    Decoder(const CBinaryPlistReader& plist, std::span<const std::string_view> classes, size_t size, std::string& error)
        : m_plist(plist), m_classes(classes), m_error(error)
        // A value costs about what it occupies in memory, a byte of text or
        // data one unit. An archive without shared objects stays well inside
        // twice kValueCost per byte of file; one whose objects are shared
        // over and over (each array holding the next one twice) would
        // expand exponentially and is stopped here.
        , m_budget(2 * kValueCost * static_cast<uint64_t>(size) + (uint64_t{4} << 20))
    {
    }

    // The root object's index, after checking the archive's frame.
    std::optional<uint64_t> Begin()
    {
        Raw top;
        if (!Read(m_plist.Top(), top))
            return std::nullopt;
        if (top.type != Type::Dictionary)
            return Fail("not a keyed archive (the property list is no dictionary)");
        std::optional<uint64_t> archiver, version, objects, topLevel;
        for (uint64_t i = 0; i < top.count; ++i) {
            Raw key;
            if (!Spend(1) || !Read(m_plist.Reference(top, i), key))
                return std::nullopt;
            const uint64_t value = m_plist.Reference(top, top.count + i);
            if (m_plist.Is(key, "$archiver"))
                archiver = value;
            else if (m_plist.Is(key, "$version"))
                version = value;
            else if (m_plist.Is(key, "$objects"))
                objects = value;
            else if (m_plist.Is(key, "$top"))
                topLevel = value;
        }
        Raw raw;
        if (!archiver || !Read(*archiver, raw) || !m_plist.Is(raw, kKeyedArchiver))
            return Fail("not a keyed archive ($archiver is not NSKeyedArchiver)");
        if (!version || !Read(*version, raw) || raw.type != Type::Int || raw.bits != kKeyedArchiveVersion)
            return Fail("not a keyed archive of version 100000");
        if (!objects || !Read(*objects, m_objects) || m_objects.type != Type::Array || m_objects.count == 0)
            return Fail("the archive has no $objects array");
        if (!Read(m_plist.Reference(m_objects, 0), raw) || !m_plist.Is(raw, "$null"))
            return Fail("$objects does not begin with $null");
        if (!topLevel || !Read(*topLevel, raw) || raw.type != Type::Dictionary)
            return Fail("the archive has no $top dictionary");
        for (uint64_t i = 0; i < raw.count; ++i) {
            Raw key, root;
            if (!Spend(1) || !Read(m_plist.Reference(raw, i), key))
                return std::nullopt;
            if (m_plist.Is(key, "root")) {
                if (!Read(m_plist.Reference(raw, raw.count + i), root) || root.type != Type::Uid)
                    return Fail("$top's root is not a reference");
                m_open.assign(m_objects.count, 0);
                return root.bits;
            }
        }
        return Fail("$top has no root object");
    }

    std::optional<CPlist> Decode(uint64_t uid, int depth)
    {
        if (depth > kMaxPlistDepth)
            return Fail("nested deeper than " + std::to_string(kMaxPlistDepth) + " levels");
        Raw o;
        if (!Object(uid, o) || !Spend(kValueCost))
            return std::nullopt;
        if (m_open[uid])
            return Fail("an object contains itself");
        switch (o.type) {
        case Type::Ascii:
        case Type::Utf16:
            if (!Allowed("NSString", "NSString") || !Spend(o.count * (o.type == Type::Utf16 ? 3 : 1)))
                return std::nullopt;
            return CPlist(m_plist.Text(o));
        case Type::Int:
            if (!Allowed("NSNumber", "NSNumber"))
                return std::nullopt;
            return CPlist(static_cast<int64_t>(o.bits));
        case Type::Real:
            if (!Allowed("NSNumber", "NSNumber"))
                return std::nullopt;
            return CPlist(o.real);
        case Type::Bool:
            if (!Allowed("NSNumber", "NSNumber"))
                return std::nullopt;
            return CPlist(o.boolean);
        case Type::Data: {
            if (!Allowed("NSData", "NSData") || !Spend(o.count))
                return std::nullopt;
            const auto b = m_plist.Bytes(o);
            return CPlist(CPlist::Bytes(b.begin(), b.end()));
        }
        case Type::Date:
            if (!Allowed("NSDate", "NSDate"))
                return std::nullopt;
            return CPlist(CPlist::Date{o.real});
        case Type::Dictionary: {
            m_open[uid] = 1;
            auto v = DecodeObject(o, depth);
            m_open[uid] = 0;
            return v;
        }
        default: return Fail("$objects holds a value no keyed archiver writes");
        }
    }

private:
    static constexpr uint64_t kValueCost = 32;

    std::nullopt_t Fail(std::string why)
    {
        m_error = std::move(why);
        return std::nullopt;
    }

    bool Spend(uint64_t units)
    {
        if (units > m_budget) {
            m_error = "the archive's shared objects expand beyond any preset's size";
            return false;
        }
        m_budget -= units;
        return true;
    }

    bool Read(uint64_t index, Raw& raw) { return m_plist.Read(index, raw, m_error); }

    // The raw entry of $objects a reference leads to; $null is no value.
    bool Object(uint64_t uid, Raw& raw)
    {
        if (uid == 0) {
            m_error = "a reference leads to $null where a value belongs";
            return false;
        }
        if (uid >= m_objects.count) {
            m_error = "a reference points outside $objects";
            return false;
        }
        return Read(m_plist.Reference(m_objects, uid), raw);
    }

    // A field that the archiver writes either in place or as a reference.
    bool Field(uint64_t index, Raw& raw)
    {
        if (!Read(index, raw))
            return false;
        return raw.type != Type::Uid || Object(raw.bits, raw);
    }

    bool Allowed(std::string_view name, std::string_view base)
    {
        for (std::string_view c : m_classes)
            if (c == name || c == base || c == "NSObject")
                return true;
        m_error = "objects of class " + Printable(name) + " are not allowed here";
        return false;
    }

    // The class a $class reference names: an entry with a string
    // "$classname" and, if present, an array of strings "$classes".
    std::optional<std::string> ClassName(uint64_t index)
    {
        Raw ref, entry;
        static const std::string notEntry = "$class does not refer to a class entry";
        if (!Read(index, ref))
            return std::nullopt;
        if (ref.type != Type::Uid || ref.bits == 0 || ref.bits >= m_objects.count)
            return Fail(notEntry);
        if (!Object(ref.bits, entry))
            return std::nullopt;
        if (entry.type != Type::Dictionary)
            return Fail(notEntry);
        std::optional<std::string> name;
        for (uint64_t i = 0; i < entry.count; ++i) {
            Raw key, value;
            if (!Spend(1) || !Read(m_plist.Reference(entry, i), key) || !Read(m_plist.Reference(entry, entry.count + i), value))
                return std::nullopt;
            if (m_plist.Is(key, "$classname")) {
                if (value.type != Type::Ascii && value.type != Type::Utf16)
                    return Fail(notEntry);
                name = m_plist.Text(value);
            } else if (m_plist.Is(key, "$classes")) {
                if (value.type != Type::Array)
                    return Fail(notEntry);
                for (uint64_t k = 0; k < value.count; ++k) {
                    Raw item;
                    if (!Spend(1) || !Read(m_plist.Reference(value, k), item))
                        return std::nullopt;
                    if (item.type != Type::Ascii && item.type != Type::Utf16)
                        return Fail(notEntry);
                }
            }
        }
        if (!name)
            return Fail(notEntry);
        return name;
    }

    // The references of an NS.keys or NS.objects array.
    bool References(std::optional<uint64_t> index, std::string_view what, Raw& array)
    {
        if (!index) {
            m_error = "an archived container has no " + std::string(what);
            return false;
        }
        if (!Read(*index, array))
            return false;
        if (array.type != Type::Array) {
            m_error = std::string(what) + " is not an array";
            return false;
        }
        return true;
    }

    std::optional<uint64_t> Element(const Raw& array, uint64_t i)
    {
        Raw ref;
        if (!Read(m_plist.Reference(array, i), ref))
            return std::nullopt;
        if (ref.type != Type::Uid)
            return Fail("an archived container holds something other than references");
        return ref.bits;
    }

    std::optional<CPlist> DecodeObject(const Raw& o, int depth)
    {
        std::optional<uint64_t> cls, keys, objects, time, string, data;
        for (uint64_t i = 0; i < o.count; ++i) {
            Raw key;
            if (!Spend(1) || !Read(m_plist.Reference(o, i), key))
                return std::nullopt;
            if (key.type != Type::Ascii && key.type != Type::Utf16)
                return Fail("an archived object has a key that is not a string");
            const uint64_t value = m_plist.Reference(o, o.count + i);
            if (m_plist.Is(key, "$class"))
                cls = value;
            else if (m_plist.Is(key, "NS.keys"))
                keys = value;
            else if (m_plist.Is(key, "NS.objects"))
                objects = value;
            else if (m_plist.Is(key, "NS.time"))
                time = value;
            else if (m_plist.Is(key, "NS.string"))
                string = value;
            else if (m_plist.Is(key, "NS.data"))
                data = value;
        }
        if (!cls)
            return Fail("an archived object has no $class");
        const auto name = ClassName(*cls);
        if (!name)
            return std::nullopt;
        const auto known = std::find_if(std::begin(kKnownClasses), std::end(kKnownClasses), [&](const KnownClass& k) { return k.name == *name; });
        if (known == std::end(kKnownClasses))
            return Fail("objects of class " + Printable(*name) + " cannot be read");
        if (!Allowed(known->name, known->base))
            return std::nullopt;

        Raw raw;
        switch (known->shape) {
        case Shape::Dictionary: {
            Raw k, v;
            if (!References(keys, "NS.keys", k) || !References(objects, "NS.objects", v))
                return std::nullopt;
            if (k.count != v.count)
                return Fail("NS.keys and NS.objects differ in length");
            CPlist d;
            for (uint64_t i = 0; i < k.count; ++i) {
                const auto keyUid = Element(k, i);
                const auto valueUid = keyUid ? Element(v, i) : std::nullopt;
                if (!valueUid)
                    return std::nullopt;
                auto key = Decode(*keyUid, depth + 1);
                if (!key)
                    return std::nullopt;
                if (!key->IsString())
                    return Fail("a dictionary key is not a string");
                auto value = Decode(*valueUid, depth + 1);
                if (!value)
                    return std::nullopt;
                d.Set(*key->AsString(), std::move(*value));
            }
            return d;
        }
        case Shape::Array: {
            Raw v;
            if (!References(objects, "NS.objects", v))
                return std::nullopt;
            CPlist::Array a;
            for (uint64_t i = 0; i < v.count; ++i) {
                const auto uid = Element(v, i);
                if (!uid)
                    return std::nullopt;
                auto item = Decode(*uid, depth + 1);
                if (!item)
                    return std::nullopt;
                a.push_back(std::move(*item));
            }
            return CPlist(std::move(a));
        }
        case Shape::String:
            if (!string || !Field(*string, raw) || (raw.type != Type::Ascii && raw.type != Type::Utf16))
                return m_error.empty() ? Fail("an archived string has no NS.string") : std::nullopt;
            if (!Spend(raw.count * 3))
                return std::nullopt;
            return CPlist(m_plist.Text(raw));
        case Shape::Data: {
            if (!data || !Field(*data, raw) || raw.type != Type::Data)
                return m_error.empty() ? Fail("archived data has no NS.data") : std::nullopt;
            if (!Spend(raw.count))
                return std::nullopt;
            const auto b = m_plist.Bytes(raw);
            return CPlist(CPlist::Bytes(b.begin(), b.end()));
        }
        case Shape::Date:
            if (!time || !Read(*time, raw) || (raw.type != Type::Real && raw.type != Type::Int))
                return m_error.empty() ? Fail("an archived date has no NS.time") : std::nullopt;
            return CPlist(CPlist::Date{raw.type == Type::Real ? raw.real : static_cast<double>(static_cast<int64_t>(raw.bits))});
        case Shape::Image:
            // The encoded picture, under whatever key the image keeps it.
            for (uint64_t i = 0; i < o.count; ++i) {
                if (!Spend(1) || !Read(m_plist.Reference(o, o.count + i), raw))
                    return std::nullopt;
                if (raw.type == Type::Uid && raw.bits > 0 && raw.bits < m_objects.count && !Object(raw.bits, raw))
                    return std::nullopt;
                if (raw.type == Type::Data && IsImageBytes(m_plist.Bytes(raw))) {
                    if (!Spend(raw.count))
                        return std::nullopt;
                    const auto b = m_plist.Bytes(raw);
                    return CPlist(CPlist::Bytes(b.begin(), b.end()));
                }
            }
            return Fail("an image carries no PNG or JPEG bytes");
        }
        return std::nullopt;
    }

    const CBinaryPlistReader& m_plist;
    std::span<const std::string_view> m_classes;
    std::string& m_error;
    uint64_t m_budget;
    Raw m_objects;
    std::vector<uint8_t> m_open; // per object of $objects: being read now
};

} // namespace

std::optional<CPlist> DictionaryFromData(std::span<const uint8_t> data, std::string& error, std::span<const std::string_view> classes)
{
    error.clear();
    if (data.size() > kMaxArchiveBytes) {
        error = "larger than any archive of ours (" + std::to_string(kMaxArchiveBytes >> 20) + " MiB)";
        return std::nullopt;
    }
    CBinaryPlistReader plist;
    if (!plist.Open(data, error))
        return std::nullopt;
    Decoder decoder(plist, classes, data.size(), error);
    const auto root = decoder.Begin();
    if (!root)
        return std::nullopt;
    auto tree = decoder.Decode(*root, 0);
    if (tree && !tree->IsDictionary()) {
        error = "the archive holds no dictionary at its root";
        return std::nullopt;
    }
    return tree;
}

std::optional<CPlist> ReadDictionaryArchiveFile(const std::string& path, std::string& error, std::span<const std::string_view> classes)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "'" + path + "' is a folder";
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot open '" + path + "'";
        return std::nullopt;
    }
    if (size > kMaxArchiveBytes) {
        error = "'" + path + "' is larger than any archive of ours";
        return std::nullopt;
    }
    std::ifstream f(path, std::ios::binary);
    CPlist::Bytes bytes(static_cast<size_t>(size));
    if (!f || !f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot read '" + path + "'";
        return std::nullopt;
    }
    std::string reason;
    auto tree = DictionaryFromData(bytes, reason, classes);
    if (!tree)
        error = "'" + path + "' is refused: " + reason;
    return tree;
}

} // namespace lw
