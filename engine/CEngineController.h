#pragma once
// What the engine requires of the controller that owns it: the two records,
// the audio lock, the host format, and a handful of operations. The plug-in
// frame's controller implements it; tests may implement it too.

#include "engine/CSettings.h"
#include "engine/CState.h"
#include "sys/foundation/CRecursiveLock.h"

#include <cstdint>

namespace lw {

class CEngineController {
public:
    CState State;
    CSettings Settings;
    CRecursiveLock AudioLock;
    float m_fs = 44100.0f;            // the host's sample rate
    bool m_isHostedByOwnApp = false;

    // Any thread: the play mode the engine runs ('live', 'repe', 'samp',
    // 'tape', 'test'); with includeRepeat a live request on a route that can
    // feed back becomes 'repe'.
    int32_t effectivePlayModeIncludingRepeat(bool includeRepeat) const;

    // Main thread (the engine posts them there): clean-up after an invalid
    // output or a host reset; tape and sampler notices.
    virtual void cleanEngine() = 0;
    virtual void tapeSetState(int32_t state) = 0;
    virtual void samplerFinishAll() = 0;
    // Render thread, under AudioLock: keep the sampler's play pointers on the
    // current loop settings.
    virtual void samplerSetFluentPointersLoop() = 0;

protected:
    CEngineController() = default;
    ~CEngineController() = default;
    CEngineController(const CEngineController&) = delete;
    CEngineController& operator=(const CEngineController&) = delete;
};

} // namespace lw
