/*
 * Scrolls horizontally in response to touches, the wheel and offset calls, and every one of them
 * changes the offset through SetX, so didScroll fires only on a real change. A lifted finger or a
 * quiet wheel goes to Release, which picks a glide. The glide is either a 0.3 s ease-out to a
 * target (a page, or the clamped end) or a coast that loses speed to friction. Run starts a
 * display timer, and Step advances the current glide once per frame. Step drops the timer once
 * nothing glides and no wheel countdown is pending. A touch, or an offset set without animation,
 * clears m_gliding, which stops the next Step.
 */
#include "view/controls/CScrollView.h"

#include <algorithm>
#include <cmath>

namespace lw {

namespace {
// Past an end the content follows the finger less and less, never more than
// a page: the platform's rubber band.
double RubberBand(double over, double page)
{
    // A zero, negative or NaN page gives no overshoot, so content in a view without width stays
    // pinned at the end.
    if (!(page > 0))
        return 0;
    const double s = over < 0 ? -1 : 1;
    // Example: page 100 and over 100 give 1 - 1/(0.55 + 1) ≈ 0.355, so the content moves 35.5
    // points. As over grows the result tends towards page but never reaches it, and s puts the
    // sign back.
    return s * (1 - 1 / (std::fabs(over) * 0.55 / page + 1)) * page;
}
constexpr double kGlideSeconds = 0.3;
constexpr double kFlickSpeed = 300;  // points per second that turn a page
constexpr double kFriction = 0.998;  // speed kept per millisecond of coasting
} // namespace

void CScrollView::SetContentSize(ui::CGSize s)
{
    m_contentSize = {std::max(0.0, s.width), std::max(0.0, s.height)};
}

void CScrollView::SetX(double x)
{
    // Non-finite targets are ignored, and an unchanged x sends no didScroll.
    if (!std::isfinite(x) || x == Bounds().x)
        return;
    SetBoundsOrigin({x, Bounds().y});
    if (m_didScroll)
        m_didScroll();
}

void CScrollView::SetContentOffset(ui::CGPoint p, bool animated)
{
    if (animated) {
        GlideTo(p.x);
        return;
    }
    m_gliding = false;
    SetX(p.x);
}

void CScrollView::Run()
{
    // Only one timer runs at a time, so calling Run while it is valid adds nothing.
    if (m_timer && m_timer->IsValid())
        return;
    // The timer holds only a weak reference, so its callback does nothing once the view is gone.
    std::weak_ptr<UIView> weak = weak_from_this();
    m_timer = CTime::DisplayTimer([weak] {
        if (auto v = weak.lock())
            static_cast<CScrollView*>(v.get())->Step();
    });
}

void CScrollView::GlideTo(double x)
{
    m_gliding = true;
    m_toTarget = true;
    m_from = Bounds().x;
    m_to = x;
    m_progress = 0;
    Run();
}

bool CScrollView::Step()
{
    // The wheel countdown is set to 0 by a fractional wheel step and counted up here each frame.
    // After 9 frames without wheel input, and not during a drag, the offset is released to settle
    // and the countdown is switched off with -1.
    if (m_wheelQuiet >= 0 && ++m_wheelQuiet > 8 && !m_dragging) {
        m_wheelQuiet = -1;
        Release();
    }
    if (!m_gliding) {
        // The timer is kept while the wheel countdown runs so that the countdown can reach
        // Release.
        if (m_wheelQuiet < 0 && m_timer) {
            m_timer->Invalidate();
            m_timer.reset();
        }
        return m_wheelQuiet >= 0;
    }
    if (m_toTarget) {
        // Each frame adds (1/60)/0.3 ≈ 0.056, so a glide lasts 18 frames. The cubic ease-out moves
        // fast at first and lands exactly on m_to at progress 1.
        m_progress = std::min(1.0, m_progress + kFrame / kGlideSeconds);
        const double e = 1 - std::pow(1 - m_progress, 3);
        SetX(m_from + (m_to - m_from) * e);
        if (m_progress < 1)
            return true;
    } else {
        // Friction is given per millisecond: 0.998^16.7 ≈ 0.967, so about 3.3% of the speed is
        // lost each frame.
        m_velocity *= std::pow(kFriction, kFrame * 1000);
        const double x = Bounds().x + m_velocity * kFrame;
        // Coasting past an end first shows the overshot position, then becomes a target glide back
        // to the clamped end.
        if (x < 0 || x > MaxX()) { // ran into an end: spring back to it
            SetX(x);
            GlideTo(std::clamp(x, 0.0, MaxX()));
            return true;
        }
        SetX(x);
        // Below 5 points per second the coast stops where it is.
        if (std::fabs(m_velocity) > 5)
            return true;
    }
    m_gliding = false;
    if (m_didEndDecelerating)
        m_didEndDecelerating();
    // The second pass takes the not-gliding branch and stops the timer when no wheel countdown is
    // pending, unless didEndDecelerating started a new glide, which then steps at once.
    return Step();
}

void CScrollView::Release()
{
    const double page = Bounds().width, x = Bounds().x;
    if (m_paging && page > 0) {
        // The index of the last page, rounded to a whole page: MaxX 300 with page 100 gives 3.
        const double last = std::floor(MaxX() / page + 0.5);
        double p = x / page;
        // Faster than 300 points per second, the target is the next page boundary in the direction
        // of motion; slower, it is the nearest boundary. Example: page 100, x 130 and velocity 400
        // give p = 2.
        p = m_velocity > kFlickSpeed ? std::floor(p) + 1 : m_velocity < -kFlickSpeed ? std::ceil(p) - 1 : std::round(p);
        // A flick turns one page from where the drag began, never more.
        const double began = std::round(m_startOffset / page);
        // Continuing the example: if the drag began at offset 0, p = 2 is clamped to 1.
        p = std::clamp(p, std::max(0.0, began - 1), std::min(last, began + 1));
        GlideTo(p * page);
    } else if (x < 0 || x > MaxX()) {
        GlideTo(std::clamp(x, 0.0, MaxX()));
    } else {
        // When not paging and inside the range, the content coasts with the release velocity.
        m_gliding = true;
        m_toTarget = false;
        Run();
    }
}

void CScrollView::TouchesBegan(const ui::UITouchSet& touches, const ui::UIEvent*)
{
    if (touches.empty())
        return;
    if (m_didTouch)
        m_didTouch();
    m_gliding = false; // a touch stops a glide where it is
    m_dragging = false;
    // Resetting the velocity here means a tap that never moves releases with no speed.
    m_startOffset = Bounds().x;
    // Only the first touch in the set is followed.
    m_startFinger = m_lastFinger = touches[0]->m_location.x;
    m_lastTime = touches[0]->m_timestamp;
    m_velocity = 0;
}

void CScrollView::TouchesMoved(const ui::UITouchSet& touches, const ui::UIEvent*)
{
    if (touches.empty())
        return;
    const ui::UITouch& t = *touches[0];
    const double fx = t.m_location.x;
    if (!std::isfinite(fx))
        return;
    if (!m_dragging) {
        // Taken over from a subview: the drag began where the touch did.
        m_dragging = true;
        m_gliding = false;
        m_startOffset = Bounds().x;
        // A non-finite start location falls back to the current point, so the take-over causes no
        // jump.
        m_startFinger = std::isfinite(t.m_startLocation.x) ? t.m_startLocation.x : fx;
        m_lastFinger = fx;
        m_lastTime = t.m_timestamp;
    }
    const double dt = t.m_timestamp - m_lastTime;
    // Velocity is a running average, half old and half new. It uses the last point minus the
    // current one because content moves against the finger. Events less than 1 ms apart are
    // skipped so that a tiny dt cannot blow the value up.
    if (dt > 0.001)
        m_velocity = 0.5 * m_velocity + 0.5 * (m_lastFinger - fx) / dt;
    m_lastFinger = fx;
    m_lastTime = t.m_timestamp;
    // The offset follows the finger's total travel since the drag began, not a sum of steps, so it
    // cannot drift.
    const double x = m_startOffset - (fx - m_startFinger);
    const double page = Bounds().width;
    // Beyond either end, only the overshoot measured from that end is rubber-banded.
    SetX(x < 0 ? RubberBand(x, page) : x > MaxX() ? MaxX() + RubberBand(x - MaxX(), page) : x);
}

void CScrollView::TouchesEnded(const ui::UITouchSet&, const ui::UIEvent*)
{
    const bool dragged = m_dragging;
    m_dragging = false;
    // A tap without a drag still releases when the content sits outside its range, for example
    // after a glide stopped mid-overshoot, so it springs back.
    if (dragged || Bounds().x < 0 || Bounds().x > MaxX())
        Release();
}

void CScrollView::TouchesCancelled(const ui::UITouchSet& t, const ui::UIEvent* e) { TouchesEnded(t, e); }

bool CScrollView::ShouldTakeTouch(const ui::UITouch& t)
{
    // The view takes the touch over only when there is content to scroll and the finger has moved
    // more than kTakeOverDistance horizontally from its start.
    return IsUserInteractionEnabled() && MaxX() > 0 &&
           std::fabs(t.m_location.x - t.m_startLocation.x) > kTakeOverDistance;
}

void CScrollView::ScrollWheel(double dx, double dy, bool)
{
    // A vertical wheel scrolls this horizontal content too; away = forward.
    const double d = std::fabs(dx) > std::fabs(dy) ? dx : -dy;
    const double page = Bounds().width;
    if (!std::isfinite(d) || d == 0 || !(page > 0))
        return;
    if (std::fabs(d) >= 1 && m_paging) {
        // Counting from the target of a glide already under way lets rapid notches add up pages
        // instead of restarting from the current offset.
        const double base = m_gliding && m_toTarget ? m_to : Bounds().x;
        const double p = std::round(base / page) + (d > 0 ? 1 : -1);
        GlideTo(std::clamp(p * page, 0.0, std::floor(MaxX() / page + 0.5) * page));
        return;
    }
    m_gliding = false;
    m_startOffset = Bounds().x;
    m_velocity = 0;
    // Fractional steps move 40 points per unit, clamped without rubber band, and restart the
    // countdown that lets Step settle the offset.
    SetX(std::clamp(Bounds().x + d * 40, 0.0, MaxX()));
    m_wheelQuiet = 0;
    Run();
}

int PageForKey(const ui::UIKeyPress& key, int page, int numPages)
{
    using ui::UIKey;
    int to = page;
    switch (key.key) {
    case UIKey::Left: case UIKey::Up: case UIKey::PageUp: to = page - 1; break;
    case UIKey::Right: case UIKey::Down: case UIKey::PageDown: to = page + 1; break;
    case UIKey::Home: to = 0; break;
    case UIKey::End: to = numPages - 1; break;
    // Keys other than the paging ones return -1 before any clamping.
    default: return -1;
    }
    // When numPages is 0 or less, the result is clamped to page 0.
    return std::clamp(to, 0, std::max(numPages - 1, 0));
}

} // namespace lw
