#pragma once
// A rate limiter for notices and log lines: true at most about once every
// interval seconds per key, keeping to the rhythm of the first call (a key
// that falls more than two intervals behind starts afresh). Up to 100 keys;
// a new key beyond them is refused.
//
// [main thread]

#include <cstdint>
#include <source_location>

namespace lw {

// key 0 stands for the calling site.
bool OnceEvery(double interval, uintptr_t key = 0, std::source_location site = std::source_location::current());

// The same with the time given, for tests.
bool OnceEveryAt(double now, double interval, uintptr_t key);

} // namespace lw
