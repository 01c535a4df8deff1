/*
 * Free helpers over any ui::UIView tree: recursive walks in either order, cropping a view to a
 * box, moving a view into another parent with its centre converted, and a text dump. Each walk and
 * removal copies the subview list before looping over it.
 */
#include "view/CView_Helper.h"

#include "view/CView.h"

#include <algorithm>

namespace lw {

CView* AsCView(ui::UIView* view) { return dynamic_cast<CView*>(view); }

void performBottomUp(ui::UIView* view, const std::function<void(ui::UIView*)>& fn)
{
    if (!view)
        return;
    const auto subs = view->Subviews(); // the callback may change the tree
    for (const auto& s : subs)
        performBottomUp(s.get(), fn);
    fn(view);
}

void performTopDown(ui::UIView* view, const std::function<void(ui::UIView*)>& fn)
{
    if (!view)
        return;
    fn(view);
    const auto subs = view->Subviews();
    for (const auto& s : subs)
        performTopDown(s.get(), fn);
}

void setClipBox(ui::UIView* view, float sx, float sy, float ex, float ey)
{
    if (!view)
        return;
    using M = ui::UIContentMode;
    // Edges are clamped to the view, and an edge left at -0.5 or 0.5 counts as uncropped.
    sx = std::clamp(sx, -0.5f, 0.5f), ex = std::clamp(ex, -0.5f, 0.5f);
    sy = std::clamp(sy, -0.5f, 0.5f), ey = std::clamp(ey, -0.5f, 0.5f);
    const bool leftIn = sx > -0.5f, rightIn = ex < 0.5f, bottomIn = sy > -0.5f, topIn = ey < 0.5f;
    // When no axis is cropped on both sides, the image is cropped through its contents rect, with
    // y flipped to top-down, and anchored to the uncropped side: sx -0.5 and ex 0 keep the left
    // half with mode Left. Otherwise the box becomes a mask in bounds: on 100 by 100 bounds, sx
    // -0.25 and ex 0.25 mask x 25 to 75.
    if (!(leftIn && rightIn) && !(bottomIn && topIn)) {
        view->SetContentsRect({sx + 0.5, 0.5 - ey, std::max(0.f, ex - sx), std::max(0.f, ey - sy)});
        M mode = M::ScaleToFill;
        if (rightIn)
            mode = topIn ? M::BottomLeft : bottomIn ? M::TopLeft : M::Left;
        else if (leftIn)
            mode = topIn ? M::BottomRight : bottomIn ? M::TopRight : M::Right;
        else if (topIn)
            mode = M::Bottom;
        else if (bottomIn)
            mode = M::Top;
        view->SetContentMode(mode);
        view->SetMaskRect(std::nullopt);
        return;
    }
    const ui::CGRect b = view->Bounds();
    view->SetMaskRect(ui::CGRect{b.x + (sx + 0.5) * b.width, b.y + (0.5 - ey) * b.height,
                                 std::max(0.f, ex - sx) * b.width, std::max(0.f, ey - sy) * b.height});
}

void removeAllSubviews(ui::UIView* view)
{
    if (!view)
        return;
    // The list is copied because each RemoveFromSuperview changes the list being walked.
    const auto subs = view->Subviews();
    for (const auto& s : subs)
        s->RemoveFromSuperview();
}

void cancelTouches(ui::UIView* view)
{
    if (view && view->IsUserInteractionEnabled()) {
        view->SetUserInteractionEnabled(false);
        view->SetUserInteractionEnabled(true);
    }
}

void changeFrameToView(ui::UIView* view, ui::UIView* other)
{
    if (!view || !other || !view->Superview())
        return;
    const ui::CGPoint c = view->Superview()->ConvertPointToView(view->Center(), other);
    view->SetCenter(c);
}

void changeParentTo(ui::UIView* view, ui::UIView* other)
{
    if (!view || !other)
        return;
    // The centre is converted while the old superview is still set, because after AddSubview it
    // would be read in the new parent's coordinates. shared_from_this requires the view to be
    // owned by a shared_ptr.
    changeFrameToView(view, other);
    other->AddSubview(view->shared_from_this());
}

namespace {
void Log(ui::UIView* v, const std::string& prefix, std::string& out)
{
    out += prefix;
    if (CView* c = AsCView(v))
        out += c->description();
    else
        out += v->ClassName();
    out += "\n";
    for (const auto& s : v->Subviews())
        Log(s.get(), prefix + "|", out);
}
} // namespace

std::string logSubViews(ui::UIView* view)
{
    std::string out;
    if (view)
        Log(view, "", out);
    return out;
}

} // namespace lw
