// Numeric helpers of the signal code.

#include "dsp/base/CMath.h"
#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lw;

TEST(CMath, ModularArithmetic)
{
    // Each row gives v, the amount added, the range, v afterwards and the wraps CarryAdd returns;
    // e.g. 5 + 27 = 32 in range 10 leaves 2 after 3 wraps, and 5 - 6 = -1 becomes 9 with -1 wraps.
    struct {
        int v, add, range, v_after, wraps;
    } const carry[] = {{5, 3, 10, 8, 0}, {5, 7, 10, 2, 1}, {5, 27, 10, 2, 3}, {5, -6, 10, 9, -1},
                       {0, -20, 10, 0, -2}, {9, 0, 10, 9, 0}};
    for (const auto& c : carry) {
        int v = c.v;
        EXPECT_EQ(CMath::CarryAdd(v, c.add, c.range), c.wraps) << c.v << "+" << c.add;
        EXPECT_EQ(v, c.v_after);
    }
    struct {
        int a, m, mod, q;
    } const div[] = {{7, 3, 1, 2}, {-7, 3, 2, -3}, {-3, 3, 0, -1}, {5, 0, 5, 0}};
    for (const auto& d : div) {
        // Both outputs start at 99, so an output that idivmod leaves unwritten fails the check.
        int q = 99, r = 99;
        CMath::idivmod(d.a, d.m, q, r);
        EXPECT_EQ(r, d.mod);
        EXPECT_EQ(q, d.q);
        EXPECT_EQ(CMath::imod(d.a, d.m), d.mod);
    }
    EXPECT_EQ(CMath::imod12(-1), 11);
    EXPECT_EQ(CMath::imod12(24), 0);
    // 48000 = 300 * 160 and 44100 = 300 * 147, and 160 and 147 share no factor.
    EXPECT_EQ(CMath::gcd(48000, 44100), 300);
    EXPECT_EQ(CMath::gcd(7, 0), 7);
    EXPECT_NEAR(CMath::HMod(7.5, 2 * M_PI), 7.5 - 2 * M_PI, 1e-12);
    EXPECT_EQ(CMath::HMod(3, 1e-12), 0);
    for (int n : {1, 2, 64, 4096})
        EXPECT_TRUE(CMath::isPowerOfTwo(n)) << n;
    for (int n : {0, -4, 3, 96})
        EXPECT_FALSE(CMath::isPowerOfTwo(n)) << n;
    // A non-positive input gives 1; 1025 is just past 1024, so it rounds up to 2048.
    EXPECT_EQ(CMath::RoundUpToPowerOfTwo(-3), 1);
    EXPECT_EQ(CMath::RoundUpToPowerOfTwo(1), 1);
    EXPECT_EQ(CMath::RoundUpToPowerOfTwo(1025), 2048);
}

TEST(CMath, ShapesWindowsAndInterpolation)
{
    EXPECT_EQ(CMath::Trian(0.25f), 0.75f);
    EXPECT_EQ(CMath::Trian(-2.0f), 0.0f);
    // Corners 0, 1, 3, 4: rising to 1, flat, then falling to 0; 3.5 is halfway down the falling
    // edge, giving 0.5.
    const float tz[][2] = {{-1, 0}, {0.5f, 0.5f}, {1.5f, 1}, {3.5f, 0.5f}, {4, 0}};
    for (const auto& t : tz)
        EXPECT_FLOAT_EQ(CMath::Trapezium(t[0], 0, 1, 3, 4), t[1]) << t[0];
    const float p[] = {0, 10, 30};
    // 1.25 is a quarter of the way from p[1] = 10 to p[2] = 30: 10 + 0.25 * 20 = 15.
    EXPECT_FLOAT_EQ(CMath::Interpolate(p, 1.25f), 15);
    int i0, i1;
    float w0, w1;
    // -0.25 lies between indices -1 and 0, 0.75 of the way past -1, so index 0 gets weight 0.75.
    CMath::Split(-0.25f, i0, w0, i1, w1);
    EXPECT_EQ(i0, -1);
    EXPECT_EQ(i1, 0);
    EXPECT_FLOAT_EQ(w1, 0.75f);
    EXPECT_FLOAT_EQ(w0, 0.25f);

    EXPECT_DOUBLE_EQ(CMath::KB(0, 1), 1.0);
    EXPECT_NEAR(CMath::KB(1, 1), 1 / std::cyl_bessel_i(0.0, 2 * M_PI), 1e-12);
    EXPECT_NEAR(CMath::KB(0.5, 1), std::cyl_bessel_i(0.0, 2 * M_PI * std::sqrt(0.75)) / std::cyl_bessel_i(0.0, 2 * M_PI), 1e-12);
    EXPECT_EQ(CMath::KB(1.01, 1), 0.0);
    EXPECT_DOUBLE_EQ(CMath::sincPi(0), 1.0);
    EXPECT_NEAR(CMath::sincPi(0.5), 2 / M_PI, 1e-15);
    EXPECT_NEAR(CMath::sincPi(3), 0, 1e-15);

    EXPECT_TRUE(CMath::fsame(1.0, 1.05, 0.1));
    EXPECT_TRUE(CMath::fdif(1.0, 1.1, 0.1));
    EXPECT_TRUE(CMath::iserr(std::nan("")));
    EXPECT_TRUE(CMath::iserr(INFINITY));
    EXPECT_FALSE(CMath::iserr(1e300));
    EXPECT_EQ(CMath::Clip(0, 12, 10), 10);
    EXPECT_EQ(CMath::clipf(-1, -3, 1), -1);

    // The value after the first argument's match in the list, wrapping from last to first; an
    // unmatched 9 gives the first entry.
    EXPECT_EQ(Cycle(FourCC("b"), FourCC("a"), FourCC("b"), FourCC("c")), FourCC("c"));
    EXPECT_EQ(Cycle(3, 1, 2, 3), 1);
    EXPECT_EQ(Cycle(9, 1, 2, 3, 4, 5), 1);
}

TEST(CMath, RandomNumbersStayInRangeAndSpread)
{
    double sum = 0, fsum = 0;
    int heads = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const float u = CMath::urnd(), f = CMath::fast_urnd(), r = CMath::rnd();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        ASSERT_GE(r, -0.5f);
        ASSERT_LT(r, 0.5f);
        const int k = CMath::irnd(7);
        ASSERT_TRUE(k >= 0 && k < 7);
        ASSERT_TRUE(CMath::rnd16() >= 0 && CMath::rnd16() <= 0xFFFF);
        sum += u;
        fsum += f;
        heads += CMath::brnd();
    }
    EXPECT_NEAR(sum / n, 0.5, 0.02);
    EXPECT_NEAR(fsum / n, 0.5, 0.02);
    EXPECT_NEAR(heads / double(n), 0.5, 0.02);
    EXPECT_NE(CMath::rnd64(), CMath::rnd64());
}
