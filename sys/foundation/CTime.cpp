/*
 * Reads the host clock, splits seconds into hours, minutes and seconds, and runs the display timer
 * as a chain of one-shot posts on the main queue, each post scheduling the next.
 */
#include "sys/foundation/CTime.h"

#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/foundation/FourCC.h"

#include <algorithm>
#include <cmath>

namespace lw {

double CTime::SecPerHostTick()
{
    static const double kSec = 1e-9;
    return kSec;
}

double CTime::Host() { return CHostClock::Seconds(); }

void CTime::Schedule(std::shared_ptr<Timer> timer)
{
    // A due time that has already passed gives a zero delay, so the tick is posted at once.
    const double delay = std::max(0.0, timer->m_due - Host());
    CMainQueue::Get().PostAfter(delay, [timer]() {
        if (!timer->IsValid())
            return;
        timer->m_block();
        // The block may invalidate its own timer, so validity is checked again before the next
        // tick is scheduled.
        if (!timer->IsValid())
            return;
        const double period = 1.0 / kDisplayRate;
        const double now = Host();
        timer->m_due += period;
        // If the block ran late and due plus one period (about 16.7 ms) is already past, the next
        // tick is one period from now, so missed ticks are skipped rather than run back to back.
        if (timer->m_due <= now)
            timer->m_due = now + period;
        Schedule(timer);
    });
}

std::shared_ptr<CTime::Timer> CTime::DisplayTimer(std::function<void()> block)
{
    auto timer = std::make_shared<Timer>();
    timer->m_block = std::move(block);
    timer->m_due = Host() + 1.0 / kDisplayRate;
    Schedule(timer);
    return timer;
}

int64_t CTime::FtoHMS(double seconds, int& h, int& m, int& s, int32_t rounding)
{
    double r;
    if (rounding == FourCC("down"))
        r = std::floor(seconds);
    else if (rounding == FourCC("up"))
        r = std::ceil(seconds);
    else
        r = std::round(seconds);
    const int64_t total = static_cast<int64_t>(r);
    h = static_cast<int>(total / 3600);
    // For 3725.4 s rounded to nearest: total 3725, h 1, m 62 - 60 = 2, s 5.
    m = static_cast<int>(total / 60 - 60 * static_cast<int64_t>(h));
    s = static_cast<int>(total % 60);
    return total;
}

} // namespace lw
