#pragma once
// A unit's view controller, which is also its factory: the host asks it to
// make the audio unit, and it owns what it makes. Its view is loaded when a
// host first shows it; a host that never shows an editor (a renderer, a
// plug-in binding) still loads it once, because the unit sets up its records
// and engine there.

#include "sys/au/AUTypes.h"

#include <functional>

namespace lw::au {

class AUAudioUnit;

struct AURect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const AURect&) const = default;
};

class AUViewController {
public:
    virtual ~AUViewController() = default;

    // [any non-audio thread] Makes the unit, once per instance and before any
    // render. Returns null with a status in error when it cannot; the unit
    // stays owned by this controller.
    virtual AUAudioUnit* createAudioUnit(const AudioComponentDescription& description, AUAudioUnitStatus* error) = 0;

    // [main thread] Calls handler with this controller.
    virtual void requestViewController(const std::function<void(AUViewController*)>& handler) { handler(this); }

    // [main thread] Loads the view the first time; later calls do nothing.
    void loadViewIfNeeded()
    {
        if (m_viewLoaded)
            return;
        m_viewLoaded = true;
        viewDidLoad();
    }
    bool isViewLoaded() const { return m_viewLoaded; }

    // [main thread] The host lays the view out in frame.
    void setViewFrame(const AURect& frame)
    {
        m_viewFrame = frame;
        viewDidLayoutSubviews();
    }
    const AURect& viewFrame() const { return m_viewFrame; }

protected:
    AUViewController() = default;
    // [main thread] Once, when the view loads.
    virtual void viewDidLoad() {}
    // [main thread] After each layout of the view.
    virtual void viewDidLayoutSubviews() {}

private:
    bool m_viewLoaded = false;
    AURect m_viewFrame;
};

} // namespace lw::au
