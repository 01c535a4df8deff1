#pragma once
// The audio unit a host drives: busses with negotiated formats, render
// resources, the render block, the parameter tree, full state, the context
// name and reset. A unit subclasses this and overrides what it needs; the
// base gives the behaviour every host relies on.
//
// Lifecycle: made by its factory (AUViewController) -> formats negotiated
// -> allocateRenderResources -> renderBlock() called on the audio thread
// -> deallocateRenderResources -> formats may change again. Formats and
// maximumFramesToRender stay fixed while render resources are allocated.

#include "sys/au/AUAudioUnitBus.h"
#include "sys/au/AUParameter.h"
#include "sys/au/AUTypes.h"
#include "sys/foundation/CPlist.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lw::au {

// [audio thread] Out-pointers for the host's musical position; any may be
// null. Returns whether the host filled them.
using AUHostMusicalContextBlock = std::function<bool(double* currentTempo, double* timeSignatureNumerator,
    int64_t* timeSignatureDenominator, double* currentBeatPosition, int64_t* sampleOffsetToNextBeat,
    double* currentMeasureDownbeatPosition)>;

// [audio thread] One render call: frameCount frames of output bus
// outputBusNumber into outputData (whose data pointers may be null), with the
// events of this call (a list in time order, or null) and the block that pulls
// input. Returns kNoErr or a status.
using AUInternalRenderBlock = std::function<AUAudioUnitStatus(AudioUnitRenderActionFlags* actionFlags,
    const AudioTimeStamp* timestamp, uint32_t frameCount, int64_t outputBusNumber, AudioBufferList* outputData,
    const AURenderEvent* realtimeEventListHead, AURenderPullInputBlock pullInputBlock)>;

// A size a host offers for the unit's editor.
struct AUAudioUnitViewConfiguration {
    double width = 0, height = 0;
    bool hostHasController = false;
};

using AUObserverToken = uint64_t;

class AUViewController;

class AUAudioUnit {
public:
    // [any non-audio thread] The base object; a subclass makes its busses.
    explicit AUAudioUnit(const AudioComponentDescription& description);
    virtual ~AUAudioUnit();
    AUAudioUnit(const AUAudioUnit&) = delete;
    AUAudioUnit& operator=(const AUAudioUnit&) = delete;

    const AudioComponentDescription& componentDescription() const { return m_description; }

    // --- Busses and formats [main thread]
    virtual AUAudioUnitBusArray& inputBusses() = 0;
    virtual AUAudioUnitBusArray& outputBusses() = 0;
    // Pairs of (input, output) channel counts the unit renders; -1 for any.
    virtual std::vector<int> channelCapabilities() const { return {}; }
    // Asked by a bus before its format changes. Base: false while active.
    virtual bool shouldChangeToFormat(const AVAudioFormat& format, const AUAudioUnitBus& bus) const;
    virtual bool canProcessInPlace() const { return false; }

    // [main thread, not while active] Frames per render call at most.
    uint32_t maximumFramesToRender() const { return m_maximumFramesToRender; }
    void setMaximumFramesToRender(uint32_t frames);

    // [main thread, not while active] The host's musical position, or none.
    void setMusicalContextBlock(AUHostMusicalContextBlock block) { m_musicalContextBlock = std::move(block); }
    const AUHostMusicalContextBlock& musicalContextBlock() const { return m_musicalContextBlock; }

    // --- Render resources [main thread]
    // Returns kNoErr, or a status and leaves the unit inactive. The base
    // marks the unit active and builds the render block.
    virtual AUAudioUnitStatus allocateRenderResources();
    virtual void deallocateRenderResources();
    bool renderResourcesAllocated() const { return m_renderResourcesAllocated; }

    // [audio thread] Renders through the block made at allocation; while the
    // unit is inactive returns kAudioUnitErr_Uninitialized.
    AUAudioUnitStatus render(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
        uint32_t frameCount, int64_t outputBusNumber, AudioBufferList* outputData,
        const AURenderEvent* realtimeEventListHead, AURenderPullInputBlock pullInputBlock);

    // [any thread] How far, in seconds, the unit's output lies behind its
    // input: what a host delays its other tracks by. It may change with the
    // unit's settings; a host reads it again when it needs it.
    virtual double latency() const { return 0.0; }

    // [any non-audio thread] Clears the unit's sound (tails, voices) without
    // changing formats or parameters. May come at any time.
    virtual void reset() {}

    // --- Parameters
    // [any thread] once the unit is made: its parameters, or null.
    virtual AUParameterTree* parameterTree() { return nullptr; }
    // [main thread] The addresses a host should show in a small overview.
    virtual std::vector<AUParameterAddress> parametersForOverviewWithCount(int count) { return {}; }
    // [any non-audio thread] Observes "allParameterValues": posted when every
    // parameter may have changed at once (a state was restored). Observers run
    // on the thread that made the change.
    AUObserverToken addAllParameterValuesObserver(std::function<void()> observer);
    void removeAllParameterValuesObserver(AUObserverToken token);
    // [any non-audio thread] Tells those observers.
    void notifyAllParameterValues();

    // --- State [main thread]
    // Base: the description and every parameter's value under "parameters".
    virtual CPlist fullState();
    // Base: sets the parameters found under "parameters" (numbers only; a
    // value outside its range is brought into it, a value that is no number
    // is skipped), then posts "allParameterValues".
    virtual void setFullState(const CPlist& state);

    // --- Context name [any non-audio thread]
    // The host's name for this instance (a track name). Observers run on the
    // thread that set it, with the new value.
    std::string contextName() const;
    void setContextName(const std::string& name);
    AUObserverToken addContextNameObserver(std::function<void(const std::string&)> observer);
    void removeContextNameObserver(AUObserverToken token);

    // --- Presets and editor sizes [main thread]
    virtual bool supportsUserPresets() const { return false; }
    virtual std::vector<std::string> factoryPresets() const { return {}; }
    virtual std::vector<std::string> userPresets() const { return {}; }
    // The indices of the offered configurations the editor can take.
    virtual std::vector<size_t> supportedViewConfigurations(const std::vector<AUAudioUnitViewConfiguration>& offered);
    virtual void selectViewConfiguration(const AUAudioUnitViewConfiguration& configuration) {}

    // [main thread] Hands the unit's view controller to handler (null when the
    // unit was not made by a factory).
    void requestViewController(const std::function<void(AUViewController*)>& handler);

protected:
    // [main thread] Builds the render block; called once per allocation so it
    // can capture the negotiated channel counts and frame limit.
    virtual AUInternalRenderBlock internalRenderBlock() = 0;
    void setRenderResourcesAllocated(bool allocated) { m_renderResourcesAllocated = allocated; }

private:
    template <typename List, typename Observer>
    AUObserverToken AddObserver(List& list, Observer observer);
    template <typename List>
    void RemoveObserver(List& list, AUObserverToken token);

    friend class AUComponentRegistry;
    AUViewController* m_viewController = nullptr; // the factory that made and owns this unit
    AudioComponentDescription m_description;
    uint32_t m_maximumFramesToRender = 512;
    AUHostMusicalContextBlock m_musicalContextBlock;
    std::atomic<bool> m_renderResourcesAllocated{false};
    AUInternalRenderBlock m_renderBlock;
    std::string m_contextName;

    mutable std::mutex m_observerMutex;
    AUObserverToken m_nextToken = 1;
    std::vector<std::pair<AUObserverToken, std::function<void()>>> m_allValuesObservers;
    std::vector<std::pair<AUObserverToken, std::function<void(const std::string&)>>> m_contextNameObservers;
};

} // namespace lw::au
