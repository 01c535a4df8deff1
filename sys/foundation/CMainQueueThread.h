#pragma once
// A thread of our own that is the main thread, for a plug-in whose host has
// no main-thread callback to lend (LV2 without an editor) or whose calls come
// from threads the unit should not treat as main. It attaches the main queue
// and pumps it (posts, delayed work, the display tick); host calls that the
// unit expects on its main thread are handed to it with RunSync.
//
// Process-wide and shared by every instance: the first Acquire starts it, the
// last Release stops it.
//
// While an editor is open the host's GUI thread is the main thread instead:
// it calls TakeOver, then pumps the queue from its own timer or idle call,
// and GiveBack when the last editor closes. The hand-over waits until the
// private thread is between pumps, so every posted task runs once, in order,
// on whichever thread owns the queue at that moment.

#include <functional>

namespace lw {

class CMainQueueThread {
public:
    // [any non-audio thread]
    static void Acquire();
    static void Release();
    // [any non-audio thread] Runs task on the main thread and waits for it
    // (at once when already there).
    static void RunSync(const std::function<void()>& task);

    // Host GUI thread: it becomes the main thread and pumps from now on; the
    // private thread (if running) parks. Counted: nested calls from the same
    // thread need as many GiveBack calls.
    static void TakeOver();
    // The thread that took over: after the last GiveBack it no longer owns
    // the queue and must not pump; the private thread pumps again.
    static void GiveBack();
};

} // namespace lw
