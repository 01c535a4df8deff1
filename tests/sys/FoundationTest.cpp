#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CPerform.h"
#include "sys/foundation/CRecursiveLock.h"
#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace lw;

TEST(FourCC, FirstLetterInTheHighByteShortCodesZeroPadded)
{
    static_assert(FourCC("live") == 0x6C697665);
    static_assert(FourCC("rec") == 0x00726563);
    static_assert(FourCC("u") == 117);
    static_assert(FourCC("ud") == 0x7564);
    EXPECT_EQ(FourCCString(FourCC("rec")), "rec");
    EXPECT_EQ(FourCCString(FourCC("Eq05")), "Eq05");
    EXPECT_EQ(ParseFourCC("robo"), FourCC("robo"));
    EXPECT_FALSE(ParseFourCC("robot").has_value());
    EXPECT_FALSE(ParseFourCC("").has_value());
}

TEST(FourCC, ReadableTextBlanksUnprintableBytesAndLongNamesAreCutToFour)
{
    EXPECT_EQ(FourCCText(FourCC("robo")), "robo");
    EXPECT_EQ(FourCCText(FourCC("on")), "on") << "leading zero bytes skipped";
    EXPECT_EQ(FourCCText(static_cast<int32_t>(0x41004220)), "A B ") << "bytes outside 33 ... 127 are blanks";
    EXPECT_EQ(FourCCText(static_cast<int32_t>(0x41FF7F42)), "A \x7f" "B") << "byte 127 is kept";
    EXPECT_EQ(FourCC("off"), 0x6F6666);
    EXPECT_EQ(FourCC("natural"), FourCC("natu"));
}

TEST(MainQueue, RunsPostedWorkInOrderOnThePumpingThread)
{
    CMainQueue& q = CMainQueue::Get();
    q.AttachToCurrentThread();
    q.Pump();
    std::vector<int> order;
    std::thread other([&] {
        CPerform::OnMainThread([&] { order.push_back(1); });
        CPerform::OnMainThread([&] { order.push_back(2); });
    });
    other.join();
    EXPECT_TRUE(order.empty());
    CPerform::OnMainThread([&] { order.push_back(0); }); // on the main thread: at once
    EXPECT_EQ(order, std::vector<int>({0}));
    CPerform::OnMainThread([&] { order.push_back(3); }, false);
    q.Pump();
    EXPECT_EQ(order, std::vector<int>({0, 1, 2, 3}));
}

TEST(MainQueue, DelayedWorkWaitsForItsTime)
{
    CMainQueue::Get().AttachToCurrentThread();
    bool ran = false;
    const double posted = CHostClock::Seconds();
    CPerform::AfterDelayOnMainThread(0.2, [&] { ran = true; });
    CMainQueue::Get().Pump();
    if (CHostClock::Seconds() - posted < 0.2) { // unless this thread was held up that long
        EXPECT_FALSE(ran);
    }
    CPerform::Wait(0.4);
    EXPECT_TRUE(ran);
}

TEST(MainQueue, RealtimePostsFromManyThreadsAllArrive)
{
    CMainQueue& q = CMainQueue::Get();
    q.AttachToCurrentThread();
    std::atomic<int> count{0};
    auto bump = [](void* c, int64_t by) { static_cast<std::atomic<int>*>(c)->fetch_add(static_cast<int>(by)); };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                while (!q.PostRealtime(bump, &count, 1))
                    std::this_thread::yield();
        });
    int pumped = 0;
    while (pumped < 200)
        pumped += q.Pump();
    for (auto& t : threads)
        t.join();
    q.Pump();
    EXPECT_EQ(count.load(), 200);
}

TEST(Perform, BackgroundAndLockHelpers)
{
    std::atomic<int> value{0};
    CPerform::InBackground([&] { value = 7; });
    CPerform::WaitForBackground();
    EXPECT_EQ(value.load(), 7);

    CRecursiveLock lock;
    const int nested = CPerform::WithLock(lock, [&] { return CPerform::WithLock(lock, [] { return 3; }); });
    EXPECT_EQ(nested, 3); // recursive: the same thread takes it twice
}
