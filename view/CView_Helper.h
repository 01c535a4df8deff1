#pragma once
// The view-tree helpers that every view has (a category on the
// platform's view there; free functions on ui::UIView here). Main thread.

#include <functional>
#include <string>

#include "sys/ui/UIView.h"

namespace lw {

class CView;

// The view as a CView, or nullptr.
CView* AsCView(ui::UIView* view);
// Subviews in order, then the view itself.
void performBottomUp(ui::UIView* view, const std::function<void(ui::UIView*)>& fn);
// The view first, then its subviews.
void performTopDown(ui::UIView* view, const std::function<void(ui::UIView*)>& fn);
// Shows only a box of the view: left sx, bottom sy, right ex, top ey in unit
// coordinates (-0.5 ... 0.5, y up).
void setClipBox(ui::UIView* view, float sx, float sy, float ex, float ey);
void removeAllSubviews(ui::UIView* view);
// Cancels the touches in progress on the view (disable and re-enable).
void cancelTouches(ui::UIView* view);
// Moves the view's centre into the coordinates of other.
void changeFrameToView(ui::UIView* view, ui::UIView* other);
// That, then adds the view to other.
void changeParentTo(ui::UIView* view, ui::UIView* other);
// Debug dump, each level prefixed with "|".
std::string logSubViews(ui::UIView* view);

} // namespace lw
