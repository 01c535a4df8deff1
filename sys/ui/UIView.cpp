/*
 * Keeps the view tree, its geometry and its damage. Setters that move or reshape a view damage its
 * painted area before and after the change, so the root's single Damage record holds both the old
 * and the new area until TakeDamage drains it. Coordinates convert by composing TransformToParent
 * up to the root. Keyboard focus and the cancel hook are process-wide and shared by every tree.
 */
#include "sys/ui/UIView.h"

#include <algorithm>

namespace lw::ui {

namespace {
// One hook for the process, set by touch dispatchers and called with a view whose interaction was
// just disabled.
std::function<void(UIView*)>& CancelHook()
{
    static std::function<void(UIView*)> hook;
    return hook;
}
} // namespace

namespace {
// The focus is held weakly, so a focused view that is destroyed leaves no focus and FirstResponder
// returns null.
std::weak_ptr<UIView>& Focus()
{
    static std::weak_ptr<UIView> focus;
    return focus;
}
} // namespace

std::shared_ptr<UIView> UIView::FirstResponder() { return Focus().lock(); }

void UIView::BecomeFirstResponder()
{
    auto old = Focus().lock();
    if (old.get() == this)
        return;
    // The new focus is stored before the old view hears of its loss, so a DidResignFirstResponder
    // that asks for the first responder already sees the new one.
    Focus() = weak_from_this();
    if (old)
        old->DidResignFirstResponder();
}

void UIView::ResignFirstResponder()
{
    if (Focus().lock().get() != this)
        return;
    Focus().reset();
    DidResignFirstResponder();
}

bool UIView::IsFirstResponder() const { return Focus().lock().get() == this; }

void UIView::SetCancelHook(std::function<void(UIView*)> hook) { CancelHook() = std::move(hook); }

UIView::~UIView()
{
    // A child still owned elsewhere becomes a root of its own instead of pointing at the destroyed
    // parent.
    for (auto& s : m_subviews)
        s->m_superview = nullptr;
}

// ---- damage -----------------------------------------------------------------

bool UIView::IsEffectivelyVisible() const
{
    // Hidden, or alpha below 0.01, on this view or any ancestor means nothing of it is drawn.
    for (const UIView* v = this; v; v = v->m_superview)
        if (v->m_hidden || v->m_alpha < 0.01)
            return false;
    return true;
}

void UIView::AddDamage(const CGRect& rootRect)
{
    if (rootRect.IsEmpty())
        return;
    UIView* root = Root();
    if (!root->m_damage)
        root->m_damage = std::make_unique<Damage>();
    Damage& d = *root->m_damage;
    if (d.all)
        return;
    // Merge into a rectangle it overlaps; past the limit, one box for all.
    for (CGRect& r : d.rects)
        if (r.Intersects(rootRect)) {
            r = r.Union(rootRect);
            return;
        }
    // With 24 separate rectangles held, a 25th that overlaps none of them collapses all 25 into
    // their single bounding box.
    if (d.rects.size() >= kMaxDamageRects) {
        CGRect box = rootRect;
        for (const CGRect& r : d.rects)
            box = box.Union(r);
        d.rects.assign(1, box);
        return;
    }
    d.rects.push_back(rootRect);
}

void UIView::DamageSubtree()
{
    // A view under a hidden or transparent ancestor paints nothing, before or
    // after; the ancestor's own change damages the area when it shows again.
    for (const UIView* v = m_superview; v; v = v->m_superview)
        if (v->m_hidden || v->m_alpha < 0.01)
            return;
    // The view's own hidden flag and alpha are not checked, so hiding or fading this view still
    // damages the area it leaves.
    AddDamage(SubtreeRectInRoot());
}

void UIView::SetNeedsDisplay() { DamageSubtree(); }

void UIView::DamageAll()
{
    UIView* root = Root();
    if (!root->m_damage)
        root->m_damage = std::make_unique<Damage>();
    // Rectangles are dropped; TakeDamage then reports the root's whole painted area.
    root->m_damage->all = true;
    root->m_damage->rects.clear();
}

std::vector<CGRect> UIView::TakeDamage()
{
    UIView* root = Root();
    std::vector<CGRect> out;
    if (!root->m_damage)
        return out;
    // When everything is damaged, the answer is the root's painted area joined with its bounds.
    if (root->m_damage->all)
        out.push_back(root->SubtreeRectInRoot().Union(root->Bounds()));
    else
        out = std::move(root->m_damage->rects);
    // Taking clears the record; the next change starts a new one.
    root->m_damage.reset();
    return out;
}

bool UIView::HasDamage() const
{
    const UIView* root = this;
    while (root->m_superview)
        root = root->m_superview;
    return root->m_damage && (root->m_damage->all || !root->m_damage->rects.empty());
}

CGRect UIView::SubtreeRectInRoot() const
{
    // Bounds (or the mask) of every view, transformed to the root; a view
    // that clips stops the walk into its subviews.
    struct Walker {
        static void Walk(const UIView* v, const CGAffineTransform& toRoot, CGRect& acc)
        {
            // Example: bounds 0,0,100,100 with a mask 10,10,20,20 add only that 20 by 20 square,
            // and no subview is visited.
            CGRect own = v->Bounds();
            if (v->m_maskRect)
                own = own.Intersection(*v->m_maskRect);
            acc = acc.Union(toRoot.ApplyToRect(own));
            if (v->m_clipsToBounds || v->m_maskRect)
                return;
            for (const auto& s : v->m_subviews)
                Walk(s.get(), s->TransformToParent().Concat(toRoot), acc);
        }
    };
    CGRect acc;
    // Starts from this view's transform to the root; each child concatenates its transform to the
    // parent before it.
    Walker::Walk(this, TransformToRoot(), acc);
    // A pixel of slack for antialiased edges.
    return acc.IsEmpty() ? acc : acc.Inset(-1);
}

// ---- properties -------------------------------------------------------------

void UIView::SetFrame(const CGRect& frame)
{
    if (frame == m_frame)
        return;
    // Damaging before and after covers both the old place and the new one; moving a 10 by 10 view
    // from 0,0 to 50,0 damages two separate rectangles.
    DamageSubtree();
    m_frame = frame;
    DamageSubtree();
}

void UIView::SetBoundsOrigin(CGPoint origin)
{
    if (origin.x == m_boundsOrigin.x && origin.y == m_boundsOrigin.y)
        return;
    DamageSubtree();
    m_boundsOrigin = origin;
    DamageSubtree();
}

void UIView::SetCenter(CGPoint c)
{
    SetFrame({c.x - m_frame.width / 2, c.y - m_frame.height / 2, m_frame.width, m_frame.height});
}

void UIView::SetTransform(const CGAffineTransform& t)
{
    if (t == m_transform)
        return;
    DamageSubtree();
    m_transform = t;
    DamageSubtree();
}

void UIView::SetAlpha(double alpha)
{
    // Alpha is clamped to 0..1; moving between two values below 0.01, for example 0.005 to 0,
    // damages nothing, since neither draws.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_alpha)
        return;
    const bool was = m_alpha >= 0.01;
    m_alpha = alpha;
    if (was || m_alpha >= 0.01)
        DamageSubtree();
}

void UIView::SetHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    // The flag is set before damaging; since DamageSubtree checks only ancestors, both showing and
    // hiding record the area.
    m_hidden = hidden;
    DamageSubtree();
}

