#pragma once
// The two key containers. CSwipeTouch takes one finger: sliding across its
// children presses them one after the other, as a glissando over keys; a
// fast swipe that jumps further than "MaxTrack" points between two events
// is walked in steps of about that length so no key in between is missed.
// CMultiTouch takes every finger: each presses the child under it, a child
// under two fingers is pressed once. Children are told exactly as if they
// were touched directly, so each reports through the touch handler itself.
// Main thread only.

#include <memory>
#include <vector>

#include "view/CView.h"

namespace lw {

class CSwipeTouch : public CView {
public:
    std::string ClassName() const override { return "CSwipeTouch"; }
    void setUp() override;
    void touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event) override;

    // Fields, in declaration order.
    CGPoint m_P;
    std::weak_ptr<UIView> m_view;
    bool m_clipTouchToBounds = false;
    float m_maxTrack = 1e10f;

    // The hit tests of the walk of the last move (tests count them).
    int m_lastHitTests = 0;

    // Most steps one swipe event is walked in: beyond this the steps are
    // shorter than any key, so more of them find nothing new.
    static constexpr int kMaxSteps = 1024;

private:
    std::shared_ptr<UIView> ChildAt(CGPoint p, const UIEvent* event);
    void Press(std::shared_ptr<UIView> child, const UITouchSet& touches, const UIEvent* event);
};

class CMultiTouch : public CView {
public:
    std::string ClassName() const override { return "CMultiTouch"; }
    void setUp() override;
    void touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event) override;

    std::vector<std::weak_ptr<UIView>> m_touchedViews;
};

} // namespace lw
