#pragma once
// The value animator: one shared table of at most 256 running
// animations of floats (a view's visual value), stepped once per display
// refresh by the 60 Hz display tick of CTime on the main queue. The tick
// exists only while animations run. A full table makes a change immediate.
// Main thread; the table is guarded by a mutex, and step callbacks run with
// it held: they must not start or stop animations.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "sys/foundation/CTime.h"

namespace lw {

class CAnimator {
public:
    using Step = std::function<void(float)>;
    static constexpr int kSlots = 256;

    static CAnimator& Get();

    // Animates *target to end over seconds with curve ('sine', 'esot', else
    // linear), calling step after each change. False only when the table is
    // full (the end value is then written at once and step called once).
    bool Start(float* target, Step step, float end, float seconds, int32_t curve);
    // Every float gets its end value, its step runs, the table empties.
    void Stop();
    // Forgets the animations of target without touching it (its owner goes away).
    void Forget(const float* target);
    // One display tick (called by the display timer; tests may call it).
    void Timer();
    void Delete(int slot);

    int Count() const;
    bool HasDisplayTimer() const { return m_link != nullptr; }
    // Tests: the clock the animator reads (host seconds by default).
    void SetClock(std::function<double()> clock);

private:
    CAnimator() = default;
    double Now() const { return m_clock ? m_clock() : CTime::Host(); }

    struct Slot {
        float* target = nullptr;
        Step step;
        double start = 0;
        float from = 0, to = 0, duration = 0;
        int32_t curve = 0;
    };
    mutable std::recursive_mutex m_mutex;
    std::array<Slot, kSlots> m_slots;
    int m_n = 0;
    std::shared_ptr<CTime::Timer> m_link;
    std::function<double()> m_clock;
};

} // namespace lw
