/*
 * Builds CPages from its numbered children and turns its pages, and runs CSlideShow's fades.
 * CPages copies each "Page" child into a paging scroll view, shifted one width per page and tagged
 * so viewAtPage can find it. page(), setPage, the value and the keys all work through the scroll
 * view's offset, and each of them tells the dots. CSlideShow takes every slide's alpha from one
 * clock, m_t, which a display timer advances through Step. setRunning resets that clock, then
 * either starts the cycle or fades the slides out from where they are.
 */
#include "view/controls/CPages.h"

#include "view/CView_Helper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lw {

// ---- CPages ---------------------------------------------------------------------

void CPages::setUp()
{
    setUpWithDefaultParams({{"Dots", "Dots"}, {"Touch", "Rectangular"}, {"VoiceOver", "Interaction"}});
    const CGRect b = Bounds();
    m_xsize = static_cast<float>(b.width), m_ysize = static_cast<float>(b.height);
    if (m_scrollView)
        m_scrollView->RemoveFromSuperview();
    m_scrollView = std::make_shared<CScrollView>();
    m_scrollView->SetFrame(b);
    m_scrollView->SetPagingEnabled(true);
    SetClipsToBounds(true);
    // Index 0 keeps the scroll view behind the other children.
    InsertSubview(m_scrollView, 0);
    m_dots = dynamic_cast<CDots*>(V(Param("Dots")));
    m_numPages = 0;
    int start = 0, attention = kPageNone;
    for (CView* child : subCViews()) {
        if (!child->HasParam("Page"))
            continue;
        // Pages far outside any screen are no page anyone drew.
        const int P = std::clamp(std::atoi(child->Param("Page").c_str()), 0, 999);
        auto copy = child->duplicateTree();
        copy->SetTag(P + kPageTag);
        AddSubview(copy);
        changeParentTo(copy.get(), m_scrollView.get());
        // Page P sits P widths to the right: with a width of 320, a child centred at x 100 on page
        // 2 lands at x 740.
        copy->SetCenter({copy->Center().x + static_cast<double>(m_xsize) * P, copy->Center().y});
        child->SetHidden(true);
        // Empty pages below the highest one count too: children on pages 0 and 3 make 4 pages.
        m_numPages = std::max(P + 1, m_numPages);
        // With several marked children, the last one wins.
        if (child->HasParam("StartPage"))
            start = P;
        if (child->HasParam("AttentionPage"))
            attention = P;
    }
    if (HasParam("Pages"))
        m_numPages = std::clamp(std::atoi(Param("Pages").c_str()), 0, 1000);
    CPages* self = this;
    m_scrollView->m_didScroll = [self] {
        if (self->m_scrollView->IsDragging() && self->m_dots)
            self->m_dots->setNumPages(kPageKeep, self->page(), kPageKeep);
    };
    m_scrollView->m_didTouch = [self] { self->BecomeFirstResponder(); };
    m_scrollView->m_didEndDecelerating = [self] {
        if (self->m_dots)
            self->m_dots->setNumPages(kPageKeep, self->page(), kPageKeep);
    };
    if (m_dots)
        m_dots->setNumPages(m_numPages, start, attention);
    // The content size is set before setPage so the start offset lies inside it.
    m_scrollView->SetContentSize({static_cast<double>(m_xsize) * m_numPages, m_ysize});
    setPage(start);
}

int CPages::page() const
{
    if (!m_scrollView || m_numPages <= 0 || !(m_xsize > 0))
        return -1;
    // Takes the nearest page to the offset, clamped, or -1 when there are no pages.
    return static_cast<int>(
        std::clamp(std::round(m_scrollView->ContentOffset().x / m_xsize), 0.0, m_numPages - 1.0));
}

void CPages::setPage(int p)
{
    // Ignored during a drag; p itself is not clamped to the page count.
    if (!m_scrollView || m_scrollView->IsDragging())
        return;
    m_scrollView->SetContentOffset({static_cast<double>(m_xsize) * p, 0});
    if (m_dots)
        m_dots->setNumPages(kPageKeep, p, kPageKeep);
}

UIView* CPages::viewAtPage(int p) const
{
    if (!m_scrollView)
        return nullptr;
    // Returns the first copy tagged for that page, or null for a page without one.
    for (const auto& v : m_scrollView->Subviews())
        if (v->Tag() == p + kPageTag)
            return v.get();
    return nullptr;
}

void CPages::syncVisualValueFrom(CView* source)
{
    CView::syncVisualValueFrom(source);
    // The value must be finite and below 1e6 so the int conversion is defined; the conversion
    // truncates toward zero.
    if (source && m_scrollView && std::isfinite(source->m_value) && std::fabs(source->m_value) < 1e6f)
        setPage(static_cast<int>(source->m_value));
}

