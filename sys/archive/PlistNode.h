#pragma once
// Our value trees as libplist nodes: the one place the XML and the binary
// writers turn a CPlist into what libplist writes, and the owner that frees
// a node tree. Private to this library.

#include "sys/foundation/CPlist.h"

#include <plist/plist.h>

#include <memory>
#include <string>

namespace lw {

struct PlistFree {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct PlistNodeRules {
    // Text cut at a NUL and made well-formed UTF-8 (the binary form, which
    // libplist would otherwise write so that no reader takes it back).
    bool cleanText = false;
    // A number that is not finite refused (the XML form has no way to say it).
    bool finiteNumbersOnly = false;
};

// The node tree of value; null, with the reason in error, for a tree nested
// deeper than kMaxPlistDepth, a date outside what libplist holds (32-bit
// seconds: the years 1933 to 2069), or what the rules refuse.
plist_t PlistNodeFrom(const CPlist& value, const PlistNodeRules& rules, std::string& error);

} // namespace lw
