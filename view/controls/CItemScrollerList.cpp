// CItemScroller: merging a new list into the shown one, and its animation.

#include "view/controls/CItemScroller.h"

#include "view/CGfx.h"
#include "view/CView_Helper.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace lw {

// One animated view: its centre moves from→to, alpha a0→a1 and scale s0→s1. Views marked removed
// leave the view tree when the animation lands.
struct CItemScroller::Move {
    std::shared_ptr<CItem> item;
    CGPoint from, to;
    double a0, a1, s0, s1;
    bool removed;
};

// progress runs from 0 to 1. Finish applies finalPages, showPage and attentionPage; a showPage of
// -1 means no page turn.
struct CItemScroller::Animation {
    std::vector<Move> moves;
    double progress = 0, seconds = 0;
    int finalPages = 1, showPage = -1, attentionPage = kPageNone;
    bool animated = false;
};

std::vector<CItem*> CItemScroller::setItemsWithIDs(const std::vector<std::string>& ids,
                                                   const std::vector<std::string>& sorts, bool animated,
                                                   const std::string* showID, const std::string* attentionID)
{
    std::vector<CItem*> result;
    if (!m_itemTemplate || !m_scrollView || m_num_items_per_page <= 0)
        return result;
    if (m_anim) // a change during a change: the first one lands at once
        Finish();
    // Entries beyond the shorter of ids and sorts are ignored.
    const size_t u = std::min(ids.size(), sorts.size());
    // 1. The order of the new keys: each inserted before any equal one.
    std::vector<size_t> order;
    order.reserve(u);
    // Insertion sort through lower_bound. With sorts b, a, b the order becomes 1, 2, 0, so of two
    // equal keys the later given one comes first.
    for (size_t i = 0; i < u; ++i) {
        auto at = std::lower_bound(order.begin(), order.end(), i,
                                   [&](size_t a, size_t b) { return sorts[a] < sorts[b]; });
        order.insert(at, i);
    }
    // 2. Merge by key, case-insensitively.
    auto anim = std::make_shared<Animation>();
    std::vector<size_t> placed(u); // given index -> position in the list
    std::vector<std::shared_ptr<CItem>> added;
    long firstChange = -1;
    // Records the first list position that changed, for the dots.
    auto note = [&](size_t pos) {
        if (firstChange < 0)
            firstChange = static_cast<long>(pos);
    };
    auto remove = [&](size_t i) {
        auto item = m_items[i];
        item->SetUserInteractionEnabled(false);
        // Only an attached item fades and shrinks; a detached one just leaves the lists. The faded
        // view stays a subview until Finish, although it has already left m_items.
        if (item->Superview())
            anim->moves.push_back({item, item->Center(), item->Center(), item->Alpha(), 0, 1, 0.0001, true});
        m_items.erase(m_items.begin() + static_cast<long>(i));
        m_IDs.erase(m_IDs.begin() + static_cast<long>(i));
        m_sorts.erase(m_sorts.begin() + static_cast<long>(i));
    };
    auto add = [&](size_t i, size_t given) {
        auto copy = std::dynamic_pointer_cast<CItem>(m_itemTemplate->duplicateTree());
        if (!copy)
            return;
        copy->SetHidden(false);
        m_items.insert(m_items.begin() + static_cast<long>(i), copy);
        m_IDs.insert(m_IDs.begin() + static_cast<long>(i), ids[given]);
        m_sorts.insert(m_sorts.begin() + static_cast<long>(i), sorts[given]);
        added.push_back(copy);
        // These positions stay valid, because every later insert or removal happens at a higher
        // position.
        placed[given] = i;
        note(i);
    };
    size_t i = 0, f = 0;
    // Walks both sorted lists at once; m_sorts stays sorted because only this merge changes it.
    while (i < m_items.size() && f < u) {
        const int cmp = strcasecmp(m_sorts[i].c_str(), sorts[order[f]].c_str());
        // A new key that sorts before the current old one is inserted at that place.
        if (cmp > 0) {
            add(i, order[f]);
            ++i, ++f;
        } else if (cmp < 0) {
            // An old key that sorts before the current new one is missing from the new list. It is
            // removed, and i then points at the next old item.
            note(i);
            remove(i);
        } else {
            // Equal keys reuse the view, which takes on the new ID.
            m_IDs[i] = ids[order[f]];
            placed[order[f]] = i;
            ++i, ++f;
        }
    }
    // New keys after the last old one are appended.
    for (; f < u; ++f, ++i)
        add(m_items.size(), order[f]);
    // m still counts the old items past the end of the new list. m_numPages therefore keeps room
    // for them while they fade, and Finish later shrinks it to finalPages.
    const size_t m = m_items.size();
    while (m_items.size() > i) { // the new list ran out first
        note(m_items.size() - 1);
        remove(m_items.size() - 1);
    }
    // 3. Renumber. 4. Pages: fading items keep their room until they are gone.
    const int k = m_num_items_per_page;
    for (size_t n = 0; n < m_items.size(); ++n) {
        m_items[n]->m_index = static_cast<int>(n);
        m_items[n]->m_page = static_cast<int>(n) / k;
    }
    // Rounds up, with at least one page: 17 items at 8 per page need 3 pages, and an empty list
    // needs 1.
    auto pagesFor = [k](size_t n) { return std::max(1, static_cast<int>((n + k - 1) / k)); };
    anim->finalPages = pagesFor(m_items.size());
    m_numPages = std::max(anim->finalPages, pagesFor(m));
    CItem* show = showID ? itemWithID(*showID) : nullptr;
    CItem* attention = attentionID ? itemWithID(*attentionID) : nullptr;
    anim->showPage = show ? show->m_page : -1;
    anim->attentionPage = attention ? attention->m_page : kPageNone;
    // The dots light the page of the first change: a change at position 9 with 8 per page lights
    // page 1. A change past the end uses the last item's page, and an empty list uses page 0.
    const int changedPage = firstChange >= 0 ? std::min(static_cast<int>(firstChange), static_cast<int>(m_items.size()) - 1) / k : kPageKeep;
    Dots(m_numPages, firstChange >= 0 ? std::max(0, changedPage) : kPageKeep, anim->attentionPage);
    m_scrollView->SetContentSize({static_cast<double>(m_xsize) * m_numPages, m_ysize});
    // 5. New items start as a dot at their place; 6. kept ones glide.
    for (auto& item : m_items) {
        const bool isNew = std::find(added.begin(), added.end(), item) != added.end();
        // setPosItem moves the view at once, so the old centre is kept to glide from.
        const CGPoint from = item->Center();
        setPosItem(item.get());
        const CGPoint to = item->Center();
        // New views are attached whatever their page, and grow from almost nothing at their final
        // place.
        if (isNew) {
            item->SetAlpha(0);
            item->SetTransform(CGfx::TransformScale(0.0001));
            item->SetUserInteractionEnabled(true);
            m_scrollView->AddSubview(item);
            anim->moves.push_back({item, to, to, 0, 1, 0.0001, 1, false});
        } else if (item->Superview()) {
            item->SetCenter(from);
            anim->moves.push_back({item, from, to, item->Alpha(), item->Alpha(), 1, 1, false});
        }
    }
    anim->seconds = animated ? kListSeconds : 0;
    anim->animated = animated;
    m_anim = anim;
    // 8. The given IDs' views, in the order given.
    for (size_t g = 0; g < u; ++g)
        result.push_back(placed[g] < m_items.size() ? m_items[placed[g]].get() : nullptr);
    // Without animation every move lands at once, and the page count, dots and content size take
    // their final values.
    if (!animated)
        Finish();
    else
        StartTimer();
    return result;
}

