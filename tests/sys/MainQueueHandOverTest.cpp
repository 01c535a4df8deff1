// The main queue changing hands between our private thread and a host's GUI
// thread (an editor opening and closing) while a render thread keeps posting:
// every post runs once, in order, on the thread that owns the queue.

#include "sys/foundation/CMainQueue.h"
#include "sys/foundation/CMainQueueThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace lw;

namespace {

struct Ran {
    std::mutex mutex;
    std::vector<int64_t> numbers;
    std::set<std::thread::id> threads;
    std::atomic<int> offOwner{0};

    static void Record(void* context, int64_t number)
    {
        auto& ran = *static_cast<Ran*>(context);
        if (!CMainQueue::Get().IsMainThread())
            ran.offOwner.fetch_add(1);
        std::lock_guard<std::mutex> lock(ran.mutex);
        ran.numbers.push_back(number);
        ran.threads.insert(std::this_thread::get_id());
    }
};

} // namespace

TEST(MainQueueHandOver, AGuiThreadTakesOverAndGivesBackWhileTheRenderThreadPosts)
{
    CMainQueueThread::Acquire();
    Ran ran;
    std::atomic<bool> rendering{true};
    int64_t posted = 0;
    std::thread render([&] {
        while (rendering.load()) {
            if (CMainQueue::Get().PostRealtime(&Ran::Record, &ran, posted))
                ++posted;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    std::thread::id guiId;
    std::atomic<int> guiFaults{0};
    std::thread gui([&] {
        guiId = std::this_thread::get_id();
        for (int editor = 0; editor < 20; ++editor) {
            CMainQueueThread::TakeOver();
            CMainQueueThread::TakeOver(); // a second editor of the same host
            if (!CMainQueue::Get().IsMainThread())
                guiFaults.fetch_add(1);
            for (int tick = 0; tick < 5; ++tick) { // the host's timer
                CMainQueue::Get().Pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            CMainQueueThread::GiveBack();
            if (!CMainQueue::Get().IsMainThread()) // one editor is still open
                guiFaults.fetch_add(1);
            CMainQueueThread::GiveBack();
            // Closed: a late timer tick must not pump any more.
            if (CMainQueue::Get().IsMainThread() || CMainQueue::Get().Pump() != 0)
                guiFaults.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    gui.join();
    rendering.store(false);
    render.join();
    // Runs after every real-time post before it: the private thread pumps again.
    CMainQueueThread::RunSync([] {});
    CMainQueueThread::Release();

    EXPECT_EQ(guiFaults.load(), 0);
    EXPECT_EQ(ran.offOwner.load(), 0) << "posts run on a thread that did not own the queue";
    ASSERT_EQ(ran.numbers.size(), static_cast<size_t>(posted)) << "posts lost or run twice";
    for (int64_t i = 0; i < posted; ++i)
        ASSERT_EQ(ran.numbers[static_cast<size_t>(i)], i) << "out of order";
    EXPECT_TRUE(ran.threads.count(guiId)) << "the GUI thread never pumped";
    EXPECT_GE(ran.threads.size(), 2u) << "the private thread never pumped";
}

TEST(MainQueueHandOver, AGuiThreadCanOwnTheQueueBeforeThePrivateThreadStarts)
{
    std::thread gui([] {
        CMainQueueThread::TakeOver();
        CMainQueueThread::Acquire(); // an instance created while the editor is open
        std::atomic<bool> ran{false};
        CMainQueue::Get().Post([&ran] { ran.store(CMainQueue::Get().IsMainThread()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(ran.load()) << "the private thread pumped while the GUI thread owned the queue";
        CMainQueue::Get().Pump();
        EXPECT_TRUE(ran.load());
        CMainQueueThread::GiveBack();
        std::atomic<bool> back{false};
        CMainQueueThread::RunSync([&back] { back.store(CMainQueue::Get().IsMainThread()); });
        EXPECT_TRUE(back.load());
        CMainQueueThread::Release();
    });
    gui.join();
}
