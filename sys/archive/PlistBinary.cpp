#include "sys/archive/PlistBinary.h"

#include "sys/archive/CBinaryPlistReader.h"
#include "sys/archive/PlistNode.h"
#include "sys/archive/PlistText.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace lw {

namespace {

using Raw = CBinaryPlistReader::Object;
using Type = CBinaryPlistReader::Type;


// Shared strings and data are spelled out as often as they are referenced,
// so a small file could ask for gigabytes of text. A file of ours holds each
// equal value once (libplist shares them when writing), and no suite shares
// one value more than a few times; this bound is far above that and far
// below what would exhaust memory.
uint64_t TextBudget(size_t fileBytes)
{
    return 16 * static_cast<uint64_t>(fileBytes) + (uint64_t{256} << 20);
}

// The seconds of a date to whole microseconds, the same way PlistToBinary
// splits them, so that a date read and written again stays the same.
double Microseconds(double seconds)
{
    if (!std::isfinite(seconds))
        return seconds;
    const double whole = std::floor(seconds);
    return whole + std::round((seconds - whole) * 1e6) / 1e6;
}

bool IsContainer(Type type)
{
    return type == Type::Array || type == Type::Set || type == Type::Dictionary;
}

// Builds the tree with an explicit stack: a file can nest hundreds of
// thousands of levels, and the stack of a thread cannot.
class TreeReader {
public:
    TreeReader(const CBinaryPlistReader& plist, size_t fileBytes, std::string& error)
        : m_plist(plist), m_error(error), m_open(plist.Count(), 0), m_textBudget(TextBudget(fileBytes))
    {
    }

    std::optional<CPlist> Read()
    {
        Raw top;
        if (!ReadObject(m_plist.Top(), top) || !Count(top))
            return std::nullopt;
        if (!IsContainer(top.type))
            return Leaf(top);
        if (!Open(m_plist.Top(), top))
            return std::nullopt;
        while (!m_stack.empty()) {
            Frame& f = m_stack.back();
            if (f.next == f.object.count) {
                CPlist done = std::move(f.value);
                m_open[f.index] = 0;
                m_stack.pop_back();
                if (m_stack.empty())
                    return done;
                Add(m_stack.back(), std::move(done));
                continue;
            }
            const uint64_t i = f.next++;
            const bool dictionary = f.object.type == Type::Dictionary;
            if (dictionary && !Key(m_plist.Reference(f.object, i), f.key))
                return std::nullopt;
            const uint64_t child = m_plist.Reference(f.object, dictionary ? f.object.count + i : i);
            Raw o;
            if (!ReadObject(child, o) || !Count(o))
                return std::nullopt;
            if (IsContainer(o.type)) {
                if (!Open(child, o)) // pushes, so f is not used after this
                    return std::nullopt;
                continue;
            }
            auto leaf = Leaf(o);
            if (!leaf)
                return std::nullopt;
            Add(f, std::move(*leaf));
        }
        return std::nullopt; // not reached: the root's frame returns
    }

private:
    struct Frame {
        uint64_t index = 0;
        Raw object;
        uint64_t next = 0; // the entry to read next
        CPlist value;      // an Array, or the Dictionary built so far
        std::string key;   // of the entry being read, for a dictionary
    };

    bool Fail(std::string why)
    {
        m_error = std::move(why);
        return false;
    }

    bool ReadObject(uint64_t index, Raw& o)
    {
        std::string reason;
        if (!m_plist.Read(index, o, reason))
            return Fail("damaged (" + reason + ")");
        return true;
    }

    // Every value spelled out counts, dictionary keys included, so that
    // sharing cannot multiply the tree past the limit.
    bool Count(const Raw& o)
    {
        if (++m_values > kMaxBinaryPlistValues)
            return Fail("holds more than " + std::to_string(kMaxBinaryPlistValues) + " values");
        const uint64_t bytes = o.type == Type::Utf16 ? 3 * o.count
            : o.type == Type::Ascii || o.type == Type::Data ? o.count
                                                            : 0;
        if (bytes > m_textBudget)
            return Fail("its shared strings and data expand beyond any suite's size");
        m_textBudget -= bytes;
        return true;
    }

