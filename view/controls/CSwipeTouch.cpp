/*
 * CSwipeTouch keeps one pressed child in m_view and the finger's last point in m_P. Each move
 * hit-tests the new point, and when the child there changes, Press ends the old child and begins
 * the new one; long jumps are walked in steps. CMultiTouch works out, on each call, the set of
 * children under all its live fingers. It compares that set with m_touchedViews to send begins,
 * moves and ends. Both set m_touchMode to kThru while hit-testing, so HitTest yields children
 * rather than this view, and then restore it.
 */
#include "view/controls/CSwipeTouch.h"

#include "view/controls/CControlCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lw {

namespace {
void Forward(UIView* child, int32_t phase, const UITouchSet& touches, const UIEvent* event)
{
    if (!child)
        return;
    // Any phase other than begin or move is delivered as an end.
    if (phase == codes::kBega)
        child->TouchesBegan(touches, event);
    else if (phase == codes::kMove)
        child->TouchesMoved(touches, event);
    else
        child->TouchesEnded(touches, event);
}
} // namespace

// ---- CSwipeTouch ----------------------------------------------------------------

void CSwipeTouch::setUp()
{
    setUpWithDefaultParams({{"Touch", "Endpoint"}, {"VoiceOver", "Interaction"}});
    m_clipTouchToBounds = HasParam("ClipTouchToBounds");
    char* end = nullptr;
    const std::string t = Param("MaxTrack", "1e10");
    const float mt = std::strtof(t.c_str(), &end);
    // An unparsable, zero or negative MaxTrack falls back to 1e10, so a jump is walked in steps
    // only when it is that long.
    m_maxTrack = end != t.c_str() && mt > 0 ? mt : 1e10f;
}

std::shared_ptr<UIView> CSwipeTouch::ChildAt(CGPoint p, const UIEvent* event)
{
    auto hit = HitTest(p, event);
    // A hit on this view itself counts as no child.
    return hit.get() == this ? nullptr : hit;
}

void CSwipeTouch::Press(std::shared_ptr<UIView> child, const UITouchSet& touches, const UIEvent* event)
{
    auto old = m_view.lock();
    // Pressing the same child again neither ends nor restarts it, so sliding within one key keeps
    // that key held.
    if (old == child)
        return;
    // The old child is ended before the new one begins, so at most one child is pressed at a time.
    Forward(old.get(), codes::kEnd, touches, event);
    m_view = child;
    Forward(child.get(), codes::kBega, touches, event);
}

void CSwipeTouch::touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event)
{
    if (touches.empty())
        return;
    if (phase == codes::kCanc) // a cancelled finger presses nothing more
        phase = codes::kEnd;
    CGPoint L = touches[0]->LocationInView(this);
    if (m_clipTouchToBounds) {
        // Clamping to a slightly inset rectangle keeps a point on the edge strictly inside the
        // bounds for the hit test.
        const CGRect b = Bounds().Inset(0.001);
        L.x = std::clamp(L.x, b.MinX(), b.MaxX());
        L.y = std::clamp(L.y, b.MinY(), b.MaxY());
    }
    const int32_t mode = m_touchMode;
    m_touchMode = codes::kThru; // hit tests find only the children
    m_lastHitTests = 0;
    if (phase == codes::kBega) {
        m_P = L;
        auto hit = ChildAt(L, event);
        m_view = hit;
        Forward(hit.get(), codes::kBega, touches, event);
    } else if (phase == codes::kMove) {
        auto hit = ChildAt(L, event);
        // Still on the same child, or still on none, so this is a plain move.
        if (hit == m_view.lock()) {
            Forward(hit.get(), codes::kMove, touches, event);
        } else {
            const double D = std::hypot(L.x - m_P.x, L.y - m_P.y);
            // A NaN distance also takes the single-press branch, since the comparison fails.
            if (!(D >= m_maxTrack) || !std::isfinite(D)) {
                Press(hit, touches, event);
            } else {
                // Example: MaxTrack 20 and a jump of 70 points give n = round(3.5) = 4 steps of
                // 17.5 points. Each step is hit-tested and pressed in order, so every child
                // crossed is begun and then ended. n stays between 1 and kMaxSteps.
                const int n = static_cast<int>(std::clamp(std::round(D / m_maxTrack), 1.0, double(kMaxSteps)));
                for (int i = 1; i <= n; ++i) {
                    const double f = static_cast<double>(i) / n;
                    const CGPoint q{m_P.x + (L.x - m_P.x) * f, m_P.y + (L.y - m_P.y) * f};
                    ++m_lastHitTests;
                    Press(ChildAt(q, event), touches, event);
                }
            }
        }
        // Updated after every move, so the next walk starts from this event's point.
        m_P = L;
    } else {
        // End and cancel both end the pressed child and forget it.
        Forward(m_view.lock().get(), codes::kEnd, touches, event);
        m_view.reset();
    }
    m_touchMode = mode;
}

// ---- CMultiTouch ----------------------------------------------------------------

void CMultiTouch::setUp() { setUpWithDefaultParams({{"Touch", "Endpoint"}, {"VoiceOver", "Interaction"}}); }

void CMultiTouch::touchesPhase(int32_t, const UITouchSet& touches, const UIEvent* event)
{
    // Every finger on this container, whichever of them this call is about.
    UITouchSet mine;
    // Fingers already on this view are gathered from the event too, so a call about one finger
    // still counts the others that are held.
    if (event)
        for (ui::UITouch* t : event->m_allTouches)
            if (t && t->m_view.lock().get() == this)
                mine.push_back(t);
    for (ui::UITouch* t : touches)
        if (std::find(mine.begin(), mine.end(), t) == mine.end())
            mine.push_back(t);

    const int32_t mode = m_touchMode;
    m_touchMode = codes::kThru;
    std::vector<std::shared_ptr<UIView>> now, began, moved;
    auto was = [&](const std::shared_ptr<UIView>& v) {
        for (auto& w : m_touchedViews)
            if (w.lock() == v)
                return true;
        return false;
    };
    for (ui::UITouch* t : mine) {
        // Lifted fingers press nothing, so their child drops out of the new set and is ended
        // below.
        if (t->m_phase == ui::UITouchPhase::Ended || t->m_phase == ui::UITouchPhase::Cancelled)
            continue;
        auto hit = HitTest(t->LocationInView(this), event);
        if (!hit || hit.get() == this)
            continue;
        if (std::find(now.begin(), now.end(), hit) != now.end())
            continue; // under two fingers: pressed once
        now.push_back(hit);
        const bool thisCall = std::find(touches.begin(), touches.end(), t) != touches.end();
        // A child newly under a finger is begun. A held child whose finger moved in this call gets
        // a move. A held child whose finger this call does not involve gets nothing.
        if (!was(hit))
            began.push_back(hit);
        else if (thisCall && t->m_phase == ui::UITouchPhase::Moved)
            moved.push_back(hit);
    }
    // The mode is restored before any child is told.
    m_touchMode = mode;
    // Each child receives the whole finger set, not only the finger on it.
    for (auto& v : began)
        v->TouchesBegan(mine, event);
    for (auto& v : moved)
        v->TouchesMoved(mine, event);
    // Children pressed last time that are no longer under a live finger are ended; expired
    // references are skipped.
    for (auto& w : m_touchedViews)
        if (auto v = w.lock(); v && std::find(now.begin(), now.end(), v) == now.end())
            v->TouchesEnded(mine, event);
    m_touchedViews.assign(now.begin(), now.end());
}

} // namespace lw
