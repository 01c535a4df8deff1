/*
 * Two push controls whose value is set in touchesPhase: CButton mirrors m_isTouched on every
 * phase, and CMultiButton reports the number in the name of the child under the first touch.
 */
#include "view/controls/CButton.h"

#include "view/controls/CControlCodes.h"

#include <cmath>
#include <cstdlib>

namespace lw {

void CButton::setUp()
{
    setUpWithDefaultParams({{"PassDownVisualValue", "1"}, {"Touch", "Rectangular"}, {"VoiceOver", "Button"}});
}

void CButton::touchesPhase(int32_t, const UITouchSet&, const UIEvent*) { setValue(m_isTouched ? 1.f : 0.f); }

void CMultiButton::setUp()
{
    setUpWithDefaultParams({{"PassDownVisualValue", "1"}, {"Touch", "Endpoint"}, {"VoiceOver", "Button"}});
}

void CMultiButton::touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event)
{
    if (phase == codes::kMove)
        return;
    if (phase != codes::kBega || touches.empty()) {
        setValue(0);
        return;
    }
    const int32_t mode = m_touchMode;
    m_touchMode = codes::kThru; // so that the hit test finds the child, not us
    auto hit = HitTest(touches[0]->LocationInView(this), event);
    m_touchMode = mode;
    auto* c = dynamic_cast<CView*>(hit.get());
    float v = 0;
    if (c && c != this) {
        // A name such as "3" gives 3. A name that is not a number gives 0 from strtof, and so does
        // a hit on this view itself or on a non-CView.
        const float n = std::strtof(c->name().c_str(), nullptr);
        v = std::isfinite(n) ? n : 0;
    }
    setValue(v);
}

} // namespace lw
