#pragma once
// The name a misspelt one was meant to be, for "did you mean" in the tools'
// messages: the closest by edit distance, letter case aside, when it is
// close enough (a third of the name's letters, at least three).

#include <string>
#include <string_view>
#include <vector>

namespace lw {

// The one of names closest to name, the first of equals, or "" when none is
// close.
std::string NearestName(std::string_view name, const std::vector<std::string>& names);

} // namespace lw
