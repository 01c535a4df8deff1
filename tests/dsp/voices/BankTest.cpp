// Robot bank files: well-formed data loads row by row, anything else leaves
// the bank empty (and an empty bank has no rows to play).

#include "dsp/voices/CBank.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace lw;

namespace {

void Put16(std::vector<uint8_t>& b, int v)
{
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
    b.push_back(static_cast<uint8_t>(u & 0xFF));
    b.push_back(static_cast<uint8_t>(u >> 8));
}

// A file of nf rows of nt samples, sample (w, i) = 1000 w - i (negative
// values test the sign); declared counts may differ from the rows written.
std::vector<uint8_t> File(int declaredNt, int declaredNf, int nt, int nf)
{
    std::vector<uint8_t> b;
    Put16(b, declaredNt);
    Put16(b, declaredNf);
    for (int w = 0; w < nf; ++w)
        for (int i = 0; i < nt; ++i)
            Put16(b, 1000 * w - i);
    return b;
}

} // namespace

TEST(CBank, ParsesAWellFormedFile)
{
    CBank bank;
    EXPECT_TRUE(bank.Empty());
    const auto file = File(5, 3, 5, 3);
    bank.m_t = 4;
    bank.m_user = 9;
    ASSERT_TRUE(bank.Init(file.data(), file.size()));
    EXPECT_EQ(bank.m_nt, 5);
    EXPECT_EQ(bank.m_nf, 3);
    EXPECT_EQ(bank.m_t, 0);
    EXPECT_EQ(bank.m_user, 0);
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(bank.Row(w)[i], 1000 * w - i);
    EXPECT_EQ(bank.Row(3), nullptr);
    EXPECT_EQ(bank.Row(-1), nullptr);

    // Large sample values keep their sign and size.
    std::vector<uint8_t> extremes;
    for (int v : {2, 1, 32767, -32768})
        Put16(extremes, v);
    ASSERT_TRUE(bank.Init(extremes.data(), extremes.size()));
    EXPECT_EQ(bank.Row(0)[0], 32767);
    EXPECT_EQ(bank.Row(0)[1], -32768);
}

TEST(CBank, RejectsBrokenDataByStayingEmpty)
{
    const auto good = File(4, 2, 4, 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    const std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    auto longer = good;
    longer.push_back(0);
    longer.push_back(0);
    const Case cases[] = {
        {"no data", {}},
        {"header cut", {4, 0, 2}},
        {"header only", File(4, 2, 0, 0)},
        {"one byte short", shorter},
        {"trailing bytes", longer},
        {"zero samples per row", File(0, 2, 0, 0)},
        {"zero rows", File(4, 0, 0, 0)},
        {"negative samples per row", File(-4, 2, 4, 2)},
        {"negative rows", File(4, -2, 4, 2)},
        {"more rows declared than written", File(4, 3, 4, 2)},
    };
    for (const Case& c : cases) {
        CBank bank;
        ASSERT_TRUE(bank.Init(good.data(), good.size()));
        bank.m_t = 3;
        EXPECT_FALSE(bank.Init(c.data.data(), c.data.size())) << c.what;
        EXPECT_TRUE(bank.Empty()) << c.what;
        EXPECT_EQ(bank.m_nf, 0) << c.what;
        EXPECT_EQ(bank.m_nt, 0) << c.what;
        EXPECT_EQ(bank.m_t, 0) << c.what;
        EXPECT_EQ(bank.Row(0), nullptr) << c.what;
    }
    CBank bank;
    EXPECT_FALSE(bank.Init(nullptr, 100));
    EXPECT_TRUE(bank.Empty());
}
