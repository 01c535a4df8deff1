// The stored data sets read piece by piece: the stream gives exactly the
// bytes of a whole unpack, however a reader splits and skips its reads, and
// the record reader sees what the dictionary decoder keeps.

#include "sys/assets/CAssets.h"
#include "sys/assets/CEmbeddedDataSets.h"
#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/CPackedRecords.h"
#include "sys/assets/CPacker.h"
#include "sys/assets/CUnpackStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace lw;
using Bytes = std::vector<uint8_t>;

namespace {

// The unpack as it was first written, one byte at a time: the reference
// every stored data set must still read as.
Bytes ReferenceUnpack(std::span<const uint8_t> data)
{
    const std::string magic = data.size() >= 12 ? std::string(data.begin(), data.begin() + 8) : std::string();
    const bool g = magic == "TarvDEV2" || magic == "PemuObf1", x = magic == "PemuObfu", p = magic == "VazeRazi";
    if (!g && !x && !p)
        return Bytes(data.begin(), data.end());
    Bytes out(data.begin() + 12, data.end());
    uint32_t state = (uint32_t{data[8]} << 24) | (uint32_t{data[9]} << 16) | (uint32_t{data[10]} << 8) | data[11];
    for (uint8_t& b : out) {
        if (x) {
            b ^= 0x5A;
        } else if (g) {
            state = 1013904223u + 1664525u * state;
            state = (state << 11) | (state >> 21);
            b = static_cast<uint8_t>((b - (state & 0xFFu)) & 0xFFu) ^ 0xC3;
        }
    }
    return out;
}

// Reads the stream in pieces of random sizes, skipping every third piece;
// the skipped bytes come back as the reference's, so the result compares
// whole.
Bytes ReadInPieces(CUnpackStream in, const Bytes& reference, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes out;
    for (int piece = 0; in.Remaining() > 0; ++piece) {
        const size_t n = std::min<size_t>(in.Remaining(), std::uniform_int_distribution<size_t>(0, 70000)(random));
        const size_t at = out.size();
        out.resize(at + n);
        if (piece % 3 == 2) {
            EXPECT_TRUE(in.Skip(n));
            std::memcpy(out.data() + at, reference.data() + at, n);
        } else {
            EXPECT_TRUE(in.Read(std::span(out).subspan(at)));
        }
    }
    uint8_t one = 0;
    EXPECT_FALSE(in.Read(std::span(&one, 1)));
    EXPECT_FALSE(in.Skip(1));
    return out;
}

} // namespace

TEST(UnpackStream, EveryShippedDataSetReadsAsTheWholeUnpackOfOld)
{
    ASSERT_GE(EmbeddedDataSets().size(), 3u);
    for (const CEmbeddedDataSet& set : EmbeddedDataSets()) {
        SCOPED_TRACE(set.name);
        const std::span<const uint8_t> stored(set.begin, set.end);
        const Bytes reference = ReferenceUnpack(stored);
        ASSERT_GT(reference.size(), 100000u);
        EXPECT_TRUE(CPacker::Unpack(stored) == reference);
        EXPECT_TRUE(CAssets::DataSet(set.name) == reference);
        EXPECT_TRUE(ReadInPieces(CUnpackStream(stored), reference, 7) == reference);
    }
}

TEST(UnpackStream, EveryModeAndLengthReadsAlikeInPieces)
{
    std::mt19937 random(3);
    for (const CPacker::Mode mode : {CPacker::Mode::P, CPacker::Mode::X, CPacker::Mode::G})
        for (const size_t length : {0, 1, 7, 100, 65537}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + " " + std::to_string(length));
            Bytes plain(length);
            for (uint8_t& b : plain)
                b = static_cast<uint8_t>(random());
            const Bytes packed = CPacker::Pack(plain, mode, static_cast<uint32_t>(random()));
            EXPECT_TRUE(ReferenceUnpack(packed) == plain);
            EXPECT_TRUE(CPacker::Unpack(packed) == plain);
            EXPECT_TRUE(ReadInPieces(CUnpackStream(packed), plain, static_cast<uint32_t>(length)) == plain);
        }
    // Unpacked data and a bare header read as they are, and as nothing.
    const Bytes loose{'w', 'a', 'v'};
    EXPECT_TRUE(ReadInPieces(CUnpackStream(loose), loose, 1) == loose);
    const Bytes header = CPacker::Pack({}, CPacker::Mode::G, 5);
    EXPECT_EQ(CUnpackStream(header).Remaining(), 0u);
}

