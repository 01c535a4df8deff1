/*
 * A page indicator built from its own "On" and "Off" children. setUp hides them as templates and
 * records the geometry, setNumPages rebuilds one dot per page from them, and a touch picks the
 * page under the finger. The current page is also written to a target view: the sibling named by
 * "Target", or else a CPages parent.
 */
#include "view/controls/CDots.h"

#include "view/controls/CControlCodes.h"

#include <algorithm>
#include <cmath>

namespace lw {

void CDots::setUp()
{
    setUpWithDefaultParams({{"Touch", "Rectangular"}, {"VoiceOver", "Interaction"}});
    m_on = V("On");
    m_off = V("Off");
    if (m_on)
        m_on->SetHidden(true);
    if (m_off)
        m_off->SetHidden(true);
    m_center = Center();
    m_maxWidth = static_cast<float>(Bounds().width);
    m_height = static_cast<float>(Bounds().height);
    // The dot pitch is the horizontal distance between the two templates. It is 0 when either
    // template is missing, and then no dots are drawn.
    m_pitch = m_on && m_off ? static_cast<float>(std::fabs(m_on->Center().x - m_off->Center().x)) : 0;
    m_dots.clear();
    // Starting from -1 lets the setNumPages call below pass its no-change check and hide the view.
    m_numPages = m_currentPage = m_attentionPage = -1;
    m_target.reset();
    auto* parent = dynamic_cast<CView*>(Superview());
    if (HasParam("Target") && parent) {
        if (CView* t = parent->subviewWithName(Param("Target")))
            m_target = t->weak_from_this();
    } else if (parent && parent->ClassName() == "CPages") {
        m_target = parent->weak_from_this();
    }
    setNumPages(0, 0, kPageNone);
}

void CDots::setNumPages(int n, int c, int a)
{
    if (n == kPageKeep)
        n = m_numPages;
    if (c == kPageKeep)
        c = m_currentPage;
    if (a == kPageKeep)
        a = m_attentionPage;
    if (n == m_numPages && c == m_currentPage && a == m_attentionPage)
        return;
    for (auto& d : m_dots)
        d->RemoveFromSuperview();
    m_dots.clear();
    m_numPages = n, m_currentPage = c, m_attentionPage = a;
    if (n <= 1) {
        SetHidden(true);
        return;
    }
    SetHidden(false);
    // Without both templates (or their spacing) there is nothing to draw.
    if (!m_on || !m_off || !(m_pitch > 0))
        return;
    const double W = static_cast<double>(m_pitch) * n;
    // The row is centred where the view was: pitch 10 and 5 pages give width 50, starting 25 left
    // of the centre. With an original width of 40, the row is squeezed horizontally to 0.8.
    SetFrame({m_center.x - W / 2, m_center.y - m_height / 2.0, W, m_height});
    SetTransform(W > m_maxWidth ? ui::CGAffineTransform::Scale(m_maxWidth / W, 1) : ui::CGAffineTransform::Identity());
    // Each page's dot; drawn from its template, never more than fit a frame.
    const int shown = std::min(n, 4096);
    for (int i = 0; i < shown; ++i) {
        auto d = (i == c ? m_on : m_off)->duplicate();
        d->SetHidden(false);
        d->SetCenter({m_pitch * (i + 0.5), m_height / 2.0});
        AddSubview(d);
        m_dots.push_back(d);
        // A page needing attention, other than the current one, gets a half-transparent On dot
        // over its own dot.
        if (i == a && a != c) {
            auto glow = m_on->duplicate();
            glow->SetHidden(false);
            glow->SetCenter(d->Center());
            glow->SetAlpha(0.5);
            AddSubview(glow);
            m_dots.push_back(glow);
        }
    }
    if (auto t = m_target.lock())
        if (auto* tv = dynamic_cast<CView*>(t.get()))
            tv->setValue(static_cast<float>(c));
}

void CDots::touchesPhase(int32_t, const UITouchSet& touches, const UIEvent*)
{
    if (touches.empty() || m_numPages < 1 || !(m_pitch > 0))
        return;
    const double x = touches[0]->LocationInView(this).x;
    if (!std::isfinite(x))
        return;
    // The page comes from x: pitch 10 and x 27 give page 2, clamped to the first and last page.
    const int page = static_cast<int>(std::clamp(std::floor(x / m_pitch), 0.0, m_numPages - 1.0));
    if (page != m_currentPage)
        setNumPages(kPageKeep, page, kPageKeep);
    if (auto t = m_target.lock())
        if (auto* tv = dynamic_cast<CView*>(t.get()))
            tv->setValue(static_cast<float>(page));
}

} // namespace lw
