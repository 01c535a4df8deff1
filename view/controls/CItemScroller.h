#pragma once
// CItemScroller: a library shown as pages of equal items (presets, samples,
// tapes). Its "CItem" child is the template; each entry is a copy of it,
// laid out row by row on pages that follow each other to the right, in the
// order of the entries' sort keys. Setting a new list merges it into the
// shown one by sort key: items that stay are reused and glide to their new
// places, new ones grow in, gone ones shrink away, all in 0.35 s. Only the
// current page and its two neighbours are in the view tree however long the
// list. The page follows the scroll view, the dots follow the page, and its
// value turns it. With the keyboard focus (it takes it when touched), the
// arrows, Page Up/Down, Home and End turn its pages. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "view/CView.h"
#include "view/controls/CDots.h"
#include "view/controls/CScrollView.h"

namespace lw {

class CItem : public CView {
public:
    std::string ClassName() const override { return "CItem"; }
    void setUp() override;
    void touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event) override;

    int m_index = 0;
    int m_page = 0;
};

class CItemScroller : public CView {
public:
    std::string ClassName() const override { return "CItemScroller"; }
    void setUp() override;

    // One item view per given ID, in the order given; the caller fills them.
    std::vector<CItem*> setItemsWithIDs(const std::vector<std::string>& ids, const std::vector<std::string>& sorts,
                                        bool animated, const std::string* showItemID,
                                        const std::string* attentionItemID);
    void removeAllItems();
    CItem* itemWithID(const std::string& id) const;
    int page() const;
    void setPage(int p);
    bool showItem(CItem* item, float seconds);
    bool showItemWithID(const std::string& id) { return showItem(itemWithID(id), 0); }
    // Draws the eye to an item: turns to its page, then it swells to 1.25
    // and back (0.35 s each), after the page turn when there was one.
    void popItem(CItem* item);
    // The dots mark the page of that item (nothing for an unknown ID).
    void setAttentionItemWithID(const std::string& id);
    void setPosItem(CItem* item);
    void syncDetachedViews();
    void syncVisualValueFrom(CView* source) override;

    // One display frame of the list animation; false once it is over.
    bool Step();
    bool IsAnimating() const { return m_anim != nullptr || m_popFrame >= 0; }
    // The item views now in the view tree (attached), fading ones included.
    size_t AttachedCount() const;

    bool KeyDown(const ui::UIKeyPress& key) override;
    void touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event) override;

    // Fields, in declaration order.
    std::vector<std::shared_ptr<CItem>> m_items;
    int m_numPages = 0;
    std::shared_ptr<CScrollView> m_scrollView;
    float m_xsize = 0, m_ysize = 0;
    CDots* m_dots = nullptr;
    CItem* m_itemTemplate = nullptr;
    int m_num_items_per_page = 0, m_xnum_items_per_page = 0, m_ynum_items_per_page = 0;
    std::vector<std::string> m_IDs;
    std::vector<std::string> m_sorts;
    int m_detachPage = -1000;

    static constexpr float kListSeconds = 0.35f;

private:
    struct Move;
    struct Animation;
    void Finish();
    void Dots(int n, int c, int a);
    void StartTimer();
    std::shared_ptr<Animation> m_anim;
    std::weak_ptr<UIView> m_popItem;
    int m_popFrame = -1, m_popDelay = 0; // frames into the pop; its wait
    std::shared_ptr<CTime::Timer> m_timer;
};

} // namespace lw