void UIView::SetClipsToBounds(bool clips)
{
    if (clips == m_clipsToBounds)
        return;
    DamageSubtree();
    m_clipsToBounds = clips;
    DamageSubtree();
}

void UIView::SetBackgroundColor(const UIColor& c)
{
    if (c == m_backgroundColor)
        return;
    m_backgroundColor = c;
    // Background and image change only the view's own pixels, so only its bounds in root
    // coordinates are damaged, with a pixel of slack.
    if (IsEffectivelyVisible())
        AddDamage(TransformToRoot().ApplyToRect(Bounds()).Inset(-1));
}

void UIView::SetImage(std::shared_ptr<UIImage> image)
{
    if (image == m_image)
        return;
    m_image = std::move(image);
    if (IsEffectivelyVisible())
        AddDamage(TransformToRoot().ApplyToRect(Bounds()).Inset(-1));
}

void UIView::SetContentMode(UIContentMode mode)
{
    if (mode == m_contentMode)
        return;
    m_contentMode = mode;
    if (m_image && IsEffectivelyVisible())
        AddDamage(TransformToRoot().ApplyToRect(Bounds()).Inset(-1));
}

void UIView::SetContentsRect(const CGRect& r)
{
    if (r == m_contentsRect)
        return;
    m_contentsRect = r;
    if (m_image && IsEffectivelyVisible())
        AddDamage(TransformToRoot().ApplyToRect(Bounds()).Inset(-1));
}

void UIView::SetMaskRect(std::optional<CGRect> r)
{
    if (r == m_maskRect)
        return;
    DamageSubtree();
    m_maskRect = r;
    DamageSubtree();
}

void UIView::SetUserInteractionEnabled(bool enabled)
{
    if (enabled == m_userInteractionEnabled)
        return;
    m_userInteractionEnabled = enabled;
    // Only disabling reaches the hook, which lets every live dispatcher cancel the touches on this
    // view and its descendants.
    if (!enabled && CancelHook())
        CancelHook()(this);
}

// ---- tree -------------------------------------------------------------------

void UIView::AddSubview(std::shared_ptr<UIView> view) { InsertSubview(std::move(view), m_subviews.size()); }

