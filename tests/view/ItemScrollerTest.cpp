// The item scroller and its paging scroll view: a library of 1,000 items
// sorted by name and then by date, pages attached only near the one shown
// while scrolling to the far end and back, lists merged by sort key with
// items gliding into place, drags, flicks, the wheel and the keys.

#include <gtest/gtest.h>

#include "ControlFixtures.h"
#include "view/controls/CItemScroller.h"

#include <algorithm>
#include <cstdio>

using namespace lw;
using namespace lw::testview;
using ui::UITouchPhase;

namespace {
// A 300 x 200 library of 100 x 50 items (12 a page) with its dots below.
struct Library {
    Calls calls;
    std::shared_ptr<CView> root;
    CItemScroller* lib = nullptr;
    CDots* dots = nullptr;
    std::unique_ptr<ui::UITouchDispatcher> d;
    Library()
    {
        root = BuildTree({"0 0 300 200 Library@Class:CItemScroller", "0 0 100 50 Library|Item@Class:CItem",
                          "0 210 300 230 Dots@Class:CDots", "0 210 10 220 Dots|On", "12 210 22 220 Dots|Off"},
                         calls);
        lib = dynamic_cast<CItemScroller*>(root->V("Library"));
        dots = dynamic_cast<CDots*>(root->V("Dots"));
        d = std::make_unique<ui::UITouchDispatcher>(root);
    }
    void Run(int frames = 600)
    {
        for (int i = 0; i < frames && (lib->Step() | lib->m_scrollView->Step()); ++i) {
        }
    }
    std::vector<CItem*> Set(const std::vector<std::string>& ids, const std::vector<std::string>& sorts, bool animated)
    {
        return lib->setItemsWithIDs(ids, sorts, animated, nullptr, nullptr);
    }
};

std::string Num(const char* fmt, int i)
{
    char b[32];
    std::snprintf(b, sizeof b, fmt, i);
    return b;
}
} // namespace

TEST(ItemScroller, AThousandItemsSortedByNameThenByDate)
{
    Library L;
    ASSERT_TRUE(L.lib && L.lib->m_scrollView);
    EXPECT_EQ(L.lib->m_num_items_per_page, 12);
    std::vector<std::string> ids, names, dates;
    for (int i = 0; i < 1000; ++i) {
        ids.push_back(Num("id%d", i));
        names.push_back(Num("Voice %04d", (i * 7919) % 1000)); // a shuffled order
        dates.push_back(Num("2026-01-01 %06d", (i * 331) % 1000));
    }
    auto views = L.Set(ids, names, false);
    ASSERT_EQ(views.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(L.lib->m_sorts.begin(), L.lib->m_sorts.end()));
    for (int i = 0; i < 1000; i += 97) {
        EXPECT_EQ(L.lib->m_IDs[static_cast<size_t>(views[static_cast<size_t>(i)]->m_index)], ids[static_cast<size_t>(i)]);
        EXPECT_EQ(views[static_cast<size_t>(i)]->m_page, views[static_cast<size_t>(i)]->m_index / 12);
    }
    EXPECT_EQ(L.lib->m_numPages, 84);
    EXPECT_EQ(L.dots->m_numPages, 84);
    // The dots point at a far item's page; showing it turns there.
    L.lib->setAttentionItemWithID("id1"); // "Voice 0919": item 919, page 76
    EXPECT_EQ(L.dots->m_attentionPage, 76);
    EXPECT_TRUE(L.lib->showItemWithID("id1"));
    EXPECT_EQ(L.lib->page(), 76);
    EXPECT_EQ(L.dots->m_currentPage, 76);

    views = L.Set(ids, dates, false);
    std::vector<std::string> byDate = ids;
    std::sort(byDate.begin(), byDate.end(), [&](const std::string& a, const std::string& b) {
        return dates[std::stoul(a.substr(2))] < dates[std::stoul(b.substr(2))];
    });
    EXPECT_EQ(L.lib->m_IDs, byDate);
    EXPECT_EQ(L.lib->m_items.size(), 1000u);
}

TEST(ItemScroller, OnlyTheShownPageAndItsNeighboursAreAttached)
{
    Library L;
    std::vector<std::string> ids;
    for (int i = 0; i < 1000; ++i)
        ids.push_back(Num("%04d", i));
    L.Set(ids, ids, false);
    L.lib->setPage(0);
    EXPECT_EQ(L.lib->AttachedCount(), 24u); // pages 0 and 1
    size_t most = 0;
    for (int p = 1; p < 84; ++p) {
        L.lib->setPage(p);
        most = std::max(most, L.lib->AttachedCount());
    }
    EXPECT_EQ(L.lib->page(), 83);
    EXPECT_EQ(L.lib->AttachedCount(), 1000u - 82 * 12); // pages 82 and 83 (the last holds 4)
    // Back by dragging: each page turned by the finger, far pages let go.
    for (int p = 83; p > 78; --p) {
        Drag(*L.d, {50, 100}, {280, 100}, 10);
        L.Run();
        most = std::max(most, L.lib->AttachedCount());
        EXPECT_EQ(L.lib->page(), p - 1);
        EXPECT_EQ(L.dots->m_currentPage, p - 1);
    }
    L.lib->setPage(0);
    EXPECT_EQ(L.lib->AttachedCount(), 24u);
    EXPECT_LE(most, 36u);
    EXPECT_EQ(L.lib->m_items.size(), 1000u); // detached, not lost
}

