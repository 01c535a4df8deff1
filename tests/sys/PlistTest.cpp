/*
 * Tests the property-list value type and its XML form: number, string and boolean conversions, an
 * XML round trip of a tree holding every kind, deep copies that share nothing, refusal of broken
 * text, and whole-file replacement on disk. SampleTree builds the shared input, and SameValue
 * compares it with what is read back, because reading widens the kinds of numbers. PlistToXml,
 * PlistFromXml, WritePlistXmlFile and ReadPlistXmlFile each report a failure through the error
 * string they are given, which the assertions print.
 */
#include "sys/archive/PlistXml.h"
#include "sys/foundation/CPlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace lw;
namespace fs = std::filesystem;

namespace {

// A tree with every kind, nested three deep.
CPlist SampleTree()
{
    // Set is used on a default-constructed CPlist as a dictionary. The uint32 value here is above
    // the int32 maximum of 2147483647, so reading it back with the wrong sign would show.
    CPlist inner;
    inner.Set("flag", CPlist(true));
    inner.Set("code", CPlist(int32_t{-1801812339}));
    inner.Set("source", CPlist(uint32_t{4000000000u}));
    inner.Set("wide", CPlist(int64_t{-5000000000}));
    // Both floats are checked after the round trip, where they come back as doubles that must
    // narrow to the same float.
    inner.Set("gain", CPlist(0.1f));
    inner.Set("precise", CPlist(1.0 / 3.0));
    inner.Set("tiny", CPlist(1e-20f));
    CPlist::Array list;
    // Markup characters, quotes and non-ASCII letters must be escaped when written and restored
    // when read.
    list.push_back(CPlist("text with <markup> & \"quotes\" and ünïcode"));
    // 0 and 255 test both ends of the byte range in the data encoding.
    list.push_back(CPlist(CPlist::Bytes{0, 1, 2, 255}));
    list.push_back(CPlist(CPlist::Date{86400.0}));
    // inner goes into the list at index 3 and is also stored under root, so the same dictionary
    // appears at two depths; the deep copy test changes the one at index 3.
    list.push_back(inner);
    list.push_back(CPlist::MakeArray());
    CPlist root;
    root.Set("list", CPlist(list));
    root.Set("inner", inner);
    // An empty dictionary, an empty array, an empty key and an empty string check that empty
    // values keep their kind.
    root.Set("empty", CPlist());
    root.Set("", CPlist(""));
    return root;
}

// The same value as read back from a file: integers widen to 64 bits and
// reals to double, with the same value.
bool SameValue(const CPlist& a, const CPlist& b)
{
    // Numbers compare by value, not kind. A float or double must come back as Double, a Bool as
    // Bool, and any other number as Int64, so int32_t{-7} matches an Int64 of -7.
    if (a.IsNumber() && b.IsNumber()) {
        const bool real = a.GetKind() == CPlist::Kind::Float || a.GetKind() == CPlist::Kind::Double;
        if (real)
            return b.GetKind() == CPlist::Kind::Double && a.DoubleValue() == b.DoubleValue();
        if (a.GetKind() == CPlist::Kind::Bool)
            return b.GetKind() == CPlist::Kind::Bool && a.BoolValue() == b.BoolValue();
        return b.GetKind() == CPlist::Kind::Int64 && a.IntegerValue() == b.IntegerValue();
    }
    // Counts are compared first. The dictionary loop only looks up a's keys in b, so an equal
    // count rules out extra keys in b, and the array loop can index b without going past its end.
    if (a.GetKind() != b.GetKind() || a.Count() != b.Count())
        return false;
    if (const auto* da = a.AsDictionary()) {
        for (const auto& [key, value] : *da) {
            const CPlist* other = b.Find(key);
            if (!other || !SameValue(value, *other))
                return false;
        }
        return true;
    }
    if (const auto* aa = a.AsArray()) {
        for (size_t i = 0; i < aa->size(); ++i)
            if (!SameValue((*aa)[i], (*b.AsArray())[i]))
                return false;
        return true;
    }
    // Strings, data, dates and other leaves use CPlist's own equality.
    return a == b;
}

} // namespace

