// Our own reader of XML property lists. Preset files and a host's saved
// state come from anywhere, so the text is read in one pass without
// recursion: nesting and values are counted as they open, so a tree beyond
// the shared limits is refused at the element that crosses the line, and no
// input can make the reader use more stack or time than its length allows. Declarations, processing instructions and
// comments are skipped wherever XML allows them; entities are the five of XML
// and character references, so a document type's own entities (and their
// expansion) are refused.

#include "sys/archive/PlistXml.h"

#include "sys/archive/PlistLimits.h"
#include "sys/archive/PlistText.h"
#include "sys/archive/PlistXmlValues.h"

#include <charconv>
#include <vector>

namespace lw {

namespace {

using namespace plistxml;

constexpr std::string_view kNotAPlist = "not a well-formed XML property list: ";

class CXmlPlistReader {
public:
    explicit CXmlPlistReader(std::string_view xml) : m_xml(xml) {}

    std::optional<CPlist> Read(std::string& error)
    {
        std::optional<CPlist> tree = ReadDocument();
        if (!tree)
            error = m_error;
        return tree;
    }

private:
    struct Tag {
        std::string_view name;
        bool closing = false;
        bool empty = false; // <name/>
    };
    struct Open {
        CPlist value;
        std::string key;
        bool isDictionary = false;
        bool hasKey = false;
    };

    bool Fail(std::string_view reason)
    {
        if (m_error.empty())
            m_error = std::string(kNotAPlist) + std::string(reason);
        return false;
    }
    bool Refuse(std::string reason)
    {
        if (m_error.empty())
            m_error = std::move(reason);
        return false;
    }
    bool At(std::string_view what) const { return m_xml.compare(m_at, what.size(), what) == 0; }
    bool SkipPast(std::string_view end, std::string_view what)
    {
        const size_t found = m_xml.find(end, m_at);
        if (found == std::string_view::npos)
            return Fail(std::string(what) + " is not closed");
        m_at = found + end.size();
        return true;
    }

    // Past the quoted text that starts at m_at; to the end of the text when
    // the quote is not closed, so the caller reports what is left open.
    void SkipQuoted()
    {
        const size_t end = m_xml.find(m_xml[m_at], m_at + 1);
        m_at = end == std::string_view::npos ? m_xml.size() : end + 1;
    }

    // A document type declaration; an internal subset in brackets may hold
    // quoted text, comments and declarations with '>' of their own.
    bool SkipDoctype()
    {
        m_at += 9; // "<!DOCTYPE"
        bool inSubset = false;
        while (m_at < m_xml.size()) {
            const char c = m_xml[m_at];
            if (c == '"' || c == '\'') {
                SkipQuoted();
            } else if (inSubset && At("<!--")) {
                if (!SkipPast("-->", "a comment"))
                    return false;
            } else if (inSubset && At("<?")) {
                if (!SkipPast("?>", "a processing instruction"))
                    return false;
            } else if (c == '[') {
                inSubset = true;
                ++m_at;
            } else if (c == ']' && inSubset) {
                inSubset = false;
                ++m_at;
            } else if (c == '>' && !inSubset) {
                ++m_at;
                return true;
            } else {
                ++m_at;
            }
        }
        return Fail("the document type is not closed");
    }

    // Whitespace, comments and processing instructions between elements;
    // false with a reason on any other text.
    bool SkipMisc(bool allowDoctype)
    {
        for (;;) {
            while (m_at < m_xml.size() && IsSpace(m_xml[m_at]))
                ++m_at;
            if (At("<!--")) {
                if (!SkipPast("-->", "a comment"))
                    return false;
            } else if (At("<?")) {
                if (!SkipPast("?>", "a processing instruction"))
                    return false;
            } else if (allowDoctype && At("<!DOCTYPE")) {
                if (!SkipDoctype())
                    return false;
            } else if (m_at < m_xml.size() && m_xml[m_at] != '<') {
                return Fail("text stands between elements");
            } else {
                return true;
            }
        }
    }

    bool ReadTag(Tag& tag)
    {
        if (!SkipMisc(false))
            return false;
        if (m_at >= m_xml.size())
            return Fail("it ends inside an element");
        ++m_at; // '<'
        tag.closing = m_at < m_xml.size() && m_xml[m_at] == '/';
        if (tag.closing)
            ++m_at;
        const size_t start = m_at;
        while (m_at < m_xml.size() && !IsSpace(m_xml[m_at]) && m_xml[m_at] != '>' && m_xml[m_at] != '/')
            ++m_at;
        tag.name = m_xml.substr(start, m_at - start);
        if (tag.name.empty())
            return Fail("an element has no name");
        // Attributes are not used; quoted values may hold '>' and '/'.
        while (m_at < m_xml.size() && m_xml[m_at] != '>') {
            const char c = m_xml[m_at];
            if (c == '"' || c == '\'') {
                SkipQuoted();
            } else {
                ++m_at;
            }
        }
        if (m_at >= m_xml.size())
            return Fail("the tag <" + std::string(tag.name) + "> is not closed");
        tag.empty = m_xml[m_at - 1] == '/' && !tag.closing;
        ++m_at;
        return true;
    }