TEST(ItemScroller, DeletingAnItemAnimatesTheOthersIntoPlace)
{
    TestClock clock;
    Library L;
    std::vector<std::string> ids{"a", "b", "c", "d", "e"};
    auto views = L.Set(ids, ids, false);
    CItem* b = views[1];
    CItem* c = views[2];
    const ui::CGPoint bPlace = b->Center(), cPlace = c->Center();
    L.Set({"a", "c", "d", "e"}, {"a", "c", "d", "e"}, true);
    EXPECT_TRUE(L.lib->IsAnimating());
    for (int i = 0; i < 10; ++i) // 10 of the 21 frames of 0.35 s
        L.lib->Step();
    EXPECT_GT(c->Center().x, bPlace.x + 5);
    EXPECT_LT(c->Center().x, cPlace.x - 5);
    EXPECT_GT(b->Alpha(), 0.2);
    EXPECT_LT(b->Alpha(), 0.8);
    EXPECT_EQ(b->Superview(), L.lib->m_scrollView.get());
    L.Run();
    EXPECT_FALSE(L.lib->IsAnimating());
    EXPECT_EQ(b->Superview(), nullptr);
    EXPECT_NEAR(c->Center().x, bPlace.x, 1e-9);
    EXPECT_EQ(c->m_index, 1);
}

TEST(ItemScroller, MergingKeepsItemsWhoseKeyStays)
{
    Library L;
    auto first = L.Set({"A", "B"}, {"a", "b"}, false);
    CItem* b = first[1];
    auto second = L.Set({"B2", "C"}, {"B", "c"}, false); // keys compare without case
    EXPECT_EQ(second[0], b);
    EXPECT_EQ(L.lib->m_IDs, (std::vector<std::string>{"B2", "C"}));
    EXPECT_EQ(L.lib->itemWithID("A"), nullptr);
    // The same keys again create nothing and keep the dots' page.
    auto third = L.Set({"B2", "C"}, {"B", "c"}, false);
    EXPECT_EQ(third, second);
    L.Set({}, {}, false);
    EXPECT_EQ(L.lib->m_numPages, 1);
    EXPECT_TRUE(L.dots->IsHidden());
}

TEST(ScrollView, DragsFlicksBounceTheWheelAndTheKeys)
{
    Library L;
    std::vector<std::string> ids;
    for (int i = 0; i < 40; ++i) // 4 pages
        ids.push_back(Num("%02d", i));
    L.Set(ids, ids, false);
    auto& sv = *L.lib->m_scrollView;
    // A slow drag of less than half a page falls back.
    L.d->Touch(1, UITouchPhase::Began, {250, 100}, 0);
    for (int i = 1; i <= 20; ++i) // 50 points a second
        L.d->Touch(1, UITouchPhase::Moved, {250 - 5.0 * i, 100}, 0.1 * i);
    L.d->Touch(1, UITouchPhase::Ended, {150, 100}, 2.1);
    EXPECT_TRUE(sv.IsDecelerating());
    L.Run();
    EXPECT_EQ(L.lib->page(), 0);
    EXPECT_EQ(sv.ContentOffset().x, 0);
    // A quick flick of 60 points turns one page.
    L.d->Touch(1, UITouchPhase::Began, {200, 100}, 10);
    L.d->Touch(1, UITouchPhase::Moved, {170, 100}, 10.02);
    L.d->Touch(1, UITouchPhase::Moved, {140, 100}, 10.04);
    L.d->Touch(1, UITouchPhase::Ended, {140, 100}, 10.05);
    L.Run();
    EXPECT_EQ(L.lib->page(), 1);
    EXPECT_EQ(sv.ContentOffset().x, 300);
    // Past the start the content follows less than the finger, and springs back.
    L.lib->setPage(0);
    L.d->Touch(1, UITouchPhase::Began, {20, 100}, 20);
    L.d->Touch(1, UITouchPhase::Moved, {220, 100}, 21);
    EXPECT_LT(sv.ContentOffset().x, 0);
    EXPECT_GT(sv.ContentOffset().x, -200);
    L.d->Touch(1, UITouchPhase::Ended, {220, 100}, 22);
    L.Run();
    EXPECT_EQ(sv.ContentOffset().x, 0);
    // A wheel notch turns a page; a trackpad's fractions settle on the nearest.
    L.d->Wheel({150, 100}, 0, -1, false);
    L.Run();
    EXPECT_EQ(L.lib->page(), 1);
    L.d->Wheel({150, 100}, 0.5, 0, false);
    L.d->Wheel({150, 100}, 0.5, 0, false);
    EXPECT_NEAR(sv.ContentOffset().x, 340, 1e-9);
    L.Run();
    EXPECT_EQ(sv.ContentOffset().x, 300);
    // Focused (an item was touched), the keys turn pages.
    L.d->Touch(1, UITouchPhase::Began, {50, 25}, 30);
    L.d->Touch(1, UITouchPhase::Ended, {50, 25}, 30.1);
    EXPECT_TRUE(L.lib->IsFirstResponder());
    L.d->Key({ui::UIKey::PageDown, false});
    L.Run();
    EXPECT_EQ(L.lib->page(), 2);
    L.d->Key({ui::UIKey::End, false});
    L.Run();
    EXPECT_EQ(L.lib->page(), 3);
    EXPECT_EQ(L.dots->m_currentPage, 3);
    L.d->Key({ui::UIKey::Home, false});
    L.Run();
    EXPECT_EQ(L.lib->page(), 0);
}

