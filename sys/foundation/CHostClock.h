#pragma once
// The host clock: monotonic seconds since an arbitrary origin. Safe on any
// thread, including the render thread.

#include <ctime>

namespace lw {

struct CHostClock {
    static double Seconds()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
    }
};

} // namespace lw
