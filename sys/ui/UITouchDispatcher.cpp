/*
 * Routes one view tree's input. Each touch id lives in a table from its begin to its end or
 * cancel, and every phase is delivered on its own with an event listing all held touches. The
 * wheel goes to the frontmost accepting view under the point; keys, presses and text go to the
 * focused view only while it lies in this tree. All live dispatchers share UIView's one cancel
 * hook, so disabling a view cancels its touches in every tree.
 */
#include "sys/ui/UITouchDispatcher.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lw::ui {

namespace {
std::vector<UITouchDispatcher*>& Live()
{
    static std::vector<UITouchDispatcher*> live;
    return live;
}
} // namespace

UITouchDispatcher::UITouchDispatcher(std::shared_ptr<UIView> root) : m_root(std::move(root))
{
    Live().push_back(this);
    // Each construction reinstalls the same hook; it reads the list of live dispatchers when it is
    // called, so later dispatchers are included.
    UIView::SetCancelHook([](UIView* v) {
        for (auto* d : Live())
            d->CancelOn(v);
    });
}

UITouchDispatcher::~UITouchDispatcher()
{
    auto& l = Live();
    std::erase(l, this);
    if (l.empty())
        UIView::SetCancelHook(nullptr);
}

void UITouchDispatcher::SetRoot(std::shared_ptr<UIView> root)
{
    // Touches are cancelled before the swap, so the views of the old tree hear the end of each
    // one.
    CancelAll(0);
    m_root = std::move(root);
}

void UITouchDispatcher::Deliver(UITouch& t, UIView& view)
{
    UIEvent e;
    e.m_timestamp = t.m_timestamp;
    // The list includes the touch being delivered, which is already in the table at begin and
    // still in it at end.
    for (auto& [id, touch] : m_touches)
        e.m_allTouches.push_back(touch.get());
    const UITouchSet set{&t};
    switch (t.m_phase) {
    case UITouchPhase::Began: view.TouchesBegan(set, &e); break;
    case UITouchPhase::Moved: view.TouchesMoved(set, &e); break;
    case UITouchPhase::Ended: view.TouchesEnded(set, &e); break;
    case UITouchPhase::Cancelled: view.TouchesCancelled(set, &e); break;
    }
}

namespace {
UIView* WheelTarget(UIView& v, CGPoint p)
{
    if (v.IsHidden() || v.Alpha() < 0.01 || !v.IsUserInteractionEnabled())
        return nullptr;
    // Subviews are tried front to back, deepest first, each with the point mapped into its
    // coordinates; a view that refuses the wheel leaves it to its parent.
    const auto subs = v.Subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (UIView* t = WheelTarget(**it, (*it)->TransformToParent().Invert().Apply(p)))
            return t;
    return v.AcceptsWheel() && v.Bounds().Contains(p) ? &v : nullptr;
}
} // namespace

UIView* UITouchDispatcher::Wheel(CGPoint location, double dx, double dy, bool fine)
{
    if (!m_root || !std::isfinite(dx) || !std::isfinite(dy))
        return nullptr;
    UIView* t = WheelTarget(*m_root, location);
    if (t)
        t->ScrollWheel(dx, dy, fine);
    return t;
}

bool UITouchDispatcher::Key(const UIKeyPress& key)
{
    auto f = UIView::FirstResponder();
    // Keys reach only a focus inside this tree; the result is false when there is none or it
    // declines the key.
    return f && f->Root() == m_root.get() && f->KeyDown(key);
}

bool UITouchDispatcher::Press(const UIPress& press)
{
    if (!m_root)
        return false;
    auto f = UIView::FirstResponder();
    // Starts at the focused view when it lies in this tree, otherwise at the root, and climbs
    // until a view takes the press.
    for (UIView* v = f && f->Root() == m_root.get() ? f.get() : m_root.get(); v; v = v->Superview())
        if (v->Presses(press))
            return true;
    return false;
}

void UITouchDispatcher::Text(const std::string& utf8)
{
    if (auto f = UIView::FirstResponder(); f && f->Root() == m_root.get())
        f->InsertText(utf8);
}

void UITouchDispatcher::MarkedText(const std::string& utf8)
{
    if (auto f = UIView::FirstResponder(); f && f->Root() == m_root.get())
        f->SetMarkedText(utf8);
}

