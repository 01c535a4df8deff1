#pragma once
// The two push controls. CButton is momentary: its value is 1 while a
// finger is on it (even dragged off it: a touch stays with the view it
// began on) and 0 once it is lifted. CMultiButton groups buttons named by
// numbers and reports the number of the one pressed, 0 when released.
// Main thread only.

#include "view/CView.h"

namespace lw {

class CButton : public CView {
public:
    std::string ClassName() const override { return "CButton"; }
    void setUp() override;
    void touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event) override;
};

class CMultiButton : public CView {
public:
    std::string ClassName() const override { return "CMultiButton"; }
    void setUp() override;
    void touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event) override;
};

} // namespace lw
