#include "sys/foundation/CMainQueue.h"

#include "sys/foundation/CHostClock.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

namespace lw {

CMainQueue& CMainQueue::Get()
{
    static CMainQueue queue;
    return queue;
}

CMainQueue::CMainQueue() = default;

void CMainQueue::AttachToCurrentThread()
{
    m_mainThread.store(std::this_thread::get_id());
}

void CMainQueue::AttachTo(std::thread::id owner)
{
    m_mainThread.store(owner);
}

bool CMainQueue::IsMainThread() const
{
    return m_mainThread.load() == std::this_thread::get_id();
}

void CMainQueue::Post(Task task)
{
    PostAfter(0.0, std::move(task));
}

void CMainQueue::PostAfter(double seconds, Task task)
{
    // Immediate posts keep their order; a multimap keeps insertion order
    // among equal keys.
    const double due = seconds > 0.0 ? CHostClock::Seconds() + seconds : 0.0;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_timed.emplace(due, std::move(task));
}

bool CMainQueue::PostRealtime(RealtimeFn fn, void* context, int64_t argument)
{
    return m_ring.Push(RealtimePost{fn, context, argument});
}

void CMainQueue::ForgetRealtime(const void* context)
{
    m_ring.ForEachPending([context](RealtimePost& post) {
        if (post.context == context)
            post.fn = [](void*, int64_t) {};
    });
}

int CMainQueue::Pump()
{
    return pump(true);
}

int CMainQueue::PumpPosted()
{
    return pump(false);
}

int CMainQueue::pump(bool delayedToo)
{
    std::thread::id none{};
    if (!m_mainThread.compare_exchange_strong(none, std::this_thread::get_id()) && !IsMainThread())
        return 0;

    int count = 0;
    RealtimePost post{};
    while (m_ring.Pop(post)) {
        post.fn(post.context, post.argument);
        ++count;
    }

    std::vector<Task> due;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Immediate posts are due at time 0.
        auto end = m_timed.upper_bound(delayedToo ? CHostClock::Seconds() : 0.0);
        for (auto it = m_timed.begin(); it != end; ++it)
            due.push_back(std::move(it->second));
        m_timed.erase(m_timed.begin(), end);
    }
    for (Task& task : due) {
        task();
        ++count;
    }
    return count;
}

double CMainQueue::SecondsToNextTimer() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_timed.empty())
        return std::numeric_limits<double>::max();
    return std::max(0.0, m_timed.begin()->first - CHostClock::Seconds());
}

void CMainQueue::RunFor(double seconds)
{
    const double end = CHostClock::Seconds() + seconds;
    for (;;) {
        Pump();
        const double left = end - CHostClock::Seconds();
        if (left <= 0.0)
            break;
        const double nap = std::min({left, SecondsToNextTimer(), 0.002});
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(nap, 0.0)));
    }
}

} // namespace lw
