#pragma once
// The recursive lock that guards engine state shared with the render thread
// (the controller's AudioLock). Recursive because key handling reached from
// inside Process() takes it again on the thread that already holds it.

#include <mutex>

namespace lw {

class CRecursiveLock {
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

} // namespace lw
