/*
 * Turns touch movement around a centre into a value change, and drives a rotary dial with it.
 * LinearPolar measures the finger's move in turns around the dial's centre. It ignores moves near
 * the centre, counts a growing share of them up to half the radius, and counts the plain angle out
 * to the rim. Beyond the rim it adds extra travel from the radial move. CRotaryDial adds that
 * change, divided by Mul, to its value on each move, then clamps and wraps the result, and draws
 * an optional value arc.
 */
#include "view/controls/CRotaryDial.h"

#include "sys/ui/CGContext.h"
#include "view/controls/CControlCodes.h"
#include "view/controls/CDesktopInput.h"

#include <algorithm>
#include <cmath>

namespace lw {

float CGfx::LinearPolar(ui::CGPoint prev, ui::CGPoint cur, ui::CGPoint c, double R)
{
    constexpr double kTwoPi = 2 * M_PI;
    auto polar = [&](ui::CGPoint p, double& r, double& a) {
        const double dx = p.x - c.x, dy = p.y - c.y;
        r = std::hypot(dx, dy);
        a = r > 0 ? std::atan2(dy, dx) : 0;
    };
    double rp, ap, rc, ac;
    polar(prev, rp, ap);
    polar(cur, rc, ac);
    if (!(R > 0))
        return 0;
    // Radii are in units of the dial's radius R, and h is the smaller of the two.
    const double p = rp / R, cc = rc / R, h = std::min(p, cc);
    if (!(h >= 0.25)) // also a location that is no number
        return 0;
    // The angle change in turns, wrapped into −0.5…0.5 so that crossing the ±π line doesn't jump a
    // whole turn.
    double d = (ac - ap) / kTwoPi;
    d -= std::round(d);
    if (h < 0.5)
        return static_cast<float>(d * (h - 0.25) * 4);
    if (h < 1)
        return static_cast<float>(d);
    const double tp = std::sqrt(std::max(p * p - 1, 0.0)) / kTwoPi;
    const double tc = std::sqrt(std::max(cc * cc - 1, 0.0)) / kTwoPi;
    // Outside the rim, w grows with the radial distance moved. m, which is 1 at the rim and falls
    // off outward, blends it in.
    const double w = (tc - std::atan(tc) / kTwoPi) - (tp - std::atan(tp) / kTwoPi);
    const double m = std::exp(3 * (1 - p));
    double o = 0;
    if (std::fabs(w) > 0.00001) {
        // o saturates toward ±1 as the turn outweighs the radial move. Its sign makes o·w follow
        // d, so the extra term always adds in the direction of the turn, and a purely radial move
        // adds nothing.
        o = 1 - std::exp(-20 * std::fabs(d / w));
        if (d * w < 0)
            o = -o;
    }
    const double r = d + (1 - m) * o * w;
    return std::isfinite(r) ? static_cast<float>(r) : 0.f;
}

float CGfx::GetTouchLinearPolar(ui::UIView* view, const ui::UITouch* touch)
{
    if (!view || !touch)
        return 0;
    const ui::UIView* sup = view->Superview();
    // Locations are taken in the superview because Center is in its coordinates; R is half the
    // larger side of the frame.
    const double R = std::max(view->Frame().width, view->Frame().height) / 2;
    return LinearPolar(touch->PreviousLocationInView(sup), touch->LocationInView(sup), view->Center(), R);
}

void CRotaryDial::setUp()
{
    setUpWithDefaultParams({{"Max", "1"}, {"Min", "0"}, {"Mod", "0"}, {"Mul", "1"}, {"PassDownVisualValue", "1"},
                            {"Touch", "Circular"}, {"VoiceOver", "Interaction"}});
    m_arc = HasParam("Arc") ? ColorFromHex(Param("Arc"), {}) : ui::UIColor{};
    m_bipolar = HasParam("Bipolar");
    SetNeedsDisplay();
}

void CRotaryDial::setArc(ui::UIColor colour, bool bipolar)
{
    if (colour == m_arc && bipolar == m_bipolar)
        return;
    m_arc = colour;
    m_bipolar = bipolar;
    SetNeedsDisplay();
}

void CRotaryDial::touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent*)
{
    if (phase == codes::kBega) {
        setValue(m_visualValue); // an animation in progress stops where it is
        // If this touch is a resetting double tap, the rest of its moves are ignored.
        m_resetting = ResetOnDoubleTap(this, touches);
        return;
    }
    if (phase == codes::kMove) {
        if (m_resetting || touches.empty())
            return;
        const float d = CGfx::GetTouchLinearPolar(this, touches[0]);
        // One turn changes the value by 1/Mul. With a range of 0 to 1 and Mul 1, a tenth of a turn
        // from 0.95 gives 1.05, which clamps to 1. A nonzero Mod then wraps the clamped value.
        float v = std::clamp(m_value + d / m_mul, m_min, m_max);
        if (m_mod != 0)
            v = std::fmod(v, m_mod);
        // clamp passes a NaN through, so this check is what keeps a NaN out of the value.
        if (std::isfinite(v))
            setValue(v);
        return;
    }
    m_resetting = false;
    // On end or cancel the reset flag clears, and a bumping value eases to bumpedStableValue over
    // the detent time.
    if (valueBumping())
        setValue(bumpedStableValue(), codes::kDetentSeconds, codes::kSine);
}

// Only vertical wheel movement changes the value.
void CRotaryDial::ScrollWheel(double, double dy, bool fine) { WheelValueControl(this, dy, fine, m_min, m_max); }

void CRotaryDial::syncVisualValueFrom(CView* source)
{
    CView::syncVisualValueFrom(source);
    // Only the dial's own value changes need a redraw, and only while an arc is drawn.
    if (source == this && m_arc.a > 0)
        SetNeedsDisplay();
}

void CRotaryDial::Draw(ui::CGContext& ctx)
{
    if (m_arc.a <= 0)
        return;
    const CGRect b = Bounds();
    // The line width is 12% of the radius, at least 2; rr keeps the stroke inside the bounds.
    const double r = std::min(b.width, b.height) / 2, lw = std::max(2.0, r * 0.12);
    const double cx = b.MidX(), cy = b.MidY(), rr = r - lw / 2;
    // Angles from the top, clockwise; cairo counts from the right.
    constexpr double kSpan = 1.5 * M_PI, kStart = -0.75 * M_PI;
    const float range = m_max - m_min;
    // u is the value's share of the range, and 0 for an empty range.
    const double u = range > 0 ? std::clamp((bumpedVisualValue() - m_min) / range, 0.f, 1.f) : 0;
    auto arc = [&](double from, double to) {
        ctx.BeginPath();
        ctx.AddArc(cx, cy, rr, from - M_PI / 2, to - M_PI / 2);
        ctx.Stroke();
    };
    ctx.SetLineWidth(lw);
    // A faint track covers the full 270°, from 135° left of the top to 135° right of it.
    ctx.SetColor({1, 1, 1, 0.12});
    arc(kStart, kStart + kSpan);
    ctx.SetColor(m_arc);
    const double at = kStart + u * kSpan;
    // A bipolar arc runs between the top and the value: at u 0.25 it spans −0.375π to 0, and at u
    // 0.5 it is empty. Otherwise the arc runs from the start to the value, reaching the top at u
    // 0.5.
    if (m_bipolar)
        arc(std::min(0.0, at), std::max(0.0, at));
    else if (u > 0)
        arc(kStart, at);
}

} // namespace lw
