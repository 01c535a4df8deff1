#pragma once
// What the controller asks of its screen: status texts, alerts, the library
// lists and the controls. The drawn screen answers these once it exists;
// until then a unit runs with the silent default, and tests hand in one that
// records the calls.
//
// [main thread]

#include <cstdint>
#include <string>
#include <vector>

namespace lw {

struct CScreenHooks {
    virtual ~CScreenHooks() = default;
    // A status text of two lines at a level (higher wins) for seconds.
    virtual void DisplayText(const std::string& first, const std::string& second, int level, double seconds) {}
    // An alert: title, message and buttons, the first the default.
    virtual void Alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons) {}
    // A library list ('pres', 'samp' or 'tape') rebuilt, or its marks updated.
    virtual void SyncLibraryItems(int32_t library, bool animated) {}
    virtual void SyncLibraryItemSelection(int32_t library) {}
    // The analog controls move to the settings over seconds.
    virtual void MoveAnalogControls(double seconds) {}
    // Every control and panel shows the settings again.
    virtual void SyncAllGraphics() {}

    // The hooks a unit has before a screen attaches.
    static CScreenHooks& Silent()
    {
        static CScreenHooks silent;
        return silent;
    }
};

} // namespace lw
