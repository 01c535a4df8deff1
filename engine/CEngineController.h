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
    bool m_isInstrument = false;      // the unit takes no audio input

    // [any thread] The instrument played by another host sounds a key only
    // while it is down, as every instrument plug-in does. Hold, and the keys
    // a preset or a saved state latches, serve our own app's keyboard and
    // the effects (which have no other way to get a note); here the setting's
    // keys follow the keys held and hold is not applied.
    bool keysFollowNotes() const { return m_isInstrument && !m_isHostedByOwnApp; }

    // [any thread] The play mode the engine runs ('live', 'repe', 'samp',
    // 'tape', 'test'); with includeRepeat a live request on a route that can
    // feed back becomes 'repe'.
    int32_t effectivePlayModeIncludingRepeat(bool includeRepeat) const;

    // [main thread] (the engine posts them there): clean-up after an invalid
    // output or a host reset; tape and sampler notices.
    virtual void cleanEngine() = 0;
    virtual void tapeSetState(int32_t state) = 0;
    virtual void samplerFinishAll() = 0;
    // [audio thread], under AudioLock: keep the sampler's play pointers on the
    // current loop settings.
    virtual void samplerSetFluentPointersLoop() = 0;

    // [any thread]; takes AudioLock. Merges screen and MIDI keys through the
    // scale filter, latches them by key mode and hold, starts, stops and
    // releases the sampler by its triggers and restarts the arpeggio.
    void keyHandleTriggerSampleArp(bool force = false);
    // [any thread] Releases every MIDI key, pedal and pitch-bend reference.
    void midiClearKeys();

    // What key handling and MIDI need from the sampler and the libraries.
    // [any thread], under AudioLock:
    virtual bool sampleReadyForPlayVerbose(bool verbose) = 0;
    virtual bool samplerIsLooping() const = 0;
    virtual void samplerPlayStart(float speed, bool startAtLoop) = 0;
    // [main thread] (posted by the MIDI handling):
    virtual void cursetSetModified() = 0;
    virtual void midiSelectPresetItem(int index) = 0; // program change; controllers 22-29
    virtual void midiSelectSampleItem(int index) = 0; // controllers 0 and 22-29 on the sampler panel
    // Calling thread: tell the host a parameter was changed from MIDI (touch,
    // set and release). Real-time safe.
    virtual void SendTouchToHostForParam(int32_t address, float value) = 0;

protected:
    CEngineController() = default;
    ~CEngineController() = default;
    CEngineController(const CEngineController&) = delete;
    CEngineController& operator=(const CEngineController&) = delete;
};

} // namespace lw
