#pragma once
// A thread of our own that does a piece of work every period, or at once
// when woken: the writers that empty a ring the render thread fills, the
// readers that keep a ring filled ahead of it. The render thread never wakes
// it (that would be a system call there); the period bounds how long data
// waits.
//
// Start, Wake and Stop are [main thread] (the thread that owns the work); the
// work runs on the polling thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lw {

class CPollingThread {
public:
    enum class OnStop {
        RunOnceMore, // a writer: what came in before Stop still reaches the disk
        Return,      // a reader: nothing more is wanted
    };

    CPollingThread() = default;
    ~CPollingThread() { Stop(); }
    CPollingThread(const CPollingThread&) = delete;
    CPollingThread& operator=(const CPollingThread&) = delete;

    void Start(std::chrono::milliseconds period, OnStop onStop, std::function<void()> work);
    void Wake() { m_wake.notify_one(); }
    // Ends the thread (after one more run with RunOnceMore) and waits for it.
    void Stop();
    bool Running() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};

} // namespace lw
