#pragma once
// One finger (or the mouse) on the screen, and the event that carries the
// touches of one phase. Locations are kept in the root view's coordinates
// and converted on request. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "sys/ui/UIGeometry.h"

namespace lw::ui {

class UIView;

enum class UITouchPhase { Began, Moved, Ended, Cancelled };

class UITouch {
public:
    int64_t m_id = 0;           // finger id (the mouse is -1)
    UITouchPhase m_phase = UITouchPhase::Began;
    CGPoint m_location;         // in the root view's coordinates
    CGPoint m_previousLocation;
    CGPoint m_startLocation;    // where it began
    double m_timestamp = 0;     // seconds
    int m_tapCount = 1;
    std::weak_ptr<UIView> m_view; // the view hit testing chose at 'began'
    UIView* m_root = nullptr;

    // The location in the coordinates of view (the root's when null).
    CGPoint LocationInView(const UIView* view) const;
    CGPoint PreviousLocationInView(const UIView* view) const;
};

struct UIEvent {
    double m_timestamp = 0;
    std::vector<UITouch*> m_allTouches;
};

using UITouchSet = std::vector<UITouch*>;

} // namespace lw::ui
