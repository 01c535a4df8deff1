#pragma once
// What a mouse user expects of a value control where touch screens have no
// equivalent: a wheel notch moves a dial or slider by a fine step (a
// hundredth of its range, a thousandth with Shift, or one click when it has
// clicks), and a double-click puts it back to the layer's "Default" value.
// Both report to the touch handler as a move followed by an end, so the
// controller reads the value exactly as after a drag. Main thread only.

#include "view/CView.h"

namespace lw {

// Applies a wheel turn of `notches` to a control whose value runs from lo to hi.
void WheelValueControl(CView* control, double notches, bool fine, float lo, float hi);
// True (and the value animates to "Default") when the touch is the second
// click of a double-click on a control that has a "Default" parameter.
bool ResetOnDoubleTap(CView* control, const UITouchSet& touches);

} // namespace lw
