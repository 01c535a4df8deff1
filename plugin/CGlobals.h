#pragma once
// The built-in settings table: constants both programs (the unit and the app)
// read by key, where a phone app would read its property list. Engine rate and
// channel counts, the own-app marker, channel capabilities per unit kind, the
// app group and library folder names.

#include "sys/foundation/CPlist.h"

#include <memory>
#include <string_view>

namespace lw {
class CUserDefaults;
}

namespace lw {

struct CGlobals {
    // [any thread] The entry under key, or defaultValue when there is none.
    static CPlist Info(std::string_view key, const CPlist& defaultValue = CPlist());
    // The version the running program writes under "Version". A library
    // written by another version gets the factory entries new to it, so
    // this moves whenever the factory content grows (5.1: TEST KEYS).
    static constexpr const char* AppVersion = "5.1";
    // [main thread] The app group's shared defaults (the suite named by
    // "Defaults"), one object per process while any unit holds it: a plug-in
    // that unloads leaves no watcher thread running behind.
    static std::shared_ptr<CUserDefaults> UserDefaults();
};

} // namespace lw
