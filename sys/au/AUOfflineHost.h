#pragma once
// A host that drives one audio unit offline, the way a real-time host does:
// it negotiates the bus formats, allocates render resources, and calls the
// render block with blocks of any size, each carrying the MIDI and parameter
// events that fall inside it and a pull-input block that supplies the input.
// Automation also moves the parameter in the tree after its block, as a
// host's automation lane does. The renderer and the tests drive Larkwell
// through it, so they see what a host sees.
//
// [main thread] for everything but Render, which is [any thread], one at a
// time, and neither allocates nor locks.

#include "sys/au/AUAudioUnit.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lw::au {

class AUOfflineHost {
public:
    struct MusicalContext {
        double tempo = 120.0, timeSignatureNumerator = 4.0;
        int64_t timeSignatureDenominator = 4;
        double beatPosition = 0.0;
        int64_t sampleOffsetToNextBeat = 0;
        double measureDownbeatPosition = 0.0;
    };

    explicit AUOfflineHost(std::shared_ptr<AUAudioUnit> unit);
    ~AUOfflineHost();
    AUOfflineHost(const AUOfflineHost&) = delete;
    AUOfflineHost& operator=(const AUOfflineHost&) = delete;

    AUAudioUnit& unit() const { return *m_unit; }

    // Offers the formats (the input bus only if the unit has one; 0 input
    // channels skips it), the frame limit and the musical context, then
    // allocates. Returns the first refusal's status, or kNoErr.
    AUAudioUnitStatus Prepare(double sampleRate, uint32_t inputChannels, uint32_t outputChannels,
        uint32_t maximumFrames, std::optional<MusicalContext> context = std::nullopt);
    void Release();

    // Events, in any order; each reaches the unit in the call whose frames
    // contain its time. Times are host sample times.
    void AddMIDI(int64_t time, const uint8_t* bytes, uint16_t length);
    void AddParameter(int64_t time, AUParameterAddress address, AUValue value,
        AURenderEventType type = AURenderEventType::Parameter);
    void AddEvent(const AURenderEvent& event);
    size_t PendingEvents() const { return m_events.size() - m_next; }
    // Called after each call for every event it carried, with the call's start.
    void SetEventObserver(std::function<void(const AURenderEvent&, int64_t callStart)> observer)
    {
        m_observer = std::move(observer);
    }

    // How the host hands over buffers: its own output memory or null
    // pointers (the unit's memory), and input filled into the unit's memory
    // or handed over as pointers to the host's own.
    void SetOwnOutputBuffers(bool own) { m_ownOutput = own; }
    void SetPullReplacesPointers(bool replace) { m_pullReplaces = replace; }

    // One render call of frames frames at the current position. input: one
    // pointer per negotiated input channel (null, or a null entry, for
    // silence). output: one pointer per output channel, filled from whatever
    // buffers the unit answered with. Advances the position on success.
    AUAudioUnitStatus Render(const float* const* input, uint32_t frames, float* const* output);

    uint64_t Position() const { return m_position; }
    void SetPosition(uint64_t position) { m_position = position; }
    int PullCount() const { return m_pulls; }

private:
    std::shared_ptr<AUAudioUnit> m_unit;
    uint32_t m_inputChannels = 0, m_outputChannels = 2, m_maxFrames = 0;
    std::vector<AURenderEvent> m_events;
    size_t m_next = 0;
    std::function<void(const AURenderEvent&, int64_t)> m_observer;
    std::optional<MusicalContext> m_context;
    bool m_ownOutput = false, m_pullReplaces = false;
    std::vector<float> m_outputMemory, m_inputMemory;
    uint64_t m_position = 0;
    int m_pulls = 0;
    AUParameterObserverToken m_token = nullptr;
};

} // namespace lw::au
