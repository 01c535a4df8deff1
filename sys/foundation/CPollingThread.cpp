#include "sys/foundation/CPollingThread.h"

namespace lw {

void CPollingThread::Start(std::chrono::milliseconds period, OnStop onStop, std::function<void()> work)
{
    Stop();
    m_stop = false;
    m_thread = std::thread([this, period, onStop, work = std::move(work)] {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            const bool stop = m_stop;
            if (stop && onStop == OnStop::Return)
                return;
            lock.unlock();
            work();
            lock.lock();
            if (stop)
                return;
            m_wake.wait_for(lock, period, [this] { return m_stop; });
        }
    });
}

void CPollingThread::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

} // namespace lw
