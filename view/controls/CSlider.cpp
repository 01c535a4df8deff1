/*
 * Turns finger positions into a value between 0 and 1 along a straight track. setUp measures the
 * Min and Max centres in this view's space and keeps an origin (m_sx, m_sy), a direction (m_dx,
 * m_dy) and that direction divided by its squared length (m_fx, m_fy). A dot product of a point
 * offset with the last of these gives the value. syncVisualValueFrom places the knob from the same
 * numbers, and Draw draws the track and its fill from them.
 */
#include "view/controls/CSlider.h"

#include "sys/ui/CGContext.h"
#include "view/controls/CControlCodes.h"
#include "view/controls/CDesktopInput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lw {

namespace {
// The centre of a view of the subtree, in the coordinates of `in`.
CGPoint CentreIn(CView* v, UIView* in)
{
    const CGPoint c = v->Center();
    // A view with no superview returns its own centre unconverted.
    return v->Superview() ? v->Superview()->ConvertPointToView(c, in) : c;
}

// The platform's boolValue: Y, y, T, t or a non-zero number.
bool BoolParam(const std::string& s)
{
    const size_t i = s.find_first_not_of(" \t");
    if (i == std::string::npos)
        return false;
    const char c = s[i];
    // Leading spaces and tabs are skipped, and a blank string is false. atoi makes "1" true and
    // "0" or "N" false.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || std::atoi(s.c_str() + i) != 0;
}
} // namespace

void CSlider::setUp()
{
    setUpWithDefaultParams({{"PassDownVisualValue", "1"}, {"Touch", "Thru"}, {"VoiceOver", "Interaction"}});
    m_fill = HasParam("Fill") ? ColorFromHex(Param("Fill"), {}) : ui::UIColor{};
    CView* lo = VTree("Min");
    CView* hi = VTree("Max");
    m_knob = VTree("Knob");
    // If a part is missing, or resolves to the slider itself, m_knob stays null, and every other
    // method checks for that.
    if (!lo || !hi || !m_knob || lo == this || hi == this || m_knob == this) {
        m_knob = nullptr; // inert
        return;
    }
    const CGPoint a = CentreIn(lo, this), b = CentreIn(hi, this);
    m_sx = static_cast<float>(a.x), m_sy = static_cast<float>(a.y);
    m_dx = static_cast<float>(b.x - a.x), m_dy = static_cast<float>(b.y - a.y);
    const float len2 = m_dx * m_dx + m_dy * m_dy;
    // Example: Min at (10,50) and Max at (110,50) give d = (100,0), len2 = 10000 and f = (0.01,0),
    // so a point at x 60 gives 0.5. Coincident ends make f zero, so every point maps to 0.
    m_fx = len2 > 0 ? m_dx / len2 : 0;
    m_fy = len2 > 0 ? m_dy / len2 : 0;
    m_instant = BoolParam(Param("Instant"));
    // An instant slider takes touches itself at their endpoint. Otherwise the knob passes its
    // touches up to this view.
    if (m_instant)
        m_touchMode = codes::kEndp;
    else
        m_knob->m_passUpTouch = true;
    syncVisualValue();
}

void CSlider::touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent*)
{
    if (!m_knob || touches.empty())
        return;
    const CGPoint L = touches[0]->LocationInView(this);
    float v;
    // A double-tap reset owns the touch until it ends or is cancelled, and its other phases are
    // dropped.
    if (phase == codes::kBega && ResetOnDoubleTap(this, touches)) {
        m_resetting = true;
        return;
    }
    if (m_resetting) {
        if (phase == codes::kEnd || phase == codes::kCanc)
            m_resetting = false;
        return;
    }
    if (m_instant) {
        v = static_cast<float>((L.x - m_sx) * m_fx + (L.y - m_sy) * m_fy);
    } else if (phase == codes::kBega) {
        // A grab stores the finger position and the shown value, so later moves add only the
        // projected finger travel and the knob never jumps to the finger.
        m_Pbega = L;
        setValue(m_visualValue);
        m_Vbega = m_visualValue;
        return;
    } else {
        v = m_Vbega + static_cast<float>((L.x - m_Pbega.x) * m_fx + (L.y - m_Pbega.y) * m_fy);
    }
    // Non-finite values are dropped; all others are clamped to 0..1.
    if (std::isfinite(v))
        setValue(std::clamp(v, 0.f, 1.f));
    // Released between detents, the value settles on the bumped one over the detent time with sine
    // easing.
    if (phase == codes::kEnd && valueBumping())
        setValue(bumpedStableValue(), codes::kDetentSeconds, codes::kSine);
}

void CSlider::ScrollWheel(double, double dy, bool fine) { WheelValueControl(this, dy, fine, 0, 1); }

void CSlider::syncVisualValueFrom(CView* source)
{
    CView::syncVisualValueFrom(source);
    if (!m_knob || !source)
        return;
    const float b = source->bumpedVisualValue();
    const CGPoint c{m_sx + b * m_dx, m_sy + b * m_dy};
    UIView* sup = m_knob->Superview();
    // The knob position is computed in the slider's space, so it is converted when the knob sits
    // in another superview.
    m_knob->SetCenter(sup && sup != this ? sup->ConvertPointFromView(c, this) : c);
    if (m_fill.a > 0)
        SetNeedsDisplay();
}

void CSlider::Draw(ui::CGContext& ctx)
{
    if (!m_knob || m_fill.a <= 0)
        return;
    const CGRect kb = m_knob->Bounds();
    // The stroke is a quarter of the knob's smaller side, kept between 2 and 8 points: a 20-point
    // knob gives 5.
    const double w = std::clamp(std::min(kb.width, kb.height) * 0.25, 2.0, 8.0);
    const float b = std::clamp(bumpedVisualValue(), 0.f, 1.f);
    auto line = [&](double x0, double y0, double x1, double y1) {
        ctx.BeginPath();
        ctx.MoveTo(x0, y0);
        ctx.LineTo(x1, y1);
        ctx.Stroke();
    };
    ctx.SetLineWidth(w);
    ctx.SetRoundCaps(true);
    ctx.SetColor({1, 1, 1, 0.12});
    line(m_sx, m_sy, m_sx + m_dx, m_sy + m_dy);
    ctx.SetColor(m_fill);
    // At zero the fill is skipped, because a round-capped line of zero length would still draw a
    // dot.
    if (b > 0)
        line(m_sx, m_sy, m_sx + b * m_dx, m_sy + b * m_dy);
}

} // namespace lw
