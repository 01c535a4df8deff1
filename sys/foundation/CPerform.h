#pragma once
// Helpers for running work on the main thread, in the background, or under a
// lock. Thread rules are per function.

#include "sys/foundation/CMainQueue.h"

#include <functional>
#include <mutex>

namespace lw::CPerform {

// [any non-audio thread] Runs at once when called on the main thread and
// allowImmediate is set; otherwise queued to the main thread.
void OnMainThread(std::function<void()> task, bool allowImmediate = true);

// [any non-audio thread] Runs on the main thread after seconds.
void AfterDelayOnMainThread(double seconds, std::function<void()> task);

// [any thread] Runs task on the background worker, one task after another.
void InBackground(std::function<void()> task);

// [any thread] Runs task while holding lock.
template <typename Lock, typename Fn>
decltype(auto) WithLock(Lock& lock, Fn&& task)
{
    std::lock_guard<Lock> guard(lock);
    return task();
}

// [main thread] Keeps the main queue running for seconds, then returns.
void Wait(double seconds);

// [any thread] Waits until every task handed to InBackground so far has run.
void WaitForBackground();

} // namespace lw::CPerform
