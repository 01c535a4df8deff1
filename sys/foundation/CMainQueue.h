#pragma once
// The main-thread queue. Every program pumps it from its main loop (the app's
// event loop, the renderer between host blocks, tests explicitly, a plug-in
// binding from the host's main-thread callback). Work reaches it from any
// thread; real-time threads use PostRealtime, which neither allocates nor
// blocks.

#include "sys/foundation/CRealtimeRing.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace lw {

class CMainQueue {
public:
    using Task = std::function<void()>;
    using RealtimeFn = void (*)(void* context, int64_t argument);

    // The process-wide queue.
    static CMainQueue& Get();

    // [main thread] Declares the calling thread the one that pumps the queue
    // (its owner). Exactly one thread owns the queue at a time; ownership
    // moves only while neither side pumps (see CMainQueueThread).
    void AttachToCurrentThread();
    // [any thread], while the thread named is not pumping: makes it the owner.
    void AttachTo(std::thread::id owner);
    // [any thread] Whether the calling thread owns the queue.
    bool IsMainThread() const;
    // [any thread] Whether the thread named owns it.
    bool IsOwner(std::thread::id thread) const { return m_mainThread.load() == thread; }

    // [any non-audio thread] Runs task on the main thread at the next pump.
    void Post(Task task);
    // [any non-audio thread] Runs task on the main thread once seconds have passed.
    void PostAfter(double seconds, Task task);
    // [any thread], the audio thread included: no allocation, no lock. Returns
    // false when the fixed ring is full (the call is then dropped).
    bool PostRealtime(RealtimeFn fn, void* context, int64_t argument = 0);
    // [main thread] Posts for context that have not run yet never will. An
    // object that real-time posts point at calls this before it goes away.
    void ForgetRealtime(const void* context);

    // [main thread] Runs everything that is due, in order of posting; returns
    // the number of tasks run. Tasks posted while pumping run at the next pump.
    // A thread that does not own the queue runs nothing (0): a task never runs
    // twice or out of order because two threads pumped at once. With no owner
    // yet, the first thread to pump becomes it.
    int Pump();
    // [main thread] Like Pump, but leaves the delayed tasks for a later Pump.
    // An offline render runs between its blocks what the unit posted (a
    // program change's preset, say) without wall-clock timers landing at
    // whatever block the machine's speed puts them in.
    int PumpPosted();
    // [main thread] Pumps for the given time, sleeping briefly between pumps.
    void RunFor(double seconds);
    // Seconds until the next delayed task is due (a large value if none).
    double SecondsToNextTimer() const;

private:
    CMainQueue();
    int pump(bool delayedToo);

    struct RealtimePost {
        RealtimeFn fn;
        void* context;
        int64_t argument;
    };
    CRealtimeRing<RealtimePost, 256> m_ring;

    mutable std::mutex m_mutex;
    std::multimap<double, Task> m_timed; // due time -> task; Post uses time 0
    std::atomic<std::thread::id> m_mainThread{};
};

} // namespace lw
