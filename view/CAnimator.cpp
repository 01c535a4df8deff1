/*
 * Keeps a fixed table of float animations, one slot per target pointer, packed at the front and
 * kept dense by Delete shifting later slots down. Start fills or reuses a slot and creates the
 * display timer on demand. Each Timer tick writes eased values, calls the step callbacks, deletes
 * finished slots and drops the timer once the table is empty. Stop and Forget empty the table
 * early, with or without writing end values.
 */
#include "view/CAnimator.h"

#include "sys/foundation/FourCC.h"

#include <cmath>

namespace lw {

CAnimator& CAnimator::Get()
{
    static CAnimator* a = new CAnimator(); // for the life of the process
    return *a;
}

void CAnimator::SetClock(std::function<double()> clock)
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    m_clock = std::move(clock);
}

int CAnimator::Count() const
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    return m_n;
}

// Removes slot i by shifting every later slot down one place, so slots stay packed in [0, m_n); an
// index outside that range, such as the -1 that Start passes for a target it does not hold, does
// nothing.
void CAnimator::Delete(int i)
{
    if (i < 0 || i >= m_n)
        return;
    for (int k = i; k + 1 < m_n; ++k)
        m_slots[static_cast<size_t>(k)] = std::move(m_slots[static_cast<size_t>(k + 1)]);
    --m_n;
    m_slots[static_cast<size_t>(m_n)] = Slot{};
}

bool CAnimator::Start(float* target, Step step, float end, float seconds, int32_t curve)
{
    if (!target)
        return false;
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    int slot = -1;
    for (int i = 0; i < m_n; ++i)
        if (m_slots[static_cast<size_t>(i)].target == target)
            slot = i;
    // Durations under 0.01 s finish at once, and so does NaN, which fails every comparison: any
    // running animation of the target is dropped, and the end value is written and reported.
    if (!(seconds >= 0.01f)) {
        Delete(slot);
        *target = end;
        if (step)
            step(end);
        return true;
    }
    if (slot < 0 && m_n >= kSlots) {
        *target = end;
        if (step)
            step(end);
        return false;
    }
    if (slot < 0)
        slot = m_n++;
    Slot& s = m_slots[static_cast<size_t>(slot)];
    s.target = target;
    s.step = std::move(step);
    s.from = *target; // a running animation restarts from where it is
    s.to = end;
    s.duration = seconds;
    s.curve = curve;
    s.start = Now();
    if (!m_link)
        m_link = CTime::DisplayTimer([this]() { Timer(); });
    return true;
}

void CAnimator::Timer()
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    const double now = Now();
    static constexpr int32_t kSine = FourCC("sine"), kEsot = FourCC("esot");
    for (int i = 0; i < m_n; ++i) {
        Slot& s = m_slots[static_cast<size_t>(i)];
        const double t = now - s.start;
        float v;
        const bool done = t >= s.duration;
        if (done) {
            v = s.to;
        } else {
            // Eases the elapsed fraction. At half time linear gives 0.5, 'sine' gives 0.5 -
            // 0.5cos(pi/2) = 0.5 and 'esot' gives sin(pi/4) ≈ 0.707, so from 0 to 10 an 'esot'
            // value stands at about 7.07.
            const double gg = t / s.duration;
            double f = gg;
            if (s.curve == kEsot)
                f = std::sin(gg * M_PI / 2);
            else if (s.curve == kSine)
                f = 0.5 - 0.5 * std::cos(gg * M_PI);
            v = static_cast<float>(s.from + (s.to - s.from) * f);
        }
        *s.target = v;
        if (s.step)
            s.step(v);
        // The slot that moves into this place waits for the next tick.
        if (done)
            Delete(i);
    }
    if (m_n == 0 && m_link) {
        m_link->Invalidate();
        m_link.reset();
    }
}

void CAnimator::Stop()
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    for (int i = 0; i < m_n; ++i) {
        Slot& s = m_slots[static_cast<size_t>(i)];
        *s.target = s.to;
        if (s.step)
            s.step(s.to);
    }
    while (m_n > 0)
        Delete(m_n - 1);
    if (m_link) {
        m_link->Invalidate();
        m_link.reset();
    }
}

void CAnimator::Forget(const float* target)
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    for (int i = 0; i < m_n; ++i)
        if (m_slots[static_cast<size_t>(i)].target == target) {
            Delete(i);
            break;
        }
}

} // namespace lw
