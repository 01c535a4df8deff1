// Hand-made pages in a paging scroll view and the slide show's timeline.

#include <gtest/gtest.h>

#include "ControlFixtures.h"
#include "view/controls/CPages.h"

using namespace lw;
using namespace lw::testview;

TEST(Pages, ChildrenForPagesZeroAndTwoMakeThreePages)
{
    Calls calls;
    // Each spec reads left, top, right, bottom, then the path and its parameters after "@";
    // children marked Page:0 and Page:2 are expected to make three pages, with page 1 left empty.
    auto root = BuildTree({"0 0 200 100 Help@Class:CPages", "0 80 200 100 Help|Dots@Class:CDots",
                           "0 80 10 90 Help|Dots|On", "12 80 22 90 Help|Dots|Off",
                           "20 20 60 60 Help|First@Page:0,Touch:Rect", "20 20 60 60 Help|Third@Page:2,StartPage,Touch:Rect"},
                          calls);
    auto* pages = dynamic_cast<CPages*>(root->V("Help"));
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->m_numPages, 3);
    EXPECT_EQ(pages->page(), 2); // the start page
    EXPECT_EQ(pages->viewAtPage(1), nullptr);
    ASSERT_TRUE(pages->viewAtPage(2));
    // The child's own centre is at x 40 (from 20 to 60), and each page is the 200-point width of
    // the view, so page 2 sits 2 × 200 = 400 further right.
    EXPECT_NEAR(pages->viewAtPage(2)->Center().x, 40 + 400, 1e-9);
    // Only the copy at page 2 is meant to show, so the laid-out original is expected to be hidden.
    EXPECT_TRUE(pages->V("Third")->IsHidden());
    EXPECT_EQ(pages->m_dots->m_numPages, 3);
    pages->setValue(0);
    EXPECT_EQ(pages->page(), 0);
    EXPECT_EQ(pages->m_dots->m_currentPage, 0);
    // A touch on the copy of page 0 reaches it; then the keys turn pages.
    ui::UITouchDispatcher d(root);
    auto hit = d.Touch(1, ui::UITouchPhase::Began, {40, 40}, 0);
    EXPECT_EQ(hit.get(), pages->viewAtPage(0));
    d.Touch(1, ui::UITouchPhase::Ended, {40, 40}, 0.1);
    // Point (150, 40) lies outside the 20 to 60 page view, so the touch falls on the pages view
    // itself, which should then take the keyboard.
    d.Touch(2, ui::UITouchPhase::Began, {150, 40}, 0.2); // the empty part of the page
    EXPECT_TRUE(pages->IsFirstResponder());
    d.Key({ui::UIKey::Right, false});
    // Step animates the scroll and is stepped until it reports it is done, with a cap of 60 steps
    // so a scroll that never settles cannot hang the test.
    for (int i = 0; i < 60 && pages->m_scrollView->Step(); ++i) {
    }
    EXPECT_EQ(pages->page(), 1);
}

TEST(SlideShow, ThreeSlidesFadeInTurnFrontmostFirst)
{
    Calls calls;
    auto root = BuildTree({"0 0 100 100 Show@Class:CSlideShow", "0 0 100 100 Show|A", "0 0 100 100 Show|B",
                           "0 0 100 100 Show|C"},
                          calls);
    auto* show = dynamic_cast<CSlideShow*>(root->V("Show"));
    ASSERT_TRUE(show);
    CView* a = show->V("A");
    CView* b = show->V("B");
    // Before the show runs, no slide is visible.
    EXPECT_EQ(a->Alpha(), 0);
    show->setRunning(true);
    // Stopping and stepping 30 frames clears the show back to its start, then the run is replayed
    // at 60 steps a second; for example, at(1.0) takes 60 steps.
    auto at = [&](double seconds) { // from the start, frame by frame
        show->setRunning(false);
        for (int i = 0; i < 30; ++i)
            show->Step();
        show->setRunning(true);
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i)
            show->Step();
    };
    at(1.0);
    EXPECT_NEAR(a->Alpha(), 1, 1e-9);
    EXPECT_EQ(b->Alpha(), 0);
    // The expected values fit a 2.5 s turn per slide with quarter-second fades: A fades out from
    // 2.25, so it is halfway at 2.375.
    at(2.25 + 0.125);
    EXPECT_NEAR(a->Alpha(), 0.5, 0.05);
    at(2.5 + 0.1);
    EXPECT_EQ(a->Alpha(), 0);
    // B starts fading in at 2.5, so 0.1 s later it is 0.1 / 0.25 = 0.4 in.
    EXPECT_NEAR(b->Alpha(), 0.4, 0.05);
    // Three turns of 2.5 s bring the cycle back to A, and the extra second lets it fade fully in.
    at(3 * 2.5 + 1);
    EXPECT_NEAR(a->Alpha(), 1, 1e-9); // round again
    show->setRunning(false);
    for (int i = 0; i < 30; ++i)
        show->Step();
    // Stopping and stepping 30 frames leaves the first slide hidden again.
    EXPECT_EQ(a->Alpha(), 0);
}