bool CPages::KeyDown(const ui::UIKeyPress& key)
{
    const int p = page();
    // Unlike CItemScroller, keys during a drag are left unconsumed here.
    if (p < 0 || !m_scrollView || m_scrollView->IsDragging())
        return false;
    const int to = PageForKey(key, p, m_numPages);
    if (to < 0)
        return false;
    if (m_dots)
        m_dots->setNumPages(kPageKeep, to, kPageKeep);
    // A key that maps to the current page still scrolls there, snapping an off-grid offset back
    // into place.
    m_scrollView->SetContentOffset({static_cast<double>(m_xsize) * to, 0}, true);
    return true;
}

// ---- CSlideShow ------------------------------------------------------------------

void CSlideShow::setUp()
{
    setUpWithDefaultParams({});
    auto seconds = [this](const char* key, float fallback) {
        if (!HasParam(key))
            return fallback;
        const float v = std::strtof(Param(key).c_str(), nullptr);
        // A value that is not finite, is negative, or is an hour or more falls back to the
        // default.
        return std::isfinite(v) && v >= 0 && v < 3600 ? v : fallback;
    };
    m_showTime = seconds("ShowTime", 2);
    m_fadeTime = seconds("FadeTime", 0.25f);
    m_delay = seconds("Delay", 0);
    m_slides = subCViews();
    std::reverse(m_slides.begin(), m_slides.end()); // slide 0 is the frontmost
    for (CView* s : m_slides)
        s->SetAlpha(0);
    m_running = false;
}

void CSlideShow::setRunning(bool run)
{
    if (run == m_running)
        return;
    m_running = run;
    // Starting restarts the show from slide 0; stopping times the fade-out from now.
    m_t = 0;
    m_stopping = !run;
    m_stopAlpha.clear();
    // The fade-out starts from each slide's current alpha.
    for (CView* s : m_slides)
        m_stopAlpha.push_back(s->Alpha());
    // The first frame is applied at once rather than one frame later.
    Step();
    if (!m_timer || !m_timer->IsValid()) {
        std::weak_ptr<UIView> weak = weak_from_this();
        m_timer = CTime::DisplayTimer([weak] {
            if (auto v = weak.lock())
                static_cast<CSlideShow*>(v.get())->Step();
        });
    }
}

bool CSlideShow::Step()
{
    const double fade = std::max(0.0, static_cast<double>(m_fadeTime));
    if (m_stopping) {
        // k falls from 1 to 0 over the fade time: with 0.25 s, at 0.125 s every slide has half its
        // starting alpha. With no fade time, k is 0 at once.
        const double k = fade > 0 ? std::max(0.0, 1 - m_t / fade) : 0;
        for (size_t i = 0; i < m_slides.size() && i < m_stopAlpha.size(); ++i)
            m_slides[i]->SetAlpha(m_stopAlpha[i] * k);
        m_t += CScrollView::kFrame;
        if (k > 0)
            return true;
        // The fade-out is over; control falls through to stop the timer.
        m_stopping = false;
    } else if (m_running && !m_slides.empty()) {
        // Each slide: fade in, show, fade out, pause; then the next.
        const double cycle = 2 * fade + m_showTime + m_delay;
        const size_t n = m_slides.size();
        const double total = cycle * static_cast<double>(n);
        const double t = total > 0 ? std::fmod(m_t, total) : 0;
        // With the defaults a cycle is 2.5 s, and three slides make 7.5 s. At 6.0 s that shows
        // slide 2 at u 1.0, inside its showing part. The min guards against t/cycle rounding up to
        // n.
        const size_t current = cycle > 0 ? std::min(n - 1, static_cast<size_t>(t / cycle)) : 0;
        const double u = t - cycle * static_cast<double>(current);
        double a = 0;
        // With no fade time, u < fade never holds, so these divisions never divide by zero.
        if (u < fade)
            a = u / fade;
        else if (u < fade + m_showTime)
            a = 1;
        else if (u < 2 * fade + m_showTime)
            a = 1 - (u - fade - m_showTime) / fade;
        for (size_t i = 0; i < n; ++i)
            m_slides[i]->SetAlpha(i == current ? a : 0);
        m_t += CScrollView::kFrame;
        return true;
    }
    // Reached when stopped, when the fade-out ends, or when there are no slides.
    if (m_timer) {
        m_timer->Invalidate();
        m_timer.reset();
    }
    return false;
}

} // namespace lw
