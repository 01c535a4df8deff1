// Setting up the long rings costs no clearing: the phrase repeater's and the
// delay's rings start silent without their pages being touched, so a unit
// starts without paying for seconds of memory it may never play, and both
// still begin in silence.

#include "dsp/effects/CAudioDelay.h"
#include "dsp/effects/CRepeater.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace lw;

namespace {

long MinorFaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

constexpr long kPage = 4096;

} // namespace

TEST(RingStartUp, LongRingsAreSetUpWithoutTouchingTheirPages)
{
    struct Case {
        const char* name;
        long ringBytes;
        std::function<void()> setUp;
    };
    auto repeater = std::make_unique<CRepeater>();
    auto delay = std::make_unique<CAudioDelay>();
    const Case cases[] = {
        {"repeater, 10 s", 4L << 19, [&] { repeater->Init(44100, 10, true); }},
        {"delay, 128000 samples", 2 * (4L << 17), [&] { delay->SetMaxDelaySamples(128000); }},
    };
    for (const auto& c : cases) {
        const long before = MinorFaultsOfThisThread();
        c.setUp();
        const long faults = MinorFaultsOfThisThread() - before;
        // The repeater clears its 0.2 s pre-roll (9 pages): a few pages, not
        // the ring's hundreds.
        EXPECT_LT(faults, c.ringBytes / kPage / 16) << c.name;
    }

    // Both still start in silence: a block of silence in, silence out.
    std::vector<float> l(128, 0.0f), r(128, 0.0f), out(128, 1.0f);
    delay->Set(44100, 0.5f, 1.0f);
    for (int k = 0; k < 400; ++k)
        delay->Act(l.data(), r.data(), l.data(), r.data(), 128);
    EXPECT_EQ(*std::max_element(l.begin(), l.end()), 0.0f);
    repeater->Act(l.data(), out.data(), 128);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}
