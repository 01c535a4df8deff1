#pragma once
// What the controller asks of its screen: status texts, alerts and menus,
// the library lists, the controls, names to edit, files to share or pick.
// The drawn screen answers these once it exists; until then a unit runs with
// the silent default, and tests hand in one that records the calls.
//
// [main thread]

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lw {

// One choice in an alert or a menu.
struct CMenuAction {
    std::string title;
    bool destructive = false;
    std::function<void()> action; // may be empty (a plain "Cancel" or "Ok")
};

// An action sheet anchored at a screen control (by its name, "Preset_More").
struct CMenu {
    std::string title;
    std::string anchor;
    std::vector<CMenuAction> actions;
};

// One entry of a library list as the screen shows it.
struct CLibraryItem {
    std::string id;
    std::string sortText;   // the list sorts by this
    std::string lines;      // the name on two lines, joined with "|"
    bool selected = false;  // the current item, unchanged
    bool favorite = false;
    char mode = 0;          // 'D' designer test, 'S' sampler, 'L' live, 0 none
    std::string spoken;     // its label for the screen reader
};

struct CScreenHooks {
    virtual ~CScreenHooks() = default;
    // A status text of two lines at a level (higher wins) for seconds.
    virtual void DisplayText(const std::string& first, const std::string& second, int level, double seconds) {}
    // An alert: title, message and its actions, the first the default.
    virtual void Alert(const std::string& title, const std::string& message, const std::vector<CMenuAction>& actions) {}
    virtual void ShowMenu(const CMenu& menu) {}
    // A library list ('pres', 'samp' or 'tape') rebuilt, or its marks updated.
    virtual void SyncLibraryItems(int32_t library, bool animated) {}
    virtual void SyncLibraryItemSelection(int32_t library) {}
    // The sampler's editor (its image, the markers and the controls) shows
    // the current sample again.
    virtual void SyncSampler(bool animated) {}
    // The title over a modal screen (the new-sample screen).
    virtual void OverlayTitle(const std::string& title) {}
    // The analog controls move to the settings over seconds.
    virtual void MoveAnalogControls(double seconds) {}
    // Every control and panel shows the settings again.
    virtual void SyncAllGraphics() {}
    // A name field (its control's name) opens with text, in capitals; done
    // gets the new name.
    virtual void EditName(const std::string& field, const std::string& text, std::function<void(const std::string&)> done) {}
    // A file to share (a path in the temporary folder) with its type text.
    virtual void ShareFile(const std::string& path, const std::string& typeText, const std::string& anchor) {}
    // A file to pick (its extension), for picked.
    virtual void PickFile(const std::string& title, const std::string& extension, std::function<void(const std::string&)> picked) {}
    // An address opened in the user's browser (the online manual, a link),
    // with the notice's title.
    virtual void OpenURL(const std::string& url, const std::string& title) {}
    // The pasteboard's data of a type, if any.
    virtual std::optional<std::vector<uint8_t>> PasteboardData(const std::string& type) { return std::nullopt; }

    // The hooks a unit has before a screen attaches.
    static CScreenHooks& Silent()
    {
        static CScreenHooks silent;
        return silent;
    }
};

} // namespace lw
