#pragma once
// Helpers for running work on the main thread, in the background, or under a
// lock. Thread rules are per function.

#include "sys/foundation/CMainQueue.h"

#include <functional>
#include <mutex>

namespace lw::CPerform {

// Any non-real-time thread. Runs at once when called on the main thread and
// allowImmediate is set; otherwise queued to the main thread.
void OnMainThread(std::function<void()> task, bool allowImmediate = true);

// Any non-real-time thread: runs on the main thread after seconds.
void AfterDelayOnMainThread(double seconds, std::function<void()> task);

// Any thread: runs task on the background worker, one task after another.
void InBackground(std::function<void()> task);

// Any thread: runs task while holding lock.
template <typename Lock, typename Fn>
decltype(auto) WithLock(Lock& lock, Fn&& task)
{
    std::lock_guard<Lock> guard(lock);
    return task();
}

// Main thread: keeps the main queue running for seconds, then returns.
void Wait(double seconds);

// Any thread: waits until every task handed to InBackground so far has run.
void WaitForBackground();

} // namespace lw::CPerform
