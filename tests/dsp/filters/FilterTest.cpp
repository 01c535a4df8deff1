// CFilter in its running forms: sample by sample, blocks, circular with
// decimation, and the whole-period form.

#include "dsp/filters/ButterWorth.h"
#include "dsp/filters/CFilter.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace lw;

namespace {

std::vector<float> Noise(size_t n, unsigned seed = 1) { return lwtest::Noise(n, seed, 1.0f); }

CFilter Designed(int kind, int order, double f1, double f2 = 0)
{
    double a[kMaxDesignRoots], b[kMaxDesignRoots];
    int count = 0;
    ButterWorth(count, a, b, kind, order, f1, f2);
    CFilter f;
    f.Set(kind, count, a, b);
    return f;
}

} // namespace

TEST(CFilter, PassThroughSilenceAndEmptyCoefficients)
{
    const auto x = Noise(64);
    std::vector<float> y(x.size(), 9.0f);

    CFilter fresh;
    EXPECT_EQ(fresh.Mode(), kFilterThru);
    EXPECT_EQ(fresh.Act(0.25f), 0.25f);
    fresh.Act(x.data(), y.data(), 64);
    EXPECT_EQ(y, x);

    CFilter zero = Designed(kFilterLow, 2, 0.1);
    double a[1] = {1}, b[1] = {1};
    zero.Set(kFilterZero, 1, a, b);
    EXPECT_EQ(zero.Act(0.25f), 0.0f);
    zero.Act(x.data(), y.data(), 64);
    EXPECT_EQ(y, std::vector<float>(64, 0.0f));

    CFilter empty;
    empty.Set(kFilterLow, 0, a, b);
    EXPECT_EQ(empty.Act(0.25f), 0.25f);
    std::fill(y.begin(), y.end(), 9.0f);
    empty.Act(x.data(), y.data(), 64);
    EXPECT_EQ(y, x);
}

// All three forms (and the unrolled and general kernels) compute the same
// recursion, so they agree exactly.
TEST(CFilter, RunningFormsAgree)
{
    struct {
        int kind, order;
        double f1, f2;
    } const designs[] = {
        {kFilterLow, 2, 0.1, 0},      // 3 coefficients, unrolled
        {kFilterBand, 3, 0.1, 0.2},   // 7 coefficients: the vocoder's band
        {kFilterHigh, 7, 0.3, 0},     // 8 coefficients, last unrolled count
        {kFilterLow, 12, 0.2, 0},     // 13 coefficients, general loop
    };
    const int n = 1000;
    const auto x = Noise(n);
    for (const auto& d : designs) {
        SCOPED_TRACE(d.order);
        CFilter ref = Designed(d.kind, d.order, d.f1, d.f2);
        std::vector<float> y(n);
        for (int i = 0; i < n; ++i)
            y[i] = ref.Act(x[i]);

        // Blocks of uneven sizes, one of them without output.
        CFilter blk = Designed(d.kind, d.order, d.f1, d.f2);
        std::vector<float> yb(n, 0.0f);
        const int sizes[] = {1, 7, 128, 3, 300, 61};
        int pos = 0, s = 0;
        while (pos < n) {
            const int len = std::min(sizes[s++ % 6], n - pos);
            blk.Act(x.data() + pos, s == 3 ? nullptr : yb.data() + pos, len);
            if (s == 3)
                std::copy(y.begin() + pos, y.begin() + pos + len, yb.begin() + pos);
            pos += len;
        }
        EXPECT_EQ(yb, y);

        // In place.
        CFilter inplace = Designed(d.kind, d.order, d.f1, d.f2);
        auto z = x;
        inplace.Act(z.data(), z.data(), n);
        EXPECT_EQ(z, y);

        // Circular: the signal stored rotated in a ring so reading wraps; every
        // second result lands in a small output ring that also wraps.
        const int shift = 613;
        std::vector<float> ring(n);
        for (int i = 0; i < n; ++i)
            ring[(i + shift) % n] = x[i];
        CFilter circ = Designed(d.kind, d.order, d.f1, d.f2);
        const int outSize = 300, outStart = 250;
        std::vector<float> out(outSize, 0.0f);
        circ.ActCircular(ring.data(), n, shift - 2 * n, out.data(), outSize, outStart - outSize, 2, n);
        // The last 300 decimated results survive: result j is y[2j + 1].
        for (int j = n / 2 - outSize; j < n / 2; ++j)
            ASSERT_EQ(out[(outStart + j) % outSize], y[2 * j + 1]) << j;
    }
}

TEST(CFilter, WholePeriodFormIsTheSteadyStateOfTheRepeatedSignal)
{
    const int size = 64;
    const auto period = Noise(size, 7);
    CFilter f = Designed(kFilterLow, 6, 0.1);
    std::vector<float> out(size / 2);
    f.ActCircular(period.data(), out.data(), size, 3, 125, 2);

    // The same filter run over many repetitions and read off at the end.
    CFilter g = Designed(kFilterLow, 6, 0.1);
    std::vector<float> longRun;
    for (int r = 0; r < 40; ++r)
        longRun.insert(longRun.end(), period.begin(), period.end());
    std::vector<float> y(longRun.size());
    g.Act(longRun.data(), y.data(), static_cast<int>(y.size()));
    const size_t base = y.size() - 2 * size; // a late period, long settled
    for (int j = 0; j < size / 2; ++j)
        EXPECT_NEAR(out[j], y[base + 3 + 2 * j + 1], 1e-4) << j;
}
