// The XML property-list reader on text from anywhere: what other tools write,
// and what a hostile file tries.

#include "sys/archive/PlistLimits.h"
#include "sys/archive/PlistXml.h"
#include "sys/foundation/CPlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace lw;

namespace {

std::string Wrapped(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

std::string Repeat(const std::string& s, size_t n)
{
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

TEST(PlistXmlReader, ReadsWhatOtherToolsWrite)
{
    struct Case {
        std::string xml;
        CPlist expected;
    };
    CPlist dict;
    dict.Set("Delay Mix", CPlist(0.45));
    const Case cases[] = {
        // A byte-order mark, a document type and comments around the tree.
        {"\xEF\xBB\xBF" + Wrapped("<real>0.5</real>"), CPlist(0.5)},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<!-- a note -->"
         "<plist version=\"1.0\"><dict><!-- </dict> --><key>Delay Mix</key><real>0.45</real></dict></plist><!-- end -->",
         dict},
        {"<dict><key>Delay Mix</key>\n\t<real> 4.5e-1 </real></dict>", dict}, // no wrapper
        // Entities, character references, CDATA and a comment inside text.
        {Wrapped("<string>a &amp; b &lt;c&gt; &quot;&apos; &#233;&#x1F3A4;</string>"), CPlist("a & b <c> \"' \xC3\xA9\xF0\x9F\x8E\xA4")},
        {Wrapped("<string><![CDATA[<dict>&amp;]]>x<!-- y -->z</string>"), CPlist("<dict>&amp;xz")},
        {Wrapped("<string/>"), CPlist("")},
        {Wrapped("<string>caf\xE9</string>"), CPlist("caf\xEF\xBF\xBD")}, // Latin-1 byte
        // Numbers.
        {Wrapped("<integer>-1801812339</integer>"), CPlist(int64_t{-1801812339})},
        {Wrapped("<integer>+0x7FFFFFFF</integer>"), CPlist(int64_t{0x7FFFFFFF})},
        {Wrapped("<integer>18446744073709551615</integer>"), CPlist(int64_t{-1})},
        {Wrapped("<real>-2</real>"), CPlist(-2.0)},
        {Wrapped("<real>0.100000001490116</real>"), CPlist(0.100000001490116)},
        // Booleans, dates, data and empty containers.
        {Wrapped("<true/>"), CPlist(true)},
        {Wrapped("<false></false>"), CPlist(false)},
        {Wrapped("<date>2001-01-02T00:00:00Z</date>"), CPlist(CPlist::Date{86400.0})},
        {Wrapped("<date>2000-02-29T23:59:59Z</date>"), CPlist(CPlist::Date{-86400.0 * 306 - 1})},
        {Wrapped("<data>\n\tAAEC\n\t/w==\n</data>"), CPlist(CPlist::Bytes{0, 1, 2, 255})},
        {Wrapped("<array/>"), CPlist::MakeArray()},
        {Wrapped("<dict></dict>"), CPlist()},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<CPlist> tree = PlistFromXml(c.xml, error);
        ASSERT_TRUE(tree.has_value()) << c.xml << ": " << error;
        EXPECT_EQ(*tree, c.expected) << c.xml;
    }
}

// Tags inside a processing instruction or a document type's internal subset
// once fooled a nesting count taken before the parse; deep nesting behind
// them must still be refused, quickly and without running out of stack.
TEST(PlistXmlReader, HostileNestingIsRefusedWhereverItHides)
{
    const std::string deep = Repeat("<array>", 300000) + Repeat("</array>", 300000);
    const std::string cases[] = {
        "<?x " + Repeat("</array>", 300000) + " ?><plist>" + deep + "</plist>",
        "<!DOCTYPE plist [ <!-- " + Repeat("</dict>", 1000) + " --> <!ENTITY e \"" + Repeat("</array>", 300000) + "\"> ]><plist>" + deep + "</plist>",
        "<plist>" + Repeat("<dict><key>k</key>", 300) + "<true/>" + Repeat("</dict>", 300) + "</plist>",
        "<plist>" + deep + "</plist>",
    };
    for (const std::string& xml : cases) {
        std::string error;
        EXPECT_FALSE(PlistFromXml(xml, error).has_value());
        EXPECT_EQ(error, "nested deeper than 256 levels");
    }
    // The deepest tree allowed is read: 256 containers, a value inside.
    std::string error;
    const auto allowed = PlistFromXml(Wrapped(Repeat("<array>", 256) + "<true/>" + Repeat("</array>", 256)), error);
    EXPECT_TRUE(allowed.has_value()) << error;
}

TEST(PlistXmlReader, MalformedTextIsRefusedWithAReason)
{
    const std::string cases[] = {
        Wrapped("<string>&unknown;</string>"),                             // a document type's entity
        "<!DOCTYPE p [<!ENTITY a \"aaaa\">]>" + Wrapped("<string>&a;</string>"),
        Wrapped("<string>&#0;</string>"),                                   // NUL
        Wrapped("<string>&#xD800;</string>"),                               // a surrogate half
        Wrapped("<string>a<b/></string>"),                                  // markup in text
        Wrapped("<dict><real>1</real></dict>"),                             // value without key
        Wrapped("<dict><key>a</key></dict>"),                               // key without value
        Wrapped("<array><key>a</key><true/></array>"),                      // key in an array
        Wrapped("<array>loose text<true/></array>"),
        Wrapped("<array></dict>"),
        Wrapped("<integer>12abc</integer>"),
        Wrapped("<integer>99999999999999999999</integer>"),
        Wrapped("<real>1.5.2</real>"),
        Wrapped("<date>2001-02-30T00:00:00Z</date>"),
        Wrapped("<data>AB=C</data>"),
        Wrapped("<true>yes</true>"),
        Wrapped("<set/>"),
        Wrapped("<true/><true/>"),
        "<plist/>",
        "<?xml version=\"1.0\"?>",
        "<?xml version=\"1.0\"",
        "<!DOCTYPE plist [",
        Wrapped("<true/>") + "<true/>",
    };
    for (const std::string& xml : cases) {
        std::string error;
        EXPECT_FALSE(PlistFromXml(xml, error).has_value()) << xml;
        EXPECT_FALSE(error.empty()) << xml;
    }
}

// A dictionary of 400,000 keys is read in one pass (libplist took seconds);
// half a million keys (a million values with their keys) and one value past
// the cap are refused before the tree grows further.
TEST(PlistXmlReader, LargeDictionariesAreReadAndTheValueCapHolds)
{
    std::string body = "<dict>";
    auto dictionary = [](int keys) {
        std::string body = "<dict>";
        for (int i = 0; i < keys; ++i)
            body += "<key>k" + std::to_string(1000000 + i) + "</key><integer>" + std::to_string(i) + "</integer>";
        return Wrapped(body + "</dict>");
    };
    std::string error;
    const auto tree = PlistFromXml(dictionary(400000), error);
    ASSERT_TRUE(tree.has_value()) << error;
    EXPECT_EQ(tree->Count(), 400000u);
    EXPECT_EQ(tree->Find("k1399999")->IntegerValue(), 399999);

    EXPECT_FALSE(PlistFromXml(dictionary(500000), error).has_value());
    EXPECT_EQ(error, "holds more than 1000000 values");
    const std::string tooMany = Wrapped("<array>" + Repeat("<true/>", kPlistLimits.values) + "</array>");
    EXPECT_FALSE(PlistFromXml(tooMany, error).has_value());
    EXPECT_EQ(error, "holds more than 1000000 values");
}
