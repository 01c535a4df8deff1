/*
 * Lays the list's item views out in a grid on the pages of a paging scroll view, and keeps the
 * page, the dots and the set of attached items in step. setUp sizes the grid from the template and
 * wires the scroll view's callbacks. Each path that changes the page also tells the dots:
 * dragging, setPage, showItem and keys. The paths that land the page call syncDetachedViews, so
 * only the current page and its neighbours stay attached. Item views are created and merged by
 * setItemsWithIDs.
 */
#include "view/controls/CItemScroller.h"

#include "view/CGfx.h"
#include "view/CView_Helper.h"
#include "view/controls/CControlCodes.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace lw {

// ---- CItem ------------------------------------------------------------------------

void CItem::setUp() { setUpWithDefaultParams({{"Touch", "Rectangular"}, {"VoiceOver", "Button"}}); }

void CItem::touchesPhase(int32_t phase, const UITouchSet&, const UIEvent*)
{
    // A touch dims the item and hands keyboard focus to the nearest enclosing CItemScroller, so
    // the arrow keys then turn its pages.
    if (phase == codes::kBega) {
        SetAlpha(0.5);
        for (UIView* v = Superview(); v; v = v->Superview())
            if (dynamic_cast<CItemScroller*>(v)) {
                v->BecomeFirstResponder();
                break;
            }
    } else if (phase == codes::kEnd || phase == codes::kCanc) {
        // Moved phases keep the dimming; only end or cancel restores full alpha.
        SetAlpha(1);
    }
}

// ---- set-up and pages -------------------------------------------------------------------

void CItemScroller::setUp()
{
    setUpWithDefaultParams({{"Dots", "Dots"}, {"Touch", "Rectangular"}, {"VoiceOver", "Interaction"}});
    static const std::string kItem = "CItem";
    // Without a "CItem" child the scroller stays inert: m_scrollView stays null, and
    // setItemsWithIDs returns an empty list.
    m_itemTemplate = dynamic_cast<CItem*>(subviewWithParam("Class", &kItem));
    if (!m_itemTemplate)
        return; // inert
    m_itemTemplate->SetHidden(true);
    const CGRect b = Bounds(), t = m_itemTemplate->Bounds();
    m_xsize = static_cast<float>(b.width), m_ysize = static_cast<float>(b.height);
    // The grid is the bounds divided by the template's size, rounded. Bounds of 320×200 with an
    // 80×100 template give 4 columns and 2 rows, so 8 items per page. A template with zero width
    // or height gives 0 and ends set-up here.
    m_xnum_items_per_page = t.width > 0 ? static_cast<int>(std::lround(b.width / t.width)) : 0;
    m_ynum_items_per_page = t.height > 0 ? static_cast<int>(std::lround(b.height / t.height)) : 0;
    m_num_items_per_page = m_xnum_items_per_page * m_ynum_items_per_page;
    if (m_num_items_per_page <= 0)
        return;
    // A repeated setUp replaces the previous scroll view together with its items.
    if (m_scrollView)
        m_scrollView->RemoveFromSuperview();
    m_scrollView = std::make_shared<CScrollView>();
    m_scrollView->SetFrame(b);
    m_scrollView->SetPagingEnabled(true);
    m_scrollView->SetClipsToBounds(true);
    SetClipsToBounds(true);
    CItemScroller* self = this;
    m_scrollView->m_didScroll = [self] {
        // Only scrolling by the finger updates the dots here; programmatic offsets update them
        // where they are set.
        if (self->m_scrollView->IsDragging()) {
            self->Dots(kPageKeep, self->page(), kPageKeep);
            self->syncDetachedViews();
        }
    };
    m_scrollView->m_didTouch = [self] { self->BecomeFirstResponder(); };
    m_scrollView->m_didEndDecelerating = [self] {
        self->Dots(kPageKeep, self->page(), kPageKeep);
        self->syncDetachedViews();
    };
    AddSubview(m_scrollView);
    auto* parent = dynamic_cast<CView*>(Superview());
    m_dots = parent ? dynamic_cast<CDots*>(parent->subviewWithName(Param("Dots"))) : nullptr;
    m_items.clear(), m_IDs.clear(), m_sorts.clear();
    m_numPages = 0;
    // -1000 matches no page() result (the lowest is -1), so the next syncDetachedViews always
    // runs.
    m_detachPage = -1000;
}

void CItemScroller::Dots(int n, int c, int a)
{
    if (m_dots)
        m_dots->setNumPages(n, c, a);
}

