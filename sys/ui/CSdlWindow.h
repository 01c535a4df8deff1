#pragma once
// An SDL2 window that shows a view tree: the compositor draws the tree at
// the window's scale factor (1, 1.5, 2 or 3; the drawable's pixels per point
// where the system reports HiDPI, else the factor asked for), the window
// uploads the damaged rectangles to its texture and presents. Mouse and
// multi-touch events become touches of a UITouchDispatcher: the mouse is
// touch -1, fingers keep their SDL ids. Pump() is called from the main loop
// (the app's event loop, or tests); it pumps the main queue too.
// Main thread.

#include <memory>
#include <string>

#include "sys/ui/UICompositor.h"
#include "sys/ui/UITouchDispatcher.h"

namespace lw::ui {

class CSdlWindow {
public:
    CSdlWindow();
    ~CSdlWindow();
    CSdlWindow(const CSdlWindow&) = delete;
    CSdlWindow& operator=(const CSdlWindow&) = delete;

    // Opens a window of size points at scale; false (with Error()) when no
    // video device can be opened (no display).
    bool Open(const std::string& title, CGSize points, double scale, std::shared_ptr<UIView> root);
    void Close();
    bool IsOpen() const { return m_window != nullptr; }
    const std::string& Error() const { return m_error; }

    // Handles pending events (touches, close), draws the damage and
    // presents. Returns false once the window was asked to close.
    bool Pump();
    // Draws and presents what changed; returns the compositor's figures.
    UICompositor::FrameStats Present();

    UICompositor* Compositor() { return m_compositor.get(); }
    UITouchDispatcher* Touches() { return m_touches.get(); }
    double ScaleFactor() const { return m_scale; }
    // Tests and tools: queues a left-button mouse event at (x, y) in window
    // coordinates, as if the user had clicked; Pump delivers it.
    void PushMouseEvent(UITouchPhase phase, int x, int y);
    // The window's size in its own coordinates.
    void WindowSize(int& w, int& h) const;
    // The window's pixels read back (tests): a copy of the frame buffer.
    std::shared_ptr<UIImage> Snapshot() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    void* m_window = nullptr;
    double m_scale = 1;
    CGSize m_points;
    std::string m_error;
    std::unique_ptr<UICompositor> m_compositor;
    std::unique_ptr<UITouchDispatcher> m_touches;
    bool m_quit = false;
};

} // namespace lw::ui
