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
    std::thread thread;
    int users = 0;
    bool stop = false;
    bool poked = false;

    void Run()
    {
        CMainQueue& queue = CMainQueue::Get();
        queue.AttachToCurrentThread();
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            lock.unlock();
            queue.Pump();
            // Real-time posts carry no wake-up: look at least every 4 ms.
            const double nap = std::clamp(queue.SecondsToNextTimer(), 0.0, 0.004);
            lock.lock();
            wake.wait_for(lock, std::chrono::duration<double>(nap), [this] { return stop || poked; });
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
    loop.thread = std::thread([&loop] { loop.Run(); });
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
    if (finished.joinable())
        finished.join();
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

} // namespace lw