void UIView::InsertSubview(std::shared_ptr<UIView> view, size_t index)
{
    // Refuses null, the view itself and any ancestor of this view, any of which would make a
    // cycle.
    if (!view || view.get() == this || IsDescendantOf(view.get()))
        return; // no cycles
    view->RemoveFromSuperview();
    // A view that was a root drops its own damage record, which is only kept on a root.
    view->m_damage.reset();
    index = std::min(index, m_subviews.size());
    view->m_superview = this;
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->DamageSubtree();
}

void UIView::RemoveFromSuperview()
{
    UIView* parent = m_superview;
    if (!parent)
        return;
    // Damage is recorded while the view is still in the tree, so its old area is redrawn.
    DamageSubtree();
    auto self = shared_from_this(); // keep alive until we return
    auto& list = parent->m_subviews;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; }),
               list.end());
    m_superview = nullptr;
}

void UIView::BringSubviewToFront(UIView* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [view](const auto& p) { return p.get() == view; });
    if (it == m_subviews.end())
        return;
    // The copy keeps the view alive while it is erased and appended, so it ends up drawn last, on
    // top.
    auto keep = *it;
    m_subviews.erase(it);
    m_subviews.push_back(keep);
    keep->DamageSubtree();
}

UIView* UIView::Root()
{
    UIView* v = this;
    while (v->m_superview)
        v = v->m_superview;
    return v;
}

bool UIView::IsDescendantOf(const UIView* ancestor) const
{
    for (const UIView* v = this; v; v = v->m_superview)
        if (v == ancestor)
            return true;
    return false;
}

// ---- coordinates ------------------------------------------------------------

CGAffineTransform UIView::TransformToParent() const
{
    // Example: frame 10,20,100,50, bounds origin 0,0 and identity transform translate by -50,-25
    // to the centre, then by 60,45, so local 0,0 maps to 10,20 in the parent.
    const double hw = m_frame.width / 2, hh = m_frame.height / 2;
    CGAffineTransform t = CGAffineTransform::Translation(-m_boundsOrigin.x - hw, -m_boundsOrigin.y - hh);
    if (!m_transform.IsIdentity())
        t = t.Concat(m_transform);
    return t.Concat(CGAffineTransform::Translation(m_frame.x + hw, m_frame.y + hh));
}

CGAffineTransform UIView::TransformToRoot() const
{
    CGAffineTransform t;
    // The root's own frame and transform are never applied, so root coordinates are the root's
    // bounds coordinates.
    for (const UIView* v = this; v->m_superview; v = v->m_superview)
        t = t.Concat(v->TransformToParent());
    return t;
}

CGPoint UIView::ConvertPointToView(CGPoint p, const UIView* view) const
{
    const CGPoint r = TransformToRoot().Apply(p);
    return view ? view->TransformToRoot().Invert().Apply(r) : r;
}

CGPoint UIView::ConvertPointFromView(CGPoint p, const UIView* view) const
{
    const CGPoint r = view ? view->TransformToRoot().Apply(p) : p;
    return TransformToRoot().Invert().Apply(r);
}

CGRect UIView::ConvertRectToView(const CGRect& r, const UIView* view) const
{
    CGAffineTransform t = TransformToRoot();
    if (view)
        t = t.Concat(view->TransformToRoot().Invert());
    return t.ApplyToRect(r);
}

// ---- hit testing and touches -----------------------------------------------

bool UIView::PointInside(CGPoint p, const UIEvent*) { return Bounds().Contains(p); }

std::shared_ptr<UIView> UIView::HitTest(CGPoint p, const UIEvent* event)
{
    // A disabled, hidden or nearly transparent view, or a point outside PointInside, ends the
    // search in this whole subtree.
    if (!m_userInteractionEnabled || m_hidden || m_alpha < 0.01 || !PointInside(p, event))
        return nullptr;
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        const auto child = *it; // keep alive across the call
        // The point is mapped into the child's coordinates through the inverse of its transform to
        // this view.
        const CGPoint q = child->TransformToParent().Invert().Apply(p);
        if (auto hit = child->HitTest(q, event))
            return hit;
    }
    return shared_from_this();
}

void UIView::TouchesBegan(const UITouchSet& t, const UIEvent* e)
{
    if (m_superview)
        m_superview->TouchesBegan(t, e);
}
void UIView::TouchesMoved(const UITouchSet& t, const UIEvent* e)
{
    if (m_superview)
        m_superview->TouchesMoved(t, e);
}
void UIView::TouchesEnded(const UITouchSet& t, const UIEvent* e)
{
    if (m_superview)
        m_superview->TouchesEnded(t, e);
}
void UIView::TouchesCancelled(const UITouchSet& t, const UIEvent* e)
{
    if (m_superview)
        m_superview->TouchesCancelled(t, e);
}

CGPoint UITouch::LocationInView(const UIView* view) const
{
    return view ? view->ConvertPointFromView(m_location, nullptr) : m_location;
}

CGPoint UITouch::PreviousLocationInView(const UIView* view) const
{
    return view ? view->ConvertPointFromView(m_previousLocation, nullptr) : m_previousLocation;
}

} // namespace lw::ui
