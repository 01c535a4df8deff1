#pragma once
// CPages: hand-made pages side by side in a paging scroll view. Each child
// with a "Page" number is copied onto that page (the child itself stays
// hidden as the template); "StartPage" and "AttentionPage" on a child mark
// its page, "Pages" fixes the count. Its own child named by "Dots" shows
// the pages; its value turns them. With the keyboard focus (a touch on
// it), the arrows, Page Up/Down, Home and End turn pages.
//
// CSlideShow: its children shown one after another, frontmost first: each
// fades in ("FadeTime", 0.25 s), stays ("ShowTime", 2 s), fades out, then
// after "Delay" (0 s) the next one; round and round while it runs.
// Both move once per display frame (Step(), 1/60 s). Main thread only.

#include <memory>

#include "view/CView.h"
#include "view/controls/CDots.h"
#include "view/controls/CScrollView.h"

namespace lw {

class CPages : public CView {
public:
    std::string ClassName() const override { return "CPages"; }
    void setUp() override;
    int page() const;
    void setPage(int p);
    UIView* viewAtPage(int p) const;
    void syncVisualValueFrom(CView* source) override;
    bool KeyDown(const ui::UIKeyPress& key) override;

    std::shared_ptr<CScrollView> m_scrollView;
    float m_xsize = 0, m_ysize = 0;
    int m_numPages = 0;
    CDots* m_dots = nullptr;

    static constexpr int kPageTag = 0x1234;
};

class CSlideShow : public CView {
public:
    std::string ClassName() const override { return "CSlideShow"; }
    void setUp() override;
    void setRunning(bool run);
    bool Step();

    std::vector<CView*> m_slides;
    float m_showTime = 2, m_fadeTime = 0.25f, m_delay = 0;
    bool m_running = false;

private:
    double m_t = 0;          // seconds since the show started (or stopped)
    bool m_stopping = false; // fading everything out after a stop
    std::vector<double> m_stopAlpha;
    std::shared_ptr<CTime::Timer> m_timer;
};

} // namespace lw
