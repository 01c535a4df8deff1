// Identifiers, hashes and text helpers, with the cases the libraries and the
// screen description lean on.

#include "storage/Identifiers.h"
#include "sys/foundation/FourCC.h"
#include "storage/OnceEvery.h"
#include "storage/TextHelpers.h"

#include <gtest/gtest.h>

#include <set>

using namespace lw;

TEST(Identifiers, HexHashesAndCodes)
{
    EXPECT_EQ(Hex4(0xAB), "B");
    EXPECT_EQ(Hex8(0x0F), "0F");
    EXPECT_EQ(Hex32(0xDEADBEEF), "DEADBEEF");
    EXPECT_EQ(Hex64(0x0123456789ABCDEFull), "0123456789ABCDEF");

    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = RandomID_Hex128();
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);

    EXPECT_EQ(DataHash32({}), 1u) << "empty data";
    const uint8_t zero = 0;
    EXPECT_EQ(DataHash32({&zero, 1}), 1u) << "a single zero byte";
    // "A": h = 65, rotated left by 8. "AB": then + 66 + 66, rotated again.
    EXPECT_EQ(StringHash32("A"), 65u << 8);
    EXPECT_EQ(StringHash32("AB"), (((65u << 8) + 132u) << 8));
    EXPECT_NE(StringHash32("USB Keyboard"), StringHash32("USB Keyboard 2"));

    EXPECT_EQ(S8(static_cast<uint64_t>(FourCC("DeMi"))), "iMeD    ");
}

TEST(TextHelpers, SplitsNamesAndParameterStrings)
{
    std::string a, b;
    SmartSplit("ROBOT DEEP WELCOME", a, b, false);
    EXPECT_EQ(a + "|" + b, "ROBOT DEEP|WELCOME");
    SmartSplit("RANDOM - DOREMI", a, b, true);
    EXPECT_EQ(a + "|" + b, "RANDOM|DOREMI");
    SmartSplit("  SOLO  ", a, b, true);
    EXPECT_EQ(a + "|" + b, "SOLO|");
    SmartSplit("AB CD", a, b, false);
    EXPECT_EQ(a + "|" + b, "AB|CD");

    using Dict = std::map<std::string, std::string>;
    EXPECT_EQ(MutableDictionaryFromString("Touch:Off, Max:1"), (Dict{{"Touch", "Off"}, {"Max", "1"}}));
    EXPECT_EQ(MutableDictionaryFromString("W"), (Dict{{"W", "1"}}));
    EXPECT_EQ(MutableDictionaryFromString("Text:\"a, b\", X:1:2, K:1, K:2"), (Dict{{"Text", "a, b"}, {"K", "2"}}));
    EXPECT_EQ(TrimmedComponentsGroupedByQuotes(" a |\"b|c\"| |d ", '|', false),
        (std::vector<std::string>{"a", "\"b|c\"", "d"}));
    EXPECT_EQ(TrimWhiteSpace("\n\t x y \r\n"), "x y");
    EXPECT_EQ(IndexFromStrings({"b", "a", "c", "a"}), (std::vector<size_t>{1, 3, 0, 2}));

    std::mt19937 rng(1);
    const std::string name = RandomString(5, {"DO", "RE"}, "", rng);
    EXPECT_EQ(name.size(), 10u);
    EXPECT_EQ(name.find_first_not_of("DORE"), std::string::npos);
}

TEST(OnceEvery, KeepsItsRhythmAndItsTable)
{
    const double i = 1.0;
    EXPECT_TRUE(OnceEveryAt(100.0, i, 7));
    EXPECT_FALSE(OnceEveryAt(100.5, i, 7));
    EXPECT_TRUE(OnceEveryAt(101.2, i, 7));  // next allowed at 101: the rhythm holds
    EXPECT_TRUE(OnceEveryAt(102.0, i, 7));  // at 102 exactly
    EXPECT_FALSE(OnceEveryAt(102.9, i, 7));
    EXPECT_TRUE(OnceEveryAt(110.0, i, 7));  // far behind: starts afresh from 110
    EXPECT_FALSE(OnceEveryAt(110.9, i, 7));
    EXPECT_TRUE(OnceEveryAt(100.0, i, 8)) << "keys are independent";
    // The table holds 100 keys; this test already used two of them.
    for (uintptr_t k = 1000; k < 1098; ++k)
        EXPECT_TRUE(OnceEveryAt(50.0, i, k));
    EXPECT_FALSE(OnceEveryAt(50.0, i, 5000)) << "a full table refuses a new key";
    EXPECT_TRUE(OnceEveryAt(200.0, i, 7)) << "but keeps serving its own";
}