    bool Open(uint64_t index, const Raw& o)
    {
        if (m_open[index])
            return Fail("damaged (a container holds itself)");
        if (m_stack.size() >= static_cast<size_t>(kMaxBinaryPlistDepth))
            return Fail("nested deeper than " + std::to_string(kMaxBinaryPlistDepth) + " levels");
        m_open[index] = 1;
        Frame f;
        f.index = index;
        f.object = o;
        if (o.type == Type::Dictionary) {
            f.value = CPlist();
        } else {
            CPlist::Array a;
            // The count is checked against the file, not against sharing.
            a.reserve(std::min(o.count, kMaxBinaryPlistValues - m_values));
            f.value = CPlist(std::move(a));
        }
        m_stack.push_back(std::move(f));
        return true;
    }

    // libplist, which wrote and once read these files, cannot take a key
    // that is no string or holds a NUL character; such a file stays damaged.
    bool Key(uint64_t index, std::string& key)
    {
        Raw o;
        if (!ReadObject(index, o) || !Count(o))
            return false;
        if (o.type != Type::Ascii && o.type != Type::Utf16)
            return Fail("damaged (a dictionary key is no string or holds a NUL character)");
        const std::string text = m_plist.Text(o);
        if (std::memchr(text.data(), 0, text.size()) != nullptr)
            return Fail("damaged (a dictionary key is no string or holds a NUL character)");
        key = PlistText(text);
        return true;
    }

    static void Add(Frame& f, CPlist value)
    {
        if (CPlist::Array* a = f.value.AsArray())
            a->push_back(std::move(value));
        else
            f.value.Set(f.key, std::move(value)); // a key written twice keeps its last value
    }

    std::optional<CPlist> Leaf(const Raw& o)
    {
        switch (o.type) {
        case Type::Bool: return CPlist(o.boolean);
        case Type::Int: return CPlist(static_cast<int64_t>(o.bits));
        case Type::Real: return CPlist(o.real);
        case Type::Date: return CPlist(CPlist::Date{Microseconds(o.real)});
        case Type::Ascii:
        case Type::Utf16: return CPlist(PlistText(m_plist.Text(o)));
        case Type::Data: {
            const auto b = m_plist.Bytes(o);
            return CPlist(CPlist::Bytes(b.begin(), b.end()));
        }
        case Type::Uid: {
            // Only keyed archives carry references; keep the spelling the
            // archive reader uses for one.
            CPlist d;
            d.Set("CF$UID", CPlist(static_cast<int64_t>(o.bits)));
            return d;
        }
        default:
            Fail("holds a value of an unknown type");
            return std::nullopt;
        }
    }

    const CBinaryPlistReader& m_plist;
    std::string& m_error;
    std::vector<uint8_t> m_open; // per object: a container on the stack now
    std::vector<Frame> m_stack;
    uint64_t m_values = 0;
    uint64_t m_textBudget;
};

} // namespace

std::optional<CPlist> PlistFromBinary(std::span<const uint8_t> bytes, std::string& error)
{
    // PlistToBinary cannot write more (libplist counts bytes in 32 bits), so
    // no file of ours is larger.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        error = "too large for a property list";
        return std::nullopt;
    }
    if (bytes.empty()) {
        error = "the file is empty";
        return std::nullopt;
    }
    CBinaryPlistReader plist;
    if (!plist.Open(bytes, error))
        return std::nullopt;
    // Writers share equal objects but never leave one unreferenced, so a
    // sound file never holds more objects than its tree spelled out; this
    // also bounds what the cycle check allocates.
    if (plist.Count() > kMaxBinaryPlistValues) {
        error = "holds more than " + std::to_string(kMaxBinaryPlistValues) + " values";
        return std::nullopt;
    }
    return TreeReader(plist, bytes.size(), error).Read();
}

bool PlistToBinary(const CPlist& value, std::vector<uint8_t>& bytes, std::string& error)
{
    PlistPtr root(PlistNodeFrom(value, {.cleanText = true, .finiteNumbersOnly = false}, error));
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
