// The route request a unit leaves in the shared defaults for our app: any
// value is read, and one that reads as a request opens its menu (on a chooser
// without a sound server, so only the menu's data is built).

#include "platform/CAudioRouteChooser.h"
#include "sys/foundation/FourCC.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Menus : lw::CRouteChooserHooks {
    void ShowMenu(const lw::CRouteMenu& menu) override
    {
        if (menu.entries.empty())
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Menus menus;
    static lw::CAudioRouteChooser app(lw::FourCC("app"), nullptr, &menus);
    const std::string value(reinterpret_cast<const char*>(data), size);
    if (const auto request = lw::ParseRouteRequest(value)) {
        if (const auto rect = lw::ParseRouteRect(request->rect))
            if (!std::isfinite(rect->x + rect->y + rect->w + rect->h))
                std::abort();
        app.open(request->type, request->rect);
    }
    return 0;
}
