#include "sys/foundation/CPerform.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace lw::CPerform {

void OnMainThread(std::function<void()> task, bool allowImmediate)
{
    CMainQueue& queue = CMainQueue::Get();
    if (allowImmediate && queue.IsMainThread())
        task();
    else
        queue.Post(std::move(task));
}

void AfterDelayOnMainThread(double seconds, std::function<void()> task)
{
    CMainQueue::Get().PostAfter(seconds, std::move(task));
}

namespace {

// One worker thread, started on first use and left running for the life of
// the process; work that must not stall the main or render thread goes here.
class BackgroundWorker {
public:
    // Never destroyed: the detached thread may still be waiting on its
    // condition variable when static destructors run at exit.
    static BackgroundWorker& Get()
    {
        static BackgroundWorker* worker = new BackgroundWorker;
        return *worker;
    }

    void Add(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_tasks.push_back(std::move(task));
            ++m_added;
        }
        m_wake.notify_all();
    }

    void WaitIdle()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        const uint64_t target = m_added;
        m_idle.wait(guard, [&] { return m_done >= target; });
    }

private:
    BackgroundWorker()
        : m_thread([this] { Run(); })
    {
        m_thread.detach();
    }

    void Run()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> guard(m_mutex);
                m_wake.wait(guard, [&] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                ++m_done;
            }
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    uint64_t m_added = 0;
    uint64_t m_done = 0;
    std::thread m_thread;
};

} // namespace

void InBackground(std::function<void()> task)
{
    BackgroundWorker::Get().Add(std::move(task));
}

void WaitForBackground()
{
    BackgroundWorker::Get().WaitIdle();
}

void Wait(double seconds)
{
    CMainQueue::Get().RunFor(seconds);
}

} // namespace lw::CPerform
