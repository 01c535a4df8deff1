#pragma once
// A thread of our own that is the main thread, for a plug-in whose host has
// no main-thread callback to lend (LV2 without an editor) or whose calls come
// from threads the unit should not treat as main. It attaches the main queue
// and pumps it (posts, delayed work, the display tick); host calls that the
// unit expects on its main thread are handed to it with RunSync.
//
// Process-wide and shared by every instance: the first Acquire starts it, the
// last Release stops it.

#include <functional>

namespace lw {

class CMainQueueThread {
public:
    // Any non-real-time thread.
    static void Acquire();
    static void Release();
    // Any non-real-time thread: runs task on the main thread and waits for it
    // (at once when already there).
    static void RunSync(const std::function<void()>& task);
};

} // namespace lw