int CItemScroller::page() const
{
    if (!m_scrollView || m_numPages <= 0 || !(m_xsize > 0))
        return -1;
    // Takes the nearest page to the offset. A width of 320 and an offset of 500 give 1.5625, so
    // page 2, clamped into 0…m_numPages−1.
    const double p = std::round(m_scrollView->ContentOffset().x / m_xsize);
    return static_cast<int>(std::clamp(p, 0.0, m_numPages - 1.0));
}

void CItemScroller::setPage(int p)
{
    // Ignored during a drag so it doesn't fight the finger; p itself is not clamped.
    if (!m_scrollView || m_scrollView->IsDragging())
        return;
    m_scrollView->SetContentOffset({static_cast<double>(m_xsize) * p, 0});
    Dots(kPageKeep, p, kPageKeep);
    syncDetachedViews();
}

void CItemScroller::syncVisualValueFrom(CView* source)
{
    CView::syncVisualValueFrom(source);
    // The value must be finite and below 1e6 in size so the int conversion is defined; the
    // conversion truncates, so 2.7 gives page 2.
    if (source && m_scrollView && std::isfinite(source->m_value) && std::fabs(source->m_value) < 1e6f)
        setPage(static_cast<int>(source->m_value));
}

void CItemScroller::setPosItem(CItem* item)
{
    if (!item || m_num_items_per_page <= 0)
        return;
    const int k = m_num_items_per_page, r = m_xnum_items_per_page, R = m_ynum_items_per_page;
    const int j = item->m_index % k, column = j % r, row = j / r;
    // Items fill a page row by row. With 4 columns, 2 rows and a 320×200 page, index 13 on page 1
    // gives j 5, column 1 and row 1, so its centre is (440, 150).
    item->SetCenter({((column + 0.5) / r + item->m_page) * m_xsize, (row + 0.5) * m_ysize / R});
}

void CItemScroller::syncDetachedViews()
{
    const int p = page();
    if (p == m_detachPage || !m_scrollView)
        return;
    m_detachPage = p;
    for (auto& item : m_items) {
        // Items more than one page away leave the view tree. Fading items are no longer in
        // m_items, so they are not touched here.
        const bool near = std::abs(item->m_page - p) <= 1;
        const bool attached = item->Superview() == m_scrollView.get();
        if (near && !attached)
            m_scrollView->AddSubview(item);
        else if (!near && attached)
            item->RemoveFromSuperview();
    }
}

size_t CItemScroller::AttachedCount() const { return m_scrollView ? m_scrollView->Subviews().size() : 0; }

CItem* CItemScroller::itemWithID(const std::string& id) const
{
    // m_IDs runs parallel to m_items; the first match wins.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_IDs[i] == id)
            return m_items[i].get();
    return nullptr;
}

void CItemScroller::removeAllItems()
{
    // The running list animation is dropped without Finish; its fading views go with the subviews
    // removed below.
    m_anim.reset();
    m_items.clear(), m_IDs.clear(), m_sorts.clear();
    if (m_scrollView)
        removeAllSubviews(m_scrollView.get());
    m_numPages = 0;
    // Zero pages hide the dot row.
    Dots(0, 0, 0);
}

bool CItemScroller::showItem(CItem* item, float seconds)
{
    if (!item)
        return false;
    Dots(kPageKeep, item->m_page, kPageKeep);
    // Returns false for a null item or one already on the current page; the dots still mark its
    // page.
    if (item->m_page == page())
        return false;
    // Any positive seconds choose the animated scroll. Otherwise, or during a drag, setPage jumps
    // instead, and it does nothing while the user drags.
    if (seconds > 0 && m_scrollView && !m_scrollView->IsDragging())
        m_scrollView->SetContentOffset({static_cast<double>(m_xsize) * item->m_page, 0}, true);
    else
        setPage(item->m_page);
    return true;
}

void CItemScroller::setAttentionItemWithID(const std::string& id)
{
    if (CItem* item = itemWithID(id))
        Dots(kPageKeep, kPageKeep, item->m_page);
}

void CItemScroller::touchesPhase(int32_t phase, const UITouchSet&, const UIEvent*)
{
    if (phase == codes::kBega)
        BecomeFirstResponder();
}

bool CItemScroller::KeyDown(const ui::UIKeyPress& key)
{
    const int p = page();
    if (p < 0)
        return false;
    // PageForKey gives a negative page for keys it doesn't handle; those keys go unconsumed.
    const int to = PageForKey(key, p, m_numPages);
    if (to < 0)
        return false;
    // A handled key is consumed even when nothing changes, such as Home on the first page or any
    // key during a drag.
    if (to != p && m_scrollView && !m_scrollView->IsDragging()) {
        Dots(kPageKeep, to, kPageKeep);
        m_scrollView->SetContentOffset({static_cast<double>(m_xsize) * to, 0}, true);
    }
    return true;
}

} // namespace lw
