#pragma once
// The paging scroll view the scrollers are built on: content larger than
// the view moves under a dragging finger (rubber-banding past the ends),
// and when the finger lifts it glides on with the finger's speed and
// settles: on a page boundary when paging (a flick turns one page, a slow
// release the nearest one), elsewhere coasting to rest and springing back
// from an end it overshot. A drag that starts on a subview takes the touch
// over once the finger has moved 10 points along the scrolling direction
// (the subview sees it cancelled). The mouse wheel and a trackpad move the
// same content: a whole notch turns a page, fractions of a notch (trackpad)
// move it smoothly and settle on the nearest page when they stop.
//
// Motion is stepped once per display frame (1/60 s) by a display timer
// while anything moves; Step() is that frame, for tests. The delegate hears
// every change of offset (didScroll) and the end of every glide
// (didEndDecelerating). Main thread only.

#include <functional>
#include <memory>

#include "sys/foundation/CTime.h"
#include "sys/ui/UIView.h"

#include "sys/ui/UIKeys.h"

namespace lw {

class CScrollView : public ui::UIView {
public:
    std::string ClassName() const override { return "CScrollView"; }

    void SetContentSize(ui::CGSize s);
    ui::CGSize ContentSize() const { return m_contentSize; }
    ui::CGPoint ContentOffset() const { return {Bounds().x, Bounds().y}; }
    // Moves the content at once (animated: settles there over 0.3 s).
    void SetContentOffset(ui::CGPoint p, bool animated = false);
    void SetPagingEnabled(bool on) { m_paging = on; }
    bool IsDragging() const { return m_dragging; }
    bool IsDecelerating() const { return m_gliding; }

    // One display frame of motion; false when nothing moves any more.
    bool Step();

    std::function<void()> m_didScroll;
    std::function<void()> m_didEndDecelerating;
    // A finger came down on the content (its owner takes the keyboard focus).
    std::function<void()> m_didTouch;

    // Touches, wheel (UIView).
    void TouchesBegan(const ui::UITouchSet& touches, const ui::UIEvent* event) override;
    void TouchesMoved(const ui::UITouchSet& touches, const ui::UIEvent* event) override;
    void TouchesEnded(const ui::UITouchSet& touches, const ui::UIEvent* event) override;
    void TouchesCancelled(const ui::UITouchSet& touches, const ui::UIEvent* event) override;
    bool ShouldTakeTouch(const ui::UITouch& touch) override;
    bool AcceptsWheel() const override { return true; }
    void ScrollWheel(double dx, double dy, bool fine) override;

    static constexpr double kFrame = 1.0 / 60;
    static constexpr double kTakeOverDistance = 10;

private:
    double MaxX() const { return std::max(0.0, m_contentSize.width - Bounds().width); }
    void SetX(double x);
    void GlideTo(double x);
    void Release();
    void Run();

    ui::CGSize m_contentSize;
    bool m_paging = true;
    bool m_dragging = false, m_gliding = false;
    double m_startOffset = 0, m_startFinger = 0, m_lastFinger = 0, m_lastTime = 0, m_velocity = 0;
    // A glide: either to a target over 0.3 s, or coasting with m_velocity.
    bool m_toTarget = false;
    double m_from = 0, m_to = 0, m_progress = 0;
    int m_wheelQuiet = -1; // frames since the last fractional wheel turn
    std::shared_ptr<CTime::Timer> m_timer;
};

// The page a paging key moves to from page, within numPages (arrows and
// Page Up/Down one page, Home and End to the ends); -1 for any other key.
int PageForKey(const ui::UIKeyPress& key, int page, int numPages);

} // namespace lw