    // The text of a leaf element up to </name>: entities and character
    // references replaced, CDATA kept as it stands, comments dropped.
    bool ReadText(std::string_view name, std::string& text)
    {
        for (;;) {
            const size_t stop = m_xml.find_first_of("<&", m_at);
            if (stop == std::string_view::npos)
                return Fail("<" + std::string(name) + "> is not closed");
            text.append(m_xml.substr(m_at, stop - m_at));
            m_at = stop;
            if (m_xml[m_at] == '&') {
                if (!ReadReference(text))
                    return false;
            } else if (At("<![CDATA[")) {
                const size_t end = m_xml.find("]]>", m_at + 9);
                if (end == std::string_view::npos)
                    return Fail("a CDATA section is not closed");
                text.append(m_xml.substr(m_at + 9, end - m_at - 9));
                m_at = end + 3;
            } else if (At("<!--")) {
                if (!SkipPast("-->", "a comment"))
                    return false;
            } else if (At("<?")) {
                if (!SkipPast("?>", "a processing instruction"))
                    return false;
            } else if (At("</") && m_xml.compare(m_at + 2, name.size(), name) == 0) {
                m_at += 2 + name.size();
                while (m_at < m_xml.size() && IsSpace(m_xml[m_at]))
                    ++m_at;
                if (m_at >= m_xml.size() || m_xml[m_at] != '>')
                    return Fail("<" + std::string(name) + "> is not closed");
                ++m_at;
                return true;
            } else {
                return Fail("<" + std::string(name) + "> holds an element");
            }
        }
    }

    bool ReadReference(std::string& text)
    {
        const size_t end = m_xml.find(';', m_at);
        if (end == std::string_view::npos || end - m_at > 12)
            return Fail("an '&' starts no reference");
        const std::string_view ref = m_xml.substr(m_at + 1, end - m_at - 1);
        m_at = end + 1;
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [entity, c] : kNamed)
            if (ref == entity) {
                text += c;
                return true;
            }
        if (ref.size() < 2 || ref[0] != '#')
            return Fail("the entity '&" + std::string(ref) + ";' is not one of XML's own");
        const bool hex = ref[1] == 'x';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        uint32_t c = 0;
        const auto [last, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), c, hex ? 16 : 10);
        // XML allows no NUL and no surrogate halves, even as references.
        if (digits.empty() || ec != std::errc() || last != digits.data() + digits.size() || c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return Fail("the character reference '&" + std::string(ref) + ";' names no character");
        AppendUtf8(text, c);
        return true;
    }

    bool ReadLeaf(const Tag& tag, CPlist& value)
    {
        std::string text;
        if (!tag.empty && !ReadText(tag.name, text))
            return false;
        const std::string_view name = tag.name;
        if (name == "string") {
            value = CPlist(PlistText(text));
        } else if (name == "integer") {
            const auto v = ParseInteger(text);
            if (!v)
                return Fail("'" + text.substr(0, 40) + "' is no integer");
            value = CPlist(*v);
        } else if (name == "real") {
            const auto v = ParseReal(text);
            if (!v)
                return Fail("'" + text.substr(0, 40) + "' is no real number");
            value = CPlist(*v);
        } else if (name == "true" || name == "false") {
            if (!Trimmed(text).empty())
                return Fail("<" + std::string(name) + "> holds text");
            value = CPlist(name == "true");
        } else if (name == "date") {
            const auto v = ParseDate(text);
            if (!v)
                return Fail("'" + text.substr(0, 40) + "' is no date");
            value = CPlist(CPlist::Date{*v});
        } else if (name == "data") {
            auto v = ParseBase64(text);
            if (!v)
                return Fail("<data> holds no base64 text");
            value = CPlist(std::move(*v));
        } else {
            return Fail("<" + std::string(name).substr(0, 40) + "> is no property-list element");
        }
        return true;
    }

    // Keys count as values, as in the binary form.
    bool CountValue()
    {
        if (++m_values <= kPlistLimits.values)
            return true;
        return Refuse("holds more than " + std::to_string(kPlistLimits.values) + " values");
    }

