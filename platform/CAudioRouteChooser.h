#pragma once
// Choosing where the sound comes from and goes to. Only our own app owns the
// audio connections, so the chooser has two roles. In the unit (role 'unit')
// a route button only stores a request, "<type>|{{x, y}, {w, h}}", under
// "CAudioRouteChooser" in the shared defaults. In the app (role 'app') the
// chooser watches that key, opens the menu the request names at the button's
// place, and clears the key, so the same button works again.
//
// Types: "I" the input menu, "O" and "A" the output menu, "B" the Bluetooth
// choices, "S" the desktop's sound settings. The menus are data for the
// screen (titles, check marks, what each entry does), handed to a hook; an
// input or output entry connects our JACK ports to the chosen device's.
//
// [main thread] Everything; the defaults report on the main thread too.

#include "sys/audio/CJackRoutes.h"
#include "sys/defaults/CUserDefaults.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

struct CRouteRect {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const CRouteRect&) const = default;
};

// "{{x, y}, {w, h}}", the rectangle text both roles write and read.
std::string RouteRectText(const CRouteRect& r);
// Nothing unless the text is exactly that form with finite numbers.
std::optional<CRouteRect> ParseRouteRect(std::string_view text);

// A request value split at its bar: nothing unless there are exactly two parts.
struct CRouteRequest {
    std::string type;
    std::string rect;
};
std::optional<CRouteRequest> ParseRouteRequest(std::string_view value);

struct CRouteMenuEntry {
    std::string title;           // with "✓ " in front for the current choice
    // Empty for "Cancel"; an action runs while its chooser still exists.
    std::function<void()> action;
};

struct CRouteMenu {
    std::string title;
    std::string message;
    CRouteRect anchor; // where the button is; no width: anywhere on the view
    std::vector<CRouteMenuEntry> entries;
};

struct CRouteChooserHooks {
    virtual ~CRouteChooserHooks() = default;
    virtual void ShowMenu(const CRouteMenu& menu) {}
    // The desktop's own sound settings, where devices and their profiles are set.
    virtual void OpenSoundSettings() {}
};

class CAudioRouteChooser {
public:
    static constexpr const char* kRouteKey = "CAudioRouteChooser";
    // Which Bluetooth devices the menus offer: 'off' none, 'a2dp' speakers and
    // headphones in their high-quality profile, 'hfp' headsets with their
    // microphone, 'all' both.
    static int32_t blueToothOptions();
    static void setBlueToothOptions(int32_t code);

    // role 'unit' or 'app'. Clears the request key; the app's chooser
    // watches it. routes, for the app, is our JACK client's view of the
    // ports, and ourInputs/ourOutputs our program's own port names.
    CAudioRouteChooser(int32_t role, std::shared_ptr<CUserDefaults> defaults, CRouteChooserHooks* hooks,
        CJackRoutes* routes = nullptr, std::vector<std::string> ourInputs = {}, std::vector<std::string> ourOutputs = {});
    ~CAudioRouteChooser();
    CAudioRouteChooser(const CAudioRouteChooser&) = delete;
    CAudioRouteChooser& operator=(const CAudioRouteChooser&) = delete;

    int32_t Role() const { return m_role; }

    // A route button was pressed; its frame in window coordinates.
    void open(std::string_view type, const CRouteRect& buttonFrame);
    // [app] A request: opens the menu at the rectangle (a text that is no
    // rectangle anchors it anywhere on the view).
    void open(std::string_view type, std::string_view windowRect);
    // [app] Builds the menu of a type and hands it to the hook.
    void chooseType(std::string_view type, const CRouteRect& location);

private:
    void RequestChanged();
    CRouteMenu InputMenu(const CRouteRect& at);
    CRouteMenu OutputMenu(const CRouteRect& at);
    CRouteMenu BluetoothMenu(const CRouteRect& at);
    bool Offered(const CAudioPortInfo& port) const;

    int32_t m_role;
    std::shared_ptr<CUserDefaults> m_defaults;
    std::string m_routeKey = kRouteKey;
    CRouteChooserHooks* m_hooks;
    CJackRoutes* m_routes;
    std::vector<std::string> m_ourInputs, m_ourOutputs;
    CUserDefaults::ObserverToken m_token = 0;
};

} // namespace lw