namespace {

// A packed dictionary written record by record, so a fixture can hold what
// the encoder never writes: repeated keys, bad keys, cut-off records.
struct RecordWriter {
    Bytes out{CPackedDictionary::kMagic, CPackedDictionary::kMagic + 8};
    void Int(int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    }
    RecordWriter& Add(const std::string& key, int32_t type, const Bytes& value, int32_t length = -2)
    {
        Int(static_cast<int32_t>(key.size()));
        out.insert(out.end(), key.begin(), key.end());
        Int(type);
        Int(length == -2 ? static_cast<int32_t>(value.size()) : length);
        out.insert(out.end(), value.begin(), value.end());
        return *this;
    }
};

// What the record reader makes of a dictionary: per key, the last record
// that makes an entry, as "data:<bytes>" for data and "other" for the rest.
std::map<std::string, std::string> ByRecords(const Bytes& plain)
{
    CUnpackStream in(plain);
    CPackedRecords records(in);
    std::map<std::string, std::string> entries;
    CPackedRecords::Record record;
    while (records.Next(record)) {
        if (record.type == CPackedRecords::kData) {
            std::string value(record.length, '\0');
            EXPECT_TRUE(in.Read(std::span(reinterpret_cast<uint8_t*>(value.data()), value.size())));
            entries[record.key] = "data:" + value;
        } else if (records.MakesEntry(record)) {
            entries[record.key] = "other";
        }
    }
    return entries;
}

std::map<std::string, std::string> ByDecoder(const Bytes& plain)
{
    std::map<std::string, std::string> entries;
    const std::optional<CPlist> d = CPackedDictionary::Decode(plain);
    if (d)
        for (const auto& [key, value] : *d->AsDictionary())
            entries[key] = value.AsData() ? "data:" + std::string(value.AsData()->begin(), value.AsData()->end()) : "other";
    return entries;
}

} // namespace

TEST(PackedRecords, SeeWhatTheDecoderKeeps)
{
    const Bytes eight(8, 1), magic(CPackedDictionary::kMagic, CPackedDictionary::kMagic + 8);
    struct Case {
        const char* what;
        Bytes plain;
    };
    const std::vector<Case> cases = {
        {"plain records", RecordWriter().Add("a", 3, {1, 2, 3}).Add("b", 1, eight).Add("c", 2, {'x'}).out},
        {"a later record replaces", RecordWriter().Add("a", 3, {1}).Add("a", 3, {2, 2}).out},
        {"a number replaces data", RecordWriter().Add("a", 3, {1}).Add("a", 1, eight).out},
        {"a short number does not", RecordWriter().Add("a", 3, {1}).Add("a", 1, {1, 2}).out},
        {"text that is not UTF-8 does not", RecordWriter().Add("a", 3, {1}).Add("a", 2, {0xFF}).out},
        {"a dictionary replaces", RecordWriter().Add("a", 3, {1}).Add("a", 4, magic).out},
        {"one without its magic does not", RecordWriter().Add("a", 3, {1}).Add("a", 4, {1, 2}).out},
        {"an unknown type does not", RecordWriter().Add("a", 3, {1}).Add("a", 9, {1}).out},
        {"a key not UTF-8 is passed over", RecordWriter().Add("\xC0", 3, {1}).Add("b", 3, {2}).out},
        {"a cut-off value ends the reading", RecordWriter().Add("a", 3, {1}).Add("b", 3, {2}, 5).out},
        {"a negative length ends it", RecordWriter().Add("a", 3, {1}).Add("b", 3, {}, -1).Add("c", 3, {3}).out},
        {"no magic, no records", Bytes{'V', 'a', 'z', 'e'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ByRecords(c.plain), ByDecoder(c.plain));
        // A record left unread is passed over by the next one.
        Bytes cut = c.plain;
        cut.resize(cut.size() - 1);
        EXPECT_EQ(ByRecords(cut), ByDecoder(cut));
    }
    // The shipped banks, whole.
    const Bytes banks = CAssets::DataSet("Robot Banks").value();
    const auto byRecords = ByRecords(banks);
    EXPECT_EQ(byRecords.size(), 128u);
    EXPECT_TRUE(byRecords == ByDecoder(banks));
}
