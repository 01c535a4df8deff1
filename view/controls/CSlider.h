#pragma once
// CSlider: a value from 0 to 1 along a straight track between the centres
// of its "Min" and "Max" layers (any direction), shown by moving its "Knob"
// layer. An "Instant" slider jumps to the finger anywhere on it; otherwise
// only the knob can be grabbed and it follows the finger's movement along
// the track without jumping to it, wherever on the knob it was grabbed.
// Released between clicks it settles on the nearest one in 0.2 s. Without
// "Min", "Max" and "Knob" it stays inert.
//
// With "Fill" (a colour, RRGGBB[AA]) it draws its track, dim, and the part
// from "Min" to the knob filled in that colour. Main thread only.

#include "view/CView.h"

namespace lw {

class CSlider : public CView {
public:
    std::string ClassName() const override { return "CSlider"; }
    void setUp() override;
    void touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event) override;
    void syncVisualValueFrom(CView* source) override;

    void Draw(ui::CGContext& context) override;
    bool DrawsContent() const override { return m_fill.a > 0; }
    bool AcceptsWheel() const override { return m_knob != nullptr; }
    void ScrollWheel(double dx, double dy, bool fine) override;

    // Fields, in declaration order.
    CView* m_knob = nullptr;
    float m_sx = 0, m_sy = 0;
    float m_dx = 0, m_dy = 0;
    float m_fx = 0, m_fy = 0;
    CGPoint m_Pbega;
    float m_Vbega = 0;
    bool m_instant = false;

private:
    ui::UIColor m_fill;
    bool m_resetting = false;
};

} // namespace lw
