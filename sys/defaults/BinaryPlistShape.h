#pragma once
// The outline of a binary property list, measured before libplist parses it.
// The parser descends by recursion and follows every reference anew, so a
// file of a few hundred kilobytes can nest deep enough to overflow the stack,
// and a tiny one can share one array down so many paths that spelling the
// tree out exhausts memory. This walk reads only the trailer, the offset
// table and the container headers, visits each object once and uses no
// recursion, so it is safe on any bytes.

#include <cstdint>
#include <span>
#include <string>

namespace lw {

// True when no container holds itself, containers nest at most maxDepth
// deep, and the tree spelled out (every reference followed, dictionary keys
// included) holds at most maxValues values. Otherwise false with a one-line
// reason. Leaf objects are not looked into; the parser checks those.
bool BinaryPlistWithin(std::span<const uint8_t> bytes, int maxDepth, uint64_t maxValues, std::string& error);

} // namespace lw
