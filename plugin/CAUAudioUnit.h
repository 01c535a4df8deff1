#pragma once
// The unit a host drives. It holds no sound of its own: it negotiates formats,
// turns each render call into the engine's buffers and events, runs the
// engine, and hands everything else (parameters, state, lifecycle, messages
// from our own app through the context name) to its controller.
//
// The render block copies the host's MIDI and parameter events into the
// engine's event array (skipping ramps, system exclusive and MIDI event lists,
// dropping what does not fit), pulls the input into the engine's input
// buffers, and uses the host's output buffers directly where the host gives
// none of its own.

#include "sys/au/AUAudioUnit.h"

namespace lw {

class CUnitControllerBase;

class CAUAudioUnit final : public au::AUAudioUnit {
public:
    // [any non-audio thread] Made by the controller, which owns it; busses at
    // the controller's rate and channel counts, at most 4096 frames a call.
    CAUAudioUnit(const au::AudioComponentDescription& description, CUnitControllerBase& controller);
    ~CAUAudioUnit() override;

    au::AUAudioUnitBusArray& inputBusses() override { return m_inputBusArray; }
    au::AUAudioUnitBusArray& outputBusses() override { return m_outputBusArray; }
    std::vector<int> channelCapabilities() const override;
    // A format we render: deinterleaved, one or two channels, kMinHostRate
    // to kMaxHostRate (engine/HostRates.h).
    static bool formatSupported(const au::AVAudioFormat& format);
    bool shouldChangeToFormat(const au::AVAudioFormat& format, const au::AUAudioUnitBus& bus) const override;

    // [main thread] Refuses (kAudioUnitErr_FormatNotSupported) more than 4096
    // frames, unsupported formats, unequal rates and fewer output than input
    // channels; else tells the controller the format ("Audio Specs") and
    // builds the render block.
    au::AUAudioUnitStatus allocateRenderResources() override;
    // [any thread] The voice's lag and the rate converters' (see Latency.h)
    // at the output bus's rate; none for the instrument.
    double latency() const override;
    // [any non-audio thread] Cleans the engine ("Audio Reset").
    void reset() override;

    au::AUParameterTree* parameterTree() override;
    std::vector<au::AUParameterAddress> parametersForOverviewWithCount(int count) override;

    // [main thread] The base state plus the settings under "settingsAppController".
    CPlist fullState() override;
    // [main thread] Settings under "settingsAppController" (or the older
    // "settingsUnitController") go to the controller; the rest to the base.
    void setFullState(const CPlist& state) override;

protected:
    au::AUInternalRenderBlock internalRenderBlock() override;

private:
    // [any non-audio thread] A change of the context name.
    void ContextNameChanged(const std::string& name);

    au::AUAudioUnitBusArray m_inputBusArray;
    au::AUAudioUnitBusArray m_outputBusArray;
    std::unique_ptr<au::AudioBufferList> m_input_bufferlist;
    CUnitControllerBase* m_unitController; // the owner
    au::AUObserverToken m_contextNameToken = 0;
};

} // namespace lw