// Each row gives the expected double, integer and boolean readings. Reals truncate toward zero
// (-3.75 gives -3), and 1e30 saturates to the int64 maximum. Strings read a leading decimal number
// after spaces and ignore what follows ("  12.5 dB" gives 12.5 and 12). "0x10", "inf" and ".5"
// read as 0, and data, an empty dictionary or an empty array read as 0 and false.
TEST(Plist, NumberConversionsFollowTheUsualRules)
{
    const struct {
        CPlist value;
        double real;
        int64_t integer;
        bool boolean;
    } cases[] = {
        {CPlist(true), 1, 1, true},
        {CPlist(int32_t{-7}), -7, -7, true},
        {CPlist(uint32_t{4000000000u}), 4e9, 4000000000, true},
        {CPlist(3.75f), 3.75, 3, true},
        {CPlist(-3.75), -3.75, -3, true},
        {CPlist(0.25), 0.25, 0, true},
        {CPlist(1e30), 1e30, std::numeric_limits<int64_t>::max(), true},
        {CPlist("  12.5 dB"), 12.5, 12, true},
        {CPlist("-3e2x"), -300, -300, true},
        {CPlist(".5"), 0.5, 0, false},
        {CPlist("0x10"), 0, 0, false},
        {CPlist("inf"), 0, 0, false},
        {CPlist("YES"), 0, 0, true},
        {CPlist("true"), 0, 0, true},
        {CPlist("no"), 0, 0, false},
        {CPlist(" +007"), 7, 7, true},
        {CPlist(""), 0, 0, false},
        {CPlist(CPlist::Bytes{1}), 0, 0, false},
        {CPlist(), 0, 0, false},
        {CPlist::MakeArray(), 0, 0, false},
    };
    // The messages print the kind or the expected real so a failing row can be found.
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.DoubleValue(), c.real) << static_cast<int>(c.value.GetKind());
        EXPECT_EQ(c.value.IntegerValue(), c.integer) << c.real;
        EXPECT_EQ(c.value.BoolValue(), c.boolean) << c.real;
    }
    // A code written unsigned keeps its bits in a 32-bit field.
    EXPECT_EQ(CPlist(int64_t{0xFFFFFFFF}).Int32Value(), -1);
    EXPECT_EQ(CPlist(int64_t{-1}).UInt32Value(), 0xFFFFFFFFu);
    // A real beyond the int32 range clamps to the int32 maximum, unlike the 64-bit integers above,
    // which keep their low 32 bits.
    EXPECT_EQ(CPlist(1e12).Int32Value(), std::numeric_limits<int32_t>::max());
}

TEST(Plist, XmlRoundTripKeepsEveryKindAndNesting)
{
    const CPlist tree = SampleTree();
    std::string xml, error;
    ASSERT_TRUE(PlistToXml(tree, xml, error)) << error;
    const auto back = PlistFromXml(xml, error);
    ASSERT_TRUE(back) << error;
    // SameValue is needed here because back holds Int64 and Double where the tree held narrower
    // kinds.
    EXPECT_TRUE(SameValue(tree, *back));
    // Floats survive exactly, so settings written and read are unchanged.
    EXPECT_EQ(static_cast<float>(back->Find("inner")->Find("gain")->DoubleValue()), 0.1f);
    // Int32Value turns the widened Int64 back into the negative code, and UInt32Value recovers the
    // value above the int32 maximum.
    EXPECT_EQ(back->Find("inner")->Find("code")->Int32Value(), -1801812339);
    EXPECT_EQ(back->Find("inner")->Find("source")->UInt32Value(), 4000000000u);
    // Index 2 of list is the date, which must come back with exactly the same seconds.
    EXPECT_EQ(back->Find("list")->AsArray()->at(2).AsDate()->seconds, 86400.0);

    // Writing what was read gives the same text.
    std::string again;
    // back holds widened kinds, so identical text shows that the writer prints an Int64 or Double
    // the same way as the narrower kind it came from.
    ASSERT_TRUE(PlistToXml(*back, again, error));
    EXPECT_EQ(again, xml);
}

