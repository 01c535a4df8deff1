#pragma once
// The built-in settings table: constants both programs (the unit and the app)
// read by key, where a phone app would read its property list. Engine rate and
// channel counts, the own-app marker, channel capabilities per unit kind, the
// app group and library folder names.

#include "sys/foundation/CPlist.h"

#include <string_view>

namespace lw {

struct CGlobals {
    // [any thread] The entry under key, or defaultValue when there is none.
    static CPlist Info(std::string_view key, const CPlist& defaultValue = CPlist());
    // The version the running program writes under "Version".
    static constexpr const char* AppVersion = "5.0";
};

} // namespace lw
