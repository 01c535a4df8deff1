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

CMainQueue::CMainQueue()
{
    for (size_t i = 0; i < kRealtimeCapacity; ++i)
        m_ring[i].sequence.store(i, std::memory_order_relaxed);
}

void CMainQueue::AttachToCurrentThread()
{
    m_mainThread.store(std::this_thread::get_id());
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

// Bounded multi-producer queue with per-cell sequence numbers: producers claim
// a cell with one compare-exchange and publish it with a release store.
bool CMainQueue::PostRealtime(RealtimeFn fn, void* context, int64_t argument)
{
    size_t pos = m_ringTail.load(std::memory_order_relaxed);
    for (;;) {
        RealtimeCell& cell = m_ring[pos & (kRealtimeCapacity - 1)];
        const size_t seq = cell.sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
        if (diff == 0) {
            if (m_ringTail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                cell.fn = fn;
                cell.context = context;
                cell.argument = argument;
                cell.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false; // full
        } else {
            pos = m_ringTail.load(std::memory_order_relaxed);
        }
    }
}

bool CMainQueue::PopRealtime(RealtimeFn& fn, void*& context, int64_t& argument)
{
    size_t pos = m_ringHead.load(std::memory_order_relaxed);
    RealtimeCell& cell = m_ring[pos & (kRealtimeCapacity - 1)];
    const size_t seq = cell.sequence.load(std::memory_order_acquire);
    if (static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1) < 0)
        return false;
    fn = cell.fn;
    context = cell.context;
    argument = cell.argument;
    m_ringHead.store(pos + 1, std::memory_order_relaxed);
    cell.sequence.store(pos + kRealtimeCapacity, std::memory_order_release);
    return true;
}

void CMainQueue::ForgetRealtime(const void* context)
{
    // Only the main thread pops, so the published cells between head and
    // tail stay put while they are looked at.
    const size_t head = m_ringHead.load(std::memory_order_relaxed);
    const size_t tail = m_ringTail.load(std::memory_order_acquire);
    for (size_t pos = head; pos != tail; ++pos) {
        RealtimeCell& cell = m_ring[pos & (kRealtimeCapacity - 1)];
        if (cell.sequence.load(std::memory_order_acquire) == pos + 1 && cell.context == context)
            cell.fn = [](void*, int64_t) {};
    }
}

int CMainQueue::Pump()
{
    if (m_mainThread.load() == std::thread::id{})
        AttachToCurrentThread();

    int count = 0;
    RealtimeFn fn = nullptr;
    void* context = nullptr;
    int64_t argument = 0;
    while (PopRealtime(fn, context, argument)) {
        fn(context, argument);
        ++count;
    }

    std::vector<Task> due;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const double now = CHostClock::Seconds();
        auto end = m_timed.upper_bound(now);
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