std::shared_ptr<UIView> UITouchDispatcher::Touch(int64_t id, UITouchPhase phase, CGPoint location, double timestamp,
                                                 int tapCount)
{
    if (!m_root)
        return nullptr;
    auto it = m_touches.find(id);
    if (phase == UITouchPhase::Began) {
        if (it != m_touches.end()) // a began without an end: finish the old one first
            Touch(id, UITouchPhase::Cancelled, it->second->m_location, timestamp);
        // Focus is resigned before hit testing, so a touch that lands on nothing still ends text
        // editing.
        if (auto f = UIView::FirstResponder(); f && f->Root() == m_root.get()) {
            const CGPoint q = f->ConvertPointFromView(location, nullptr);
            if (!f->Bounds().Contains(q))
                f->ResignFirstResponder();
        }
        auto hit = m_root->HitTest(location, nullptr);
        if (!hit)
            return nullptr;
        // Another finger on the same view is allowed; a different view, with either side
        // exclusive, refuses the new touch, which is then never recorded.
        for (const auto& [other, held] : m_touches) {
            auto v = held->m_view.lock();
            if (v && v != hit && (v->IsExclusiveTouch() || hit->IsExclusiveTouch()))
                return nullptr;
        }
        auto t = std::make_unique<UITouch>();
        t->m_id = id;
        t->m_phase = phase;
        t->m_location = t->m_previousLocation = t->m_startLocation = location;
        t->m_timestamp = timestamp;
        t->m_tapCount = std::max(1, tapCount);
        t->m_view = hit;
        t->m_root = m_root.get();
        UITouch& ref = *t;
        m_touches[id] = std::move(t);
        Deliver(ref, *hit);
        return hit;
    }
    if (it == m_touches.end())
        return nullptr;
    std::unique_ptr<UITouch>& t = it->second;
    t->m_previousLocation = t->m_location;
    t->m_location = location;
    t->m_timestamp = timestamp;
    t->m_phase = phase;
    auto view = t->m_view.lock();
    if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled) {
        // Still in the table while delivered (it belongs to the event's
        // touches), out of it afterwards.
        UITouch* raw = t.get();
        if (view)
            Deliver(*raw, *view);
        // A handler may re-enter the dispatcher during delivery; looking the id up again and
        // comparing pointers erases only this touch, not a newer one stored under the same id.
        auto again = m_touches.find(id);
        if (again != m_touches.end() && again->second.get() == raw)
            m_touches.erase(again);
        return view;
    }
    if (view && phase == UITouchPhase::Moved) {
        // The nearest ancestor that asks for the touch wins: the holder gets it cancelled, the
        // phase goes back to moved, and from then on the ancestor receives it.
        for (UIView* a = view->Superview(); a; a = a->Superview())
            if (a->ShouldTakeTouch(*t)) {
                t->m_phase = UITouchPhase::Cancelled;
                Deliver(*t, *view);
                t->m_phase = UITouchPhase::Moved;
                view = a->shared_from_this();
                t->m_view = view;
                break;
            }
    }
    if (view)
        Deliver(*t, *view);
    return view;
}

void UITouchDispatcher::CancelAll(double timestamp)
{
    // Ids and locations are copied first because each cancellation erases its entry from the map
    // being walked.
    std::vector<std::pair<int64_t, CGPoint>> ids;
    for (auto& [id, t] : m_touches)
        ids.emplace_back(id, t->m_location);
    for (auto& [id, p] : ids)
        Touch(id, UITouchPhase::Cancelled, p, timestamp);
}

void UITouchDispatcher::CancelOn(UIView* view)
{
    std::vector<std::pair<int64_t, CGPoint>> ids;
    for (auto& [id, t] : m_touches) {
        auto v = t->m_view.lock();
        // IsDescendantOf counts the view itself, so touches on the disabled view and on anything
        // under it are cancelled.
        if (v && v->IsDescendantOf(view))
            ids.emplace_back(id, t->m_location);
    }
    for (auto& [id, p] : ids)
        Touch(id, UITouchPhase::Cancelled, p, m_touches.count(id) ? m_touches[id]->m_timestamp : 0);
}

} // namespace lw::ui