TEST(ScrollView, ADragStartingOnAnItemCancelsTheItemsTouch)
{
    Library L;
    std::vector<std::string> ids;
    for (int i = 0; i < 30; ++i)
        ids.push_back(Num("%02d", i));
    auto views = L.Set(ids, ids, false);
    L.d->Touch(1, UITouchPhase::Began, {50, 25}, 0);
    EXPECT_EQ(views[0]->Alpha(), 0.5);
    L.d->Touch(1, UITouchPhase::Moved, {45, 25}, 0.05); // not yet a drag
    L.d->Touch(1, UITouchPhase::Moved, {20, 25}, 0.1);
    EXPECT_EQ(views[0]->Alpha(), 1);
    EXPECT_EQ(L.calls.list.back(), "Item:canc");
    EXPECT_TRUE(L.lib->m_scrollView->IsDragging());
    EXPECT_NEAR(L.lib->m_scrollView->ContentOffset().x, 30, 1e-9);
}

TEST(ItemScroller, APoppedItemSwellsAfterThePageTurn)
{
    Library L;
    std::vector<std::string> ids;
    for (int i = 0; i < 30; ++i)
        ids.push_back(Num("%02d", i));
    auto views = L.Set(ids, ids, false);
    auto scale = [](CItem* v) { return v->Transform().a; };
    // On the page shown: at once, largest at 0.35 s, back by 0.7 s.
    L.lib->popItem(views[3]);
    for (int i = 0; i < 21; ++i)
        L.lib->Step();
    EXPECT_NEAR(scale(views[3]), 1.25, 1e-6);
    L.Run();
    EXPECT_EQ(scale(views[3]), 1);
    // On another page: the page turns, the pop waits half a second.
    L.lib->popItem(views[20]);
    for (int i = 0; i < 21; ++i)
        L.lib->Step(), L.lib->m_scrollView->Step();
    EXPECT_EQ(L.lib->page(), 1);
    EXPECT_EQ(scale(views[20]), 1);
    for (int i = 0; i < 30; ++i)
        L.lib->Step();
    EXPECT_NEAR(scale(views[20]), 1.25, 1e-6);
    L.Run();
    EXPECT_EQ(scale(views[20]), 1);
    EXPECT_FALSE(L.lib->IsAnimating());
}

TEST(ItemScroller, RemovedItemsKeepTheirPageWhileTheyFade)
{
    // Three items a page: five items make two pages; removing the last two
    // keeps two pages while they fade, then one (and the dots hide).
    Calls calls;
    auto root = BuildTree({"0 0 300 200 Library@Class:CItemScroller", "0 0 100 200 Library|Item@Class:CItem",
                           "0 210 300 230 Dots@Class:CDots", "0 210 10 220 Dots|On", "12 210 22 220 Dots|Off"},
                          calls);
    auto* lib = dynamic_cast<CItemScroller*>(root->V("Library"));
    auto* dots = dynamic_cast<CDots*>(root->V("Dots"));
    ASSERT_EQ(lib->m_num_items_per_page, 3);
    lib->setItemsWithIDs({"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}, false, nullptr, nullptr);
    EXPECT_EQ(lib->m_numPages, 2);
    lib->setItemsWithIDs({"a", "b", "c"}, {"a", "b", "c"}, true, nullptr, nullptr);
    EXPECT_EQ(lib->m_numPages, 2);
    EXPECT_EQ(dots->m_numPages, 2);
    while (lib->Step()) {
    }
    EXPECT_EQ(lib->m_numPages, 1);
    EXPECT_TRUE(dots->IsHidden());
}
