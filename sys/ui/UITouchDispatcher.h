#pragma once
// Delivers touches to a view tree as the platform does: a touch that begins
// goes to the view the root's hit test finds at its location and stays with
// that view through its moves to its end, even when it leaves the view. A
// view whose user interaction is disabled while a touch is on it receives
// that touch as cancelled. A finger that lands while an exclusive-touch view
// holds another (or on one while another view holds a finger) goes nowhere. Mouse (id -1), SDL fingers and synthetic touches
// of tests all come in through Touch(). A touch that begins outside the view
// holding the keyboard focus takes the focus away (a click elsewhere ends
// text editing). The wheel, keys and typed text come in here too, so that
// the window and tests drive the same paths. Main thread.

#include <map>
#include <memory>

#include "sys/ui/UIView.h"

namespace lw::ui {

class UITouchDispatcher {
public:
    explicit UITouchDispatcher(std::shared_ptr<UIView> root);
    ~UITouchDispatcher();
    UITouchDispatcher(const UITouchDispatcher&) = delete;
    UITouchDispatcher& operator=(const UITouchDispatcher&) = delete;

    void SetRoot(std::shared_ptr<UIView> root);

    // One phase of one touch at a location in root coordinates. Returns the
    // view that received it (null when hit testing found none).
    // tapCount: 2 for the second click of a double-click.
    std::shared_ptr<UIView> Touch(int64_t id, UITouchPhase phase, CGPoint location, double timestamp,
                                  int tapCount = 1);
    // The wheel at a location: the frontmost view there that accepts it.
    // Returns it (null when none).
    UIView* Wheel(CGPoint location, double dx, double dy, bool fine);
    // A key, typed text, and text being composed, to the focused view.
    bool Key(const UIKeyPress& key);
    // A physical key down or up, up the focus chain; true when a view took it.
    bool Press(const UIPress& press);
    void Text(const std::string& utf8);
    void MarkedText(const std::string& utf8);
    // Cancels every touch in progress.
    void CancelAll(double timestamp);
    size_t ActiveTouches() const { return m_touches.size(); }

private:
    void Deliver(UITouch& t, UIView& view);
    void CancelOn(UIView* view);

    std::shared_ptr<UIView> m_root;
    std::map<int64_t, std::unique_ptr<UITouch>> m_touches;
};

} // namespace lw::ui