TEST(Plist, DeepMutableCopyIsIndependentAtEveryDepth)
{
    const CPlist original = SampleTree();
    // A null source gives an empty optional rather than an empty tree.
    EXPECT_FALSE(DeepMutableCopy(nullptr).has_value());
    auto copy = DeepMutableCopy(&original);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, original);

    // The changes reach a nested dictionary, the list itself and the dictionary inside the list,
    // so any sharing at these depths would show in the original.
    copy->AsDictionary()->at("inner").Set("flag", CPlist(false));
    copy->AsDictionary()->at("list").AsArray()->push_back(CPlist(int32_t{1}));
    copy->AsDictionary()->at("list").AsArray()->at(3).Set("added", CPlist("x"));
    EXPECT_TRUE(original.Find("inner")->Find("flag")->BoolValue());
    EXPECT_EQ(original.Find("list")->Count(), 5u);
    EXPECT_EQ(original.Find("list")->AsArray()->at(3).Find("added"), nullptr);
    // The copy must now differ, which shows the changes above landed in it.
    EXPECT_NE(*copy, original);
}

TEST(Plist, BrokenXmlIsRefused)
{
    std::string xml, error;
    ASSERT_TRUE(PlistToXml(SampleTree(), xml, error));
    std::string deep = "<plist>";
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    // The last case passes an explicit length of 35, the whole literal with its NUL counted as one
    // byte. Without the length, the string would end at the NUL and the bytes after it would be
    // lost.
    const std::string cases[] = {
        "",
        "not xml at all",
        xml.substr(0, xml.size() / 2),                                   // truncated
        "<plist><dict><key>a</key><string>x</strin></dict></plist>",      // mismatched tag
        "<plist><array><string>x</string></plist>",                      // unclosed array
        "<plist version=\"1.0\"><dict><key>a</key><integer>1</integer>", // no end
        deep,                                                            // would overflow the parser
        std::string("<plist><string>a\0b</string></plist>", 35),         // a NUL stops the parser's process
    };
    for (const std::string& c : cases) {
        // Clearing the error each time stops a message left by an earlier case from satisfying the
        // check below.
        error.clear();
        EXPECT_FALSE(PlistFromXml(c, error).has_value()) << c.substr(0, 80);
        EXPECT_FALSE(error.empty());
    }
}

TEST(Plist, AStringsTerminatorAfterTheTextIsIgnored)
{
    std::string xml, error;
    ASSERT_TRUE(PlistToXml(SampleTree(), xml, error));
    // Two NUL bytes after a complete document are accepted and give the same tree as the plain
    // text. This is unlike the NUL inside the text, which is refused above.
    const auto back = PlistFromXml(xml + std::string(2, '\0'), error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, *PlistFromXml(xml, error));
}

TEST(Plist, FilesAreReplacedWhole)
{
    // The folder is removed first, so files left by an earlier run cannot change the count below.
    const fs::path dir = fs::path(::testing::TempDir()) / "lwplist";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "tree.plist").string();
    std::string error;
    CPlist first;
    first.Set("n", CPlist(int32_t{1}));
    ASSERT_TRUE(WritePlistXmlFile(path, first, error)) << error;
    // The second write replaces a one-key file with the larger tree; reading back must give only
    // the second.
    ASSERT_TRUE(WritePlistXmlFile(path, SampleTree(), error)) << error;
    const auto back = ReadPlistXmlFile(path, error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(SameValue(SampleTree(), *back));
    size_t files = 0;
    // Every entry is counted, not just names ending in .plist, so a leftover file of any name
    // would fail the check.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1u); // no temporary left beside it

    EXPECT_FALSE(ReadPlistXmlFile((dir / "missing.plist").string(), error));
    // The error names the file that could not be read.
    EXPECT_NE(error.find("missing.plist"), std::string::npos);
    EXPECT_FALSE(WritePlistXmlFile((dir / "no-such-folder" / "x.plist").string(), first, error));
    CPlist notFinite;
    notFinite.Set("x", CPlist(std::nan("")));
    // The refused NaN write targets the existing file. Reading it afterwards shows that a failed
    // write leaves the previous contents readable.
    EXPECT_FALSE(WritePlistXmlFile(path, notFinite, error));
    EXPECT_TRUE(ReadPlistXmlFile(path, error)); // the old file is still whole
    fs::remove_all(dir);
}
