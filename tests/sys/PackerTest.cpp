#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/CPacker.h"
#include "sys/archive/KeyedArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lw;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes FromText(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes SomeBytes(size_t n)
{
    Bytes b(n);
    uint32_t x = 12345;
    for (uint8_t& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

// Packed-dictionary records written by hand, for data our encoder would
// never produce.
class RecordWriter {
public:
    RecordWriter() { Raw(FromText("PemuDct1")); }
    RecordWriter& Int(int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            m_bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
        return *this;
    }
    RecordWriter& Raw(const Bytes& b)
    {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    RecordWriter& Record(const std::string& key, int32_t type, const Bytes& value)
    {
        Int(static_cast<int32_t>(key.size())).Raw(FromText(key)).Int(type).Int(static_cast<int32_t>(value.size()));
        return Raw(value);
    }
    RecordWriter& Text(const std::string& key, const std::string& value) { return Record(key, 2, FromText(value)); }
    const Bytes& Get() const { return m_bytes; }

private:
    Bytes m_bytes;
};

} // namespace

struct PackMode {
    CPacker::Mode mode;
    const char* magic;
};

class PackerModeTest : public testing::TestWithParam<PackMode> {};

TEST_P(PackerModeTest, RoundTripsThroughItsMagic)
{
    const Bytes plain = SomeBytes(5000);
    const Bytes packed = CPacker::Pack(plain, GetParam().mode, 0xDEADBEEFu);
    ASSERT_EQ(packed.size(), plain.size() + 12);
    EXPECT_EQ(CPacker::Header(packed, 12), GetParam().magic);
    // The seed follows the magic, most significant byte first.
    EXPECT_EQ(packed[8], 0xDE);
    EXPECT_EQ(packed[11], 0xEF);
    EXPECT_TRUE(CPacker::IsPacked(packed));
    EXPECT_EQ(CPacker::Unpack(packed), plain);

    const Bytes body(packed.begin() + 12, packed.end());
    if (GetParam().mode == CPacker::Mode::P) {
        EXPECT_EQ(body, plain);
    } else if (GetParam().mode == CPacker::Mode::X) {
        // One fixed byte XORed into every byte.
        const uint8_t key = body[0] ^ plain[0];
        EXPECT_NE(key, 0);
        for (size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(body[i] ^ plain[i], key) << i;
    } else {
        // The generator's sequence, not a fixed byte: equal plain bytes come
        // out as many different stored bytes, and another seed scrambles
        // differently.
        const Bytes zeros(256, 0);
        const Bytes stored = CPacker::Pack(zeros, CPacker::Mode::G, 1);
        EXPECT_GT(std::count(stored.begin() + 12, stored.end(), stored[12]), 0);
        EXPECT_LT(std::count(stored.begin() + 12, stored.end(), stored[12]), 16);
        EXPECT_NE(CPacker::Pack(plain, CPacker::Mode::G, 2), CPacker::Pack(plain, CPacker::Mode::G, 3));
        EXPECT_EQ(CPacker::Unpack(CPacker::Pack(plain, CPacker::Mode::G, 0)), plain);
    }
}

TEST_P(PackerModeTest, HeaderAloneGivesNoBytes)
{
    const Bytes packed = CPacker::Pack({}, GetParam().mode, 77);
    ASSERT_EQ(packed.size(), 12u);
    EXPECT_TRUE(CPacker::IsPacked(packed));
    EXPECT_TRUE(CPacker::Unpack(packed).empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, PackerModeTest,
                         testing::Values(PackMode{CPacker::Mode::P, "VazeRazi"}, PackMode{CPacker::Mode::X, "PemuObfu"},
                                         PackMode{CPacker::Mode::G, "PemuObf1"}),
                         [](const testing::TestParamInfo<PackMode>& param) {
                             return std::string(1, "PXG"[static_cast<int>(param.param.mode)]);
                         });

TEST(Packer, BothGeneratorMagicsUnpackAlike)
{
    Bytes packed = CPacker::Pack(SomeBytes(300), CPacker::Mode::G, 99);
    Bytes older = packed;
    std::memcpy(older.data(), "TarvDEV2", 8);
    EXPECT_TRUE(CPacker::IsPacked(older));
    EXPECT_EQ(CPacker::Unpack(older), CPacker::Unpack(packed));
}

TEST(Packer, ShortOrUnknownDataIsNotPacked)
{
    struct Case {
        const char* what;
        Bytes data;
    };
    const std::vector<Case> cases = {
        {"11 bytes after a known magic", FromText("PemuObf1abc")},
        {"a magic alone", FromText("VazeRazi")},
        {"empty", {}},
        {"unknown magic", FromText("PemuDct1 and some more")},
        {"magic in lower case", FromText("pemuobf1seed....")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(CPacker::IsPacked(c.data)) << c.what;
        EXPECT_EQ(CPacker::Unpack(c.data), c.data) << c.what;
    }
    EXPECT_FALSE(CPacker::Header(FromText("PemuObf1abc"), 12));
    EXPECT_EQ(CPacker::Header(FromText("PemuObf1"), 8), "PemuObf1");
    EXPECT_FALSE(CPacker::Header(Bytes{'P', 'e', 'm', 'u', 'O', 'b', 0xC3, 0x28, 0, 0, 0, 0}, 12));
    EXPECT_TRUE(CPacker::IsPacked(std::string("PemuObfu")));
    EXPECT_FALSE(CPacker::IsPacked(std::string("PemuDct1")));
}

TEST(PackedDictionary, NestedDictionariesRoundTrip)
{
    CPlist inner;
    inner.Set("level", CPlist(-0.25));
    CPlist deeper;
    deeper.Set("word", CPlist("ünïcode"));
    inner.Set("deeper", deeper);
    CPlist root;
    root.Set("name", CPlist("Robot"));
    root.Set("count", CPlist(int32_t{128}));
    root.Set("flag", CPlist(true));
    root.Set("bytes", CPlist(Bytes{0, 1, 2, 255}));
    root.Set("empty text", CPlist(""));
    root.Set("empty data", CPlist(Bytes{}));
    root.Set("inner", inner);
    root.Set("", CPlist("empty key"));

    const auto packed = CPackedDictionary::Encode(root);
    ASSERT_TRUE(packed);
    const auto back = CPacker::DictionaryFromData(*packed);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count(), root.Count());
    EXPECT_EQ(*back->Find("name")->AsString(), "Robot");
    // Numbers are stored as doubles, whatever their width before.
    EXPECT_EQ(back->Find("count")->GetKind(), CPlist::Kind::Double);
    EXPECT_EQ(back->Find("count")->DoubleValue(), 128.0);
    EXPECT_EQ(back->Find("flag")->DoubleValue(), 1.0);
    EXPECT_EQ(*back->Find("bytes")->AsData(), (Bytes{0, 1, 2, 255}));
    EXPECT_EQ(*back->Find("empty text")->AsString(), "");
    EXPECT_TRUE(back->Find("empty data")->AsData()->empty());
    EXPECT_EQ(*back->Find("")->AsString(), "empty key");
    const CPlist* in = back->Find("inner");
    ASSERT_TRUE(in && in->IsDictionary());
    EXPECT_EQ(in->Find("level")->DoubleValue(), -0.25);
    EXPECT_EQ(*in->Find("deeper")->Find("word")->AsString(), "ünïcode");
}

TEST(PackedDictionary, OnlyItsOwnMagicIsADictionary)
{
    EXPECT_FALSE(CPacker::DictionaryFromData(FromText("PemuDct")));
    EXPECT_FALSE(CPacker::DictionaryFromData(FromText("bplist00xxxxxxxx")));
    const auto empty = CPacker::DictionaryFromData(FromText("PemuDct1"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0u);
    // Arrays and dates have no record type: the encoder refuses rather than
    // dropping them silently.
    CPlist withArray;
    withArray.Set("list", CPlist::MakeArray());
    EXPECT_FALSE(CPackedDictionary::Encode(withArray));
    EXPECT_FALSE(CPackedDictionary::Encode(CPlist("not a dictionary")));
}

TEST(PackedDictionary, TruncatedDataKeepsItsCompleteRecords)
{
    CPlist root;
    root.Set("a", CPlist("first"));
    root.Set("b", CPlist(2.0));
    root.Set("ccc", CPlist(Bytes(40, 7)));
    const Bytes whole = *CPackedDictionary::Encode(root);
    // Records are written in key order: a, b, then ccc from this offset on.
    const size_t cStart = whole.size() - (4 + 3 + 8 + 40);
    struct Cut {
        const char* where;
        size_t length;
        size_t entries;
    };
    const std::vector<Cut> cuts = {
        {"inside the key length", cStart + 2, 2},
        {"after the key length", cStart + 4, 2},
        {"inside the key", cStart + 4 + 1, 2},
        {"inside the type", cStart + 7 + 2, 2},
        {"inside the value length", cStart + 7 + 6, 2},
        {"inside the value", cStart + 15 + 39, 2},
        {"inside the first record", 8 + 4 + 1 + 4 + 4 + 3, 0},
        {"at the end", whole.size(), 3},
    };
    for (const Cut& cut : cuts) {
        const auto d = CPacker::DictionaryFromData(std::span<const uint8_t>(whole.data(), cut.length));
        ASSERT_TRUE(d) << cut.where;
        EXPECT_EQ(d->Count(), cut.entries) << cut.where;
        if (cut.entries >= 2) {
            EXPECT_EQ(*d->Find("a")->AsString(), "first") << cut.where;
            EXPECT_EQ(d->Find("b")->DoubleValue(), 2.0) << cut.where;
        }
    }
}

TEST(PackedDictionary, NegativeLengthsEndTheData)
{
    struct Case {
        const char* what;
        Bytes data;
    };
    const std::vector<Case> cases = {
        {"negative key length",
         RecordWriter().Text("kept", "yes").Int(-1).Raw(FromText("lost")).Int(2).Int(3).Raw(FromText("abc")).Get()},
        {"negative value length",
         RecordWriter().Text("kept", "yes").Int(4).Raw(FromText("lost")).Int(2).Int(-8).Raw(FromText("abcdefgh")).Get()},
        // A length that only looks huge unsigned must not wrap a bounds check.
        {"most negative value length",
         RecordWriter().Text("kept", "yes").Int(4).Raw(FromText("lost")).Int(3).Int(INT32_MIN).Get()},
    };
    for (const Case& c : cases) {
        // Records after the bad one are not read even when well formed.
        Bytes data = c.data;
        const Bytes later = RecordWriter().Text("later", "no").Get();
        data.insert(data.end(), later.begin() + 8, later.end());
        const auto d = CPacker::DictionaryFromData(data);
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d->Count(), 1u) << c.what;
        EXPECT_TRUE(d->Find("kept")) << c.what;
    }
}

TEST(PackedDictionary, UndecodableRecordsAddNoEntry)
{
    struct Case {
        const char* what;
        Bytes data;
    };
    const auto withBadRecord = [](const std::string& key, int32_t type, const Bytes& value) {
        return RecordWriter().Text("before", "1").Record(key, type, value).Text("after", "2").Get();
    };
    const std::vector<Case> cases = {
        {"invalid byte pair", withBadRecord("bad", 2, Bytes{'a', 0xC3, 0x28})},
        {"overlong slash", withBadRecord("bad", 2, Bytes{0xC0, 0xAF})},
        {"surrogate half", withBadRecord("bad", 2, Bytes{0xED, 0xA0, 0x80})},
        {"cut-off sequence", withBadRecord("bad", 2, Bytes{'o', 'k', 0xE2, 0x82})},
        {"key not UTF-8", withBadRecord("b\xFF", 2, FromText("text"))},
        {"unknown type", withBadRecord("bad", 7, FromText("whatever"))},
        {"number of 4 bytes", withBadRecord("bad", 1, Bytes{0, 0, 128, 63})},
        {"dictionary without magic", withBadRecord("bad", 4, FromText("PemuDct2"))},
    };
    for (const Case& c : cases) {
        const auto d = CPacker::DictionaryFromData(c.data);
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d->Count(), 2u) << c.what;
        EXPECT_FALSE(d->Find("bad")) << c.what;
        EXPECT_TRUE(d->Find("after")) << c.what;
    }
    // Well-formed multi-byte text is kept as it is.
    const auto good = CPacker::DictionaryFromData(RecordWriter().Text("k", "\xE2\x82\xAC \xF0\x9F\x8E\xB5").Get());
    EXPECT_EQ(*good->Find("k")->AsString(), "\xE2\x82\xAC \xF0\x9F\x8E\xB5");
}

TEST(PackedDictionary, LaterDuplicateReplacesEarlier)
{
    const auto d = CPacker::DictionaryFromData(RecordWriter().Text("k", "old").Text("k", "new").Get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Count(), 1u);
    EXPECT_EQ(*d->Find("k")->AsString(), "new");
}

TEST(Packer, DictionaryFromDataReadsPackedDictionariesAndArchives)
{
    CPlist d;
    d.Set("Name", CPlist("ECHO"));
    d.Set("Mix", CPlist(0.5));
    const auto packed = CPackedDictionary::Encode(d);
    ASSERT_TRUE(packed);
    EXPECT_EQ(CPacker::DictionaryFromData(*packed), d);
    const auto archive = DataFromDictionary(d);
    ASSERT_TRUE(archive);
    EXPECT_EQ(CPacker::DictionaryFromData(*archive), d) << "a preset file's form";
    const std::vector<uint8_t> neither = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2};
    EXPECT_FALSE(CPacker::DictionaryFromData(neither));
}
