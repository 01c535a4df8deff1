#pragma once
// A rate limiter for notices and log lines: true at most about once every
// interval seconds per key, keeping to the rhythm of the first call (a key
// that falls more than two intervals behind starts afresh). Up to 100 keys;
// a new key beyond them is refused.
//
// [main thread]

#include <cstdint>

namespace lw {

// key 0 stands for the calling site. The site comes from the builtins that
// both GCC and clang 14 have (clang 14 lacks what std::source_location needs
// from libstdc++ 12).
bool OnceEvery(double interval, uintptr_t key = 0, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());

// The same with the time given, for tests.
bool OnceEveryAt(double now, double interval, uintptr_t key);

} // namespace lw
