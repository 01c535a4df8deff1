// Host-clock helpers and the 60 Hz display timer on the main queue.

#include "sys/foundation/CMainQueue.h"
#include "sys/foundation/CTime.h"
#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>

using namespace lw;

TEST(CTime, HoursMinutesSeconds)
{
    int h, m, s;
    EXPECT_EQ(CTime::FtoHMS(3725.4, h, m, s, FourCC("down")), 3725);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 5);
    CTime::FtoHMS(3725.4, h, m, s, FourCC("up"));
    EXPECT_EQ(s, 6);
    CTime::FtoHMS(3725.6, h, m, s, 0);
    EXPECT_EQ(s, 6);
    EXPECT_DOUBLE_EQ(CTime::SecPerHostTick(), 1e-9);
}

TEST(CTime, DisplayTimerTicksOnTheMainQueueUntilInvalidated)
{
    auto& q = CMainQueue::Get();
    q.AttachToCurrentThread();
    int ticks = 0;
    auto timer = CTime::DisplayTimer([&] { ++ticks; });
    const double start = CTime::Host();
    while (ticks < 3 && CTime::Host() - start < 5)
        q.RunFor(0.02);
    EXPECT_GE(ticks, 3);
    timer->Invalidate();
    const int stopped = ticks;
    q.RunFor(0.1);
    EXPECT_EQ(ticks, stopped);
}