void CItemScroller::StartTimer()
{
    // One running timer serves both the list animation and a pop.
    if (m_timer && m_timer->IsValid())
        return;
    std::weak_ptr<UIView> weak = weak_from_this();
    // The timer holds the view only weakly, so a view that is gone is not stepped.
    m_timer = CTime::DisplayTimer([weak] {
        if (auto v = weak.lock())
            static_cast<CItemScroller*>(v.get())->Step();
    });
}

void CItemScroller::popItem(CItem* item)
{
    if (!item)
        return;
    const bool turned = showItem(item, 0.5f);
    m_popItem = item->weak_from_this();
    m_popFrame = 0;
    // 30 frames, half a second at 1/60 s each, let the animated page turn from showItem land
    // first.
    m_popDelay = turned ? 30 : 0; // the page turn first
    StartTimer();
}

bool CItemScroller::Step()
{
    if (m_popFrame >= 0) {
        // Up to 1.25 in 21 frames (0.35 s), back down in as many.
        const int f = m_popFrame++ - m_popDelay;
        auto item = m_popItem.lock();
        if (!item || f >= 42) {
            if (item)
                item->SetTransform(CGfx::TransformScale(1));
            m_popFrame = -1;
        } else if (f >= 0) {
            // u climbs to 1 at frame 20 and falls back to 0 at frame 41. The scale is eased by the
            // cosine, so a u of 0.5 gives 1.125.
            const double u = f < 21 ? (f + 1) / 21.0 : (41 - f) / 21.0;
            item->SetTransform(CGfx::TransformScale(1 + 0.25 * (0.5 - 0.5 * std::cos(u * M_PI))));
        }
        // A pop on its own keeps the timer running.
        if (!m_anim)
            return true;
    }
    // With nothing left to animate, the timer stops itself.
    if (!m_anim) {
        if (m_timer) {
            m_timer->Invalidate();
            m_timer.reset();
        }
        return false;
    }
    Animation& a = *m_anim;
    // At 1/60 s per frame a 0.35 s change takes 21 frames; zero seconds jump straight to the end.
    a.progress = a.seconds > 0 ? std::min(1.0, a.progress + CScrollView::kFrame / a.seconds) : 1;
    // Cosine easing is slow at both ends, with e at 0.5 halfway.
    const double e = 0.5 - 0.5 * std::cos(a.progress * M_PI);
    for (const Move& mv : a.moves) {
        mv.item->SetCenter({mv.from.x + (mv.to.x - mv.from.x) * e, mv.from.y + (mv.to.y - mv.from.y) * e});
        mv.item->SetAlpha(mv.a0 + (mv.a1 - mv.a0) * e);
        mv.item->SetTransform(CGfx::TransformScale(mv.s0 + (mv.s1 - mv.s0) * e));
    }
    if (a.progress < 1)
        return true;
    Finish();
    // Stepping again at once lets the timer stop, or a pop go on, in the same frame.
    return Step();
}

void CItemScroller::Finish()
{
    // m_anim is cleared first, so IsAnimating is false and any call made from here cannot Finish
    // the same animation twice.
    auto a = std::move(m_anim);
    if (!a)
        return;
    for (const Move& mv : a->moves) {
        if (mv.removed) {
            mv.item->RemoveFromSuperview();
            continue;
        }
        mv.item->SetCenter(mv.to);
        mv.item->SetAlpha(mv.a1);
        mv.item->SetTransform(CGfx::TransformScale(mv.s1));
    }
    // The fading items are gone now, so the pages shrink to fit the list.
    m_numPages = a->finalPages;
    Dots(m_numPages, a->showPage >= 0 ? a->showPage : kPageKeep, a->attentionPage);
    m_scrollView->SetContentSize({static_cast<double>(m_xsize) * m_numPages, m_ysize});
    if (a->showPage >= 0) {
        if (a->animated && !m_scrollView->IsDragging())
            m_scrollView->SetContentOffset({static_cast<double>(m_xsize) * a->showPage, 0}, true);
        else
            setPage(a->showPage);
    }
}

} // namespace lw
