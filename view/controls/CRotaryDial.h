#pragma once
// CRotaryDial: a knob turned by circling a finger around its centre. One
// full turn of the finger changes the value by "Mul" (1 by default),
// clipped to "Min".."Max" and wrapped by "Mod" when given. Touches near the
// centre do nothing (the angle is meaningless there) and fade in up to half
// the radius; outside the knob, moving away adds turn as if the finger
// unwound a string from it, so a long drag far out gives fine control
// without losing the direction. Released between clicks ("Clicks") it
// settles on the nearest one in 0.2 s.
//
// With "Arc" (a colour, RRGGBB[AA]) the dial draws its own value arc on a
// dim track round its edge, over 270 degrees from the lower left, or from
// the top centre both ways with "Bipolar". Main thread only.

#include "sys/ui/UITouch.h"
#include "view/CView.h"

namespace lw {

namespace CGfx {
// The signed rotation, in turns, of the touch around the view's centre since
// its previous location (positive clockwise on screen), softened near the
// centre and extended outside the knob.
float GetTouchLinearPolar(ui::UIView* view, const ui::UITouch* touch);
// The same from the two locations and the centre, in one coordinate space,
// with the knob's radius.
float LinearPolar(ui::CGPoint previous, ui::CGPoint current, ui::CGPoint centre, double radius);
} // namespace CGfx

class CRotaryDial : public CView {
public:
    std::string ClassName() const override { return "CRotaryDial"; }
    void setUp() override;
    void touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event) override;
    void syncVisualValueFrom(CView* source) override;

    void Draw(ui::CGContext& context) override;
    bool DrawsContent() const override { return m_arc.a > 0; }
    bool AcceptsWheel() const override { return true; }
    // The value arc's colour (alpha 0: none) and whether it grows from the
    // top centre both ways.
    void setArc(ui::UIColor colour, bool bipolar);
    void ScrollWheel(double dx, double dy, bool fine) override;

private:
    ui::UIColor m_arc;
    bool m_bipolar = false;
    bool m_resetting = false; // a double-click took this touch
};

} // namespace lw
