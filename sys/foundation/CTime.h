#pragma once
// Host-clock helpers and the display timer: a 60 Hz tick run on the main
// queue, standing in for a display link.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace lw {

class CTime {
public:
    // A running display timer. The main queue keeps it alive until it is
    // invalidated, as a run loop keeps a display link.
    class Timer {
    public:
        // [any thread]; no tick starts after it returns on the main thread.
        void Invalidate() { m_valid.store(false, std::memory_order_release); }
        bool IsValid() const { return m_valid.load(std::memory_order_acquire); }

    private:
        friend class CTime;
        std::atomic<bool> m_valid{true};
        std::function<void()> m_block;
        double m_due = 0;
    };

    static constexpr double kDisplayRate = 60.0;

    // Seconds per host clock tick (the clock counts nanoseconds).
    static double SecPerHostTick();
    // Host time in seconds.
    static double Host();
    // [main thread] Calls block on the main queue once per display refresh
    // (60 Hz) until the returned timer is invalidated. Ticks that fall behind
    // are dropped, not bunched.
    static std::shared_ptr<Timer> DisplayTimer(std::function<void()> block);
    // Splits seconds into hours, minutes and seconds after rounding down
    // (rounding FourCC("down")), up ("up") or to nearest (anything else);
    // returns the rounded total.
    static int64_t FtoHMS(double seconds, int& h, int& m, int& s, int32_t rounding);

private:
    static void Schedule(std::shared_ptr<Timer> timer);
};

} // namespace lw