    // Places a finished value in the container that is open, or makes it the
    // tree when none is.
    bool Deliver(CPlist value, std::optional<CPlist>& tree)
    {
        if (m_open.empty()) {
            tree = std::move(value);
            return true;
        }
        Open& parent = m_open.back();
        if (!parent.isDictionary) {
            parent.value.AsArray()->push_back(std::move(value));
            return true;
        }
        if (!parent.hasKey)
            return Fail("a value in a dictionary has no key");
        // Our writers give keys in order, where the hint makes each insert
        // constant time.
        CPlist::Dictionary& d = *parent.value.AsDictionary();
        d.insert_or_assign(d.end(), std::move(parent.key), std::move(value));
        parent.key.clear();
        parent.hasKey = false;
        return true;
    }

    std::optional<CPlist> ReadValue()
    {
        std::optional<CPlist> tree;
        while (!tree) {
            Tag tag;
            if (!ReadTag(tag))
                return std::nullopt;
            if (tag.closing) {
                if (m_open.empty() || tag.name != (m_open.back().isDictionary ? "dict" : "array")) {
                    Fail("</" + std::string(tag.name).substr(0, 40) + "> closes nothing that is open");
                    return std::nullopt;
                }
                if (m_open.back().hasKey) {
                    Fail("a key in a dictionary has no value");
                    return std::nullopt;
                }
                CPlist value = std::move(m_open.back().value);
                m_open.pop_back();
                if (!Deliver(std::move(value), tree))
                    return std::nullopt;
                continue;
            }
            if (tag.name == "key") {
                if (m_open.empty() || !m_open.back().isDictionary || m_open.back().hasKey) {
                    Fail("a key stands where a value belongs");
                    return std::nullopt;
                }
                if (!CountValue())
                    return std::nullopt;
                std::string key;
                if (!tag.empty && !ReadText("key", key))
                    return std::nullopt;
                m_open.back().key = PlistText(key);
                m_open.back().hasKey = true;
                continue;
            }
            if (!CountValue())
                return std::nullopt;
            const bool dictionary = tag.name == "dict";
            if (dictionary || tag.name == "array") {
                if (m_open.size() >= static_cast<size_t>(kPlistLimits.depth)) {
                    Refuse("nested deeper than " + std::to_string(kPlistLimits.depth) + " levels");
                    return std::nullopt;
                }
                CPlist container = dictionary ? CPlist() : CPlist::MakeArray();
                if (tag.empty) {
                    if (!Deliver(std::move(container), tree))
                        return std::nullopt;
                } else {
                    m_open.push_back({std::move(container), {}, dictionary, false});
                }
                continue;
            }
            CPlist leaf;
            if (!ReadLeaf(tag, leaf) || !Deliver(std::move(leaf), tree))
                return std::nullopt;
        }
        return tree;
    }

    std::optional<CPlist> ReadDocument()
    {
        // A byte-order mark, as some editors write one.
        if (At("\xEF\xBB\xBF"))
            m_at = 3;
        if (!SkipMisc(true))
            return std::nullopt;
        if (m_at >= m_xml.size()) {
            Fail("it holds no element");
            return std::nullopt;
        }
        // The <plist> wrapper is usual but not required.
        const size_t start = m_at;
        Tag wrapper;
        if (!ReadTag(wrapper))
            return std::nullopt;
        const bool wrapped = wrapper.name == "plist" && !wrapper.closing;
        if (wrapped && wrapper.empty) {
            Fail("<plist> holds no value");
            return std::nullopt;
        }
        if (!wrapped)
            m_at = start;
        std::optional<CPlist> tree = ReadValue();
        if (!tree)
            return std::nullopt;
        if (wrapped) {
            Tag end;
            if (!ReadTag(end))
                return std::nullopt;
            if (!end.closing || end.name != "plist") {
                Fail("<plist> holds more than one value");
                return std::nullopt;
            }
        }
        if (!SkipMisc(false))
            return std::nullopt;
        if (m_at < m_xml.size()) {
            Fail("an element follows the property list");
            return std::nullopt;
        }
        return tree;
    }

    std::string_view m_xml;
    size_t m_at = 0;
    std::vector<Open> m_open;
    uint64_t m_values = 0;
    std::string m_error;
};

} // namespace

std::optional<CPlist> PlistFromXml(std::string_view xml, std::string& error)
{
    // A C string's terminator may come along; any other NUL is no XML.
    while (!xml.empty() && xml.back() == '\0')
        xml.remove_suffix(1);
    if (xml.find('\0') != std::string_view::npos) {
        error = "holds a NUL character, which no XML text may";
        return std::nullopt;
    }
    return CXmlPlistReader(xml).Read(error);
}

} // namespace lw
