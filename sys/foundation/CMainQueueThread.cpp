#include "sys/foundation/CMainQueueThread.h"

#include "sys/foundation/CMainQueue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace lw {

namespace {

struct Loop {
    // A plug-in library may be unloaded with the thread still running (a
    // host that never destroys its instances): let it go rather than end
    // the host.
    ~Loop()
    {
        if (thread.joinable())
            thread.detach();
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable parkedChanged;
    std::thread thread;
    std::thread::id threadId;
    int users = 0;
    int lenders = 0;    // TakeOver calls not yet given back
    bool stop = false;
    bool poked = false;
    bool lent = false;  // the queue belongs to a host GUI thread
    bool parked = false; // the private thread waits, outside any pump

    void Run()
    {
        CMainQueue& queue = CMainQueue::Get();
        std::unique_lock<std::mutex> lock(mutex);
        if (!lent)
            queue.AttachToCurrentThread(); // else GiveBack makes it the owner
        while (!stop) {
            if (lent) {
                parked = true;
                parkedChanged.notify_all();
                wake.wait(lock, [this] { return stop || !lent; });
                parked = false;
                continue; // GiveBack made this thread the owner again
            }
            lock.unlock();
            queue.Pump();
            // Real-time posts carry no wake-up: look at least every 4 ms.
            const double nap = std::clamp(queue.SecondsToNextTimer(), 0.0, 0.004);
            lock.lock();
            wake.wait_for(lock, std::chrono::duration<double>(nap), [this] { return stop || poked || lent; });
            poked = false;
        }
    }
};

Loop& TheLoop()
{
    static Loop loop;
    return loop;
}

} // namespace

void CMainQueueThread::Acquire()
{
    Loop& loop = TheLoop();
    std::lock_guard<std::mutex> lock(loop.mutex);
    if (loop.users++ > 0)
        return;
    loop.stop = false;
    loop.parked = false;
    loop.thread = std::thread([&loop] { loop.Run(); });
    loop.threadId = loop.thread.get_id();
}

void CMainQueueThread::Release()
{
    Loop& loop = TheLoop();
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(loop.mutex);
        if (loop.users == 0 || --loop.users > 0)
            return;
        loop.stop = true;
        finished = std::move(loop.thread);
    }
    loop.wake.notify_all();
    loop.parkedChanged.notify_all(); // a TakeOver waiting for the thread to park
    if (finished.joinable()) {
        const std::thread::id gone = finished.get_id();
        finished.join();
        // Whoever pumps next (a program's own main loop) becomes the owner.
        if (CMainQueue::Get().IsOwner(gone))
            CMainQueue::Get().AttachTo(std::thread::id{});
    }
}

void CMainQueueThread::RunSync(const std::function<void()>& task)
{
    CMainQueue& queue = CMainQueue::Get();
    if (queue.IsMainThread()) {
        task();
        return;
    }
    std::promise<void> done;
    queue.Post([&task, &done] {
        task();
        done.set_value();
    });
    Loop& loop = TheLoop();
    {
        std::lock_guard<std::mutex> lock(loop.mutex);
        loop.poked = true;
    }
    loop.wake.notify_all();
    done.get_future().wait();
}

void CMainQueueThread::TakeOver()
{
    Loop& loop = TheLoop();
    std::unique_lock<std::mutex> lock(loop.mutex);
    if (loop.lenders++ == 0) {
        loop.lent = true;
        loop.wake.notify_all();
        loop.parkedChanged.wait(lock, [&loop] { return !loop.thread.joinable() || loop.parked; });
    }
    CMainQueue::Get().AttachToCurrentThread();
}

void CMainQueueThread::GiveBack()
{
    Loop& loop = TheLoop();
    std::lock_guard<std::mutex> lock(loop.mutex);
    if (loop.lenders == 0 || --loop.lenders > 0)
        return;
    // The private thread is parked (or not running), so nobody pumps while
    // the owner changes.
    CMainQueue::Get().AttachTo(loop.thread.joinable() ? loop.threadId : std::thread::id{});
    loop.lent = false;
    loop.wake.notify_all();
}

} // namespace lw
