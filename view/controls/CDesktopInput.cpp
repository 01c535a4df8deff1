/*
 * Mouse input for value controls. A wheel turn sets the value and reports a move then an end to
 * the touch handler. A double-click animates the value back to the "Default" parameter.
 */
#include "view/controls/CDesktopInput.h"

#include "view/controls/CControlCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lw {

void WheelValueControl(CView* c, double notches, bool fine, float lo, float hi)
{
    if (!c || !std::isfinite(notches) || notches == 0 || !(hi > lo))
        return;
    float v = c->m_value;
    if (c->m_clicks > 0) {
        // One click per notch, landing on clicks, so detents never fight the wheel.
        const float step = (hi - lo) / static_cast<float>(c->m_clicks);
        // With a range of 0 to 1 and 4 clicks the step is 0.25: value 0.3 rounds to click 1, and a
        // notch up lands on 0.5 whatever the size of notches.
        const float k = std::round((v - lo) / step) + (notches > 0 ? 1.f : -1.f);
        v = lo + k * step;
    } else {
        v += static_cast<float>(notches) * (hi - lo) * (fine ? 0.001f : 0.01f);
    }
    v = std::clamp(v, lo, hi);
    if (c->m_mod != 0)
        v = std::fmod(v, c->m_mod);
    c->setValue(v);
    if (c->m_touchHandler) {
        // The handler gets an empty touch set and a null event.
        c->m_touchHandler(c, codes::kMove, {}, nullptr);
        c->m_touchHandler(c, codes::kEnd, {}, nullptr);
    }
}

bool ResetOnDoubleTap(CView* c, const UITouchSet& touches)
{
    if (!c || touches.empty() || touches[0]->m_tapCount < 2 || !c->HasParam("Default"))
        return false;
    char* end = nullptr;
    const std::string s = c->Param("Default");
    const float d = std::strtof(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(d))
        return false;
    c->setValue(d, codes::kDetentSeconds, codes::kSine);
    return true;
}

} // namespace lw
