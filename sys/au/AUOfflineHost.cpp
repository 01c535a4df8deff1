/*
 * Drives one unit as a host would: Prepare releases, negotiates bus formats, frame limit and
 * musical context, then allocates and sizes scratch memory. Events are queued in sample-time
 * order, with m_next marking the first undelivered one and m_position the next call's start. Each
 * Render links the events falling before its end and renders with a pull block that fills or
 * redirects input. It then copies the output out and applies that call's automation to the tree
 * under the host's own token.
 */
#include "sys/au/AUOfflineHost.h"

#include <algorithm>
#include <cstring>

namespace lw::au {

AUOfflineHost::AUOfflineHost(std::shared_ptr<AUAudioUnit> unit)
    : m_unit(std::move(unit))
{
    // The host's own token: automation it sets is not echoed to itself.
    if (AUParameterTree* tree = m_unit->parameterTree())
        m_token = tree->tokenByAddingParameterObserver([](const AUParameterAutomationEvent&) {});
}

AUOfflineHost::~AUOfflineHost()
{
    // Deallocates before removing the token; a null token means there was no tree or no free
    // observer slot.
    Release();
    if (AUParameterTree* tree = m_unit->parameterTree(); tree && m_token)
        tree->removeParameterObserverWithToken(m_token);
}

AUAudioUnitStatus AUOfflineHost::Prepare(double sampleRate, uint32_t inputChannels, uint32_t outputChannels,
    uint32_t maximumFrames, std::optional<MusicalContext> context)
{
    // Formats and the frame limit may change only while inactive, so any earlier allocation is
    // dropped first.
    Release();
    AUAudioUnitStatus status = kNoErr;
    if (m_unit->inputBusses().count() > 0 && inputChannels > 0
        && !m_unit->inputBusses()[0].setFormat(AVAudioFormat::Standard(sampleRate, inputChannels), &status))
        return status;
    if (m_unit->outputBusses().count() == 0)
        return kAudioUnitErr_FormatNotSupported;
    if (!m_unit->outputBusses()[0].setFormat(AVAudioFormat::Standard(sampleRate, outputChannels), &status))
        return status;
    m_unit->setMaximumFramesToRender(maximumFrames);
    m_context = context;
    // The block reads m_context through this at call time, so it is valid only while this host
    // lives; any out-pointer may be null.
    if (m_context)
        m_unit->setMusicalContextBlock([this](double* tempo, double* numerator, int64_t* denominator, double* beat,
                                           int64_t* offset, double* downbeat) {
            const MusicalContext& c = *m_context;
            if (tempo) *tempo = c.tempo;
            if (numerator) *numerator = c.timeSignatureNumerator;
            if (denominator) *denominator = c.timeSignatureDenominator;
            if (beat) *beat = c.beatPosition;
            if (offset) *offset = c.sampleOffsetToNextBeat;
            if (downbeat) *downbeat = c.measureDownbeatPosition;
            return true;
        });
    else
        m_unit->setMusicalContextBlock(nullptr);
    status = m_unit->allocateRenderResources();
    if (status != kNoErr)
        return status;
    m_inputChannels = m_unit->inputBusses().count() > 0 ? m_unit->inputBusses()[0].format().channelCount : 0;
    m_outputChannels = m_unit->outputBusses()[0].format().channelCount;
    m_maxFrames = m_unit->maximumFramesToRender();
    // Both scratch buffers are sized here, so Render never allocates: channel c starts at c *
    // m_maxFrames, e.g. with 512 frames channel 1 starts at offset 512.
    m_outputMemory.assign(static_cast<size_t>(AudioBufferList::kMaxBuffers) * m_maxFrames, 0.0f);
    m_inputMemory.assign(static_cast<size_t>(AudioBufferList::kMaxBuffers) * m_maxFrames, 0.0f);
    return kNoErr;
}

void AUOfflineHost::Release()
{
    if (m_unit->renderResourcesAllocated())
        m_unit->deallocateRenderResources();
}

void AUOfflineHost::AddMIDI(int64_t time, const uint8_t* bytes, uint16_t length)
{
    AURenderEvent e{};
    e.MIDI.eventSampleTime = time;
    e.MIDI.eventType = AURenderEventType::MIDI;
    e.MIDI.length = length;
    std::memcpy(e.MIDI.data, bytes, std::min<size_t>(length, sizeof e.MIDI.data));
    AddEvent(e);
}

void AUOfflineHost::AddParameter(int64_t time, AUParameterAddress address, AUValue value, AURenderEventType type)
{
    AURenderEvent e{};
    e.parameter.eventSampleTime = time;
    e.parameter.eventType = type;
    e.parameter.parameterAddress = address;
    e.parameter.value = value;
    AddEvent(e);
}

void AUOfflineHost::AddEvent(const AURenderEvent& event)
{
    // Once every queued event has been delivered the vector is emptied, so it does not grow over a
    // long render.
    if (m_next > 0 && m_next == m_events.size()) {
        m_events.clear();
        m_next = 0;
    }
    // Kept in time order as they come, equal times in the order added, so a
    // render call never has to sort.
    const auto at = std::upper_bound(m_events.begin() + static_cast<long>(m_next), m_events.end(), event,
        [](const AURenderEvent& a, const AURenderEvent& b) { return a.head.eventSampleTime < b.head.eventSampleTime; });
    // The search starts at m_next, so an event timed before the current position lands at the
    // front of the pending part and goes out in the next call.
    m_events.insert(at, event);
}

AUAudioUnitStatus AUOfflineHost::Render(const float* const* input, uint32_t frames, float* const* output)
{
    // This call's events, linked in time order.
    const auto end = static_cast<int64_t>(m_position + frames);
    // An event belongs to this call when its time is below position + frames; e.g. position 1000
    // and 256 frames take every pending event up to 1255.
    size_t last = m_next;
    while (last < m_events.size() && m_events[last].head.eventSampleTime < end)
        ++last;
    // Links are rebuilt every call because inserting into the vector may move its elements.
    for (size_t i = m_next; i < last; ++i)
        m_events[i].head.next = i + 1 < last ? &m_events[i + 1] : nullptr;
    const AURenderEvent* head = last > m_next ? &m_events[m_next] : nullptr;

    auto pull = [&](AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t n, int64_t,
                    AudioBufferList* list) -> AUAudioUnitStatus {
        ++m_pulls;
        for (uint32_t c = 0; c < list->mNumberBuffers && c < AudioBufferList::kMaxBuffers; ++c) {
            const float* source = input && c < m_inputChannels ? input[c] : nullptr;
            // With m_pullReplaces the host points the unit's buffers at its own scratch memory;
            // otherwise it writes into the buffers the unit passed.
            float* target = m_pullReplaces ? m_inputMemory.data() + c * m_maxFrames : static_cast<float*>(list->mBuffers[c].mData);
            if (source)
                std::memcpy(target, source, n * sizeof(float));
            else
                std::memset(target, 0, n * sizeof(float));
            list->mBuffers[c].mData = target;
            list->mBuffers[c].mDataByteSize = n * static_cast<uint32_t>(sizeof(float));
        }
        return kNoErr;
    };

    AudioBufferList out{};
    out.mNumberBuffers = m_outputChannels;
    for (uint32_t c = 0; c < m_outputChannels && c < AudioBufferList::kMaxBuffers; ++c) {
        out.mBuffers[c].mNumberChannels = 1;
        out.mBuffers[c].mDataByteSize = frames * static_cast<uint32_t>(sizeof(float));
        // Without own output, data pointers stay null and the unit answers with its own memory.
        out.mBuffers[c].mData = m_ownOutput ? m_outputMemory.data() + c * m_maxFrames : nullptr;
    }
    AudioUnitRenderActionFlags flags = 0;
    const AudioTimeStamp timestamp{static_cast<double>(m_position), 0};
    const AUAudioUnitStatus status = m_unit->render(&flags, &timestamp, frames, 0, &out, head, pull);
    // On failure neither the position nor m_next advances, so a retry sends the same events.
    if (status != kNoErr)
        return status;

    for (uint32_t c = 0; c < m_outputChannels && c < AudioBufferList::kMaxBuffers; ++c)
        if (output && output[c] && out.mBuffers[c].mData)
            std::memcpy(output[c], out.mBuffers[c].mData, frames * sizeof(float));

    // Automation moves the parameter too, once its call is done.
    AUParameterTree* tree = m_unit->parameterTree();
    // Only Parameter events move the tree; passing the host's token keeps its own no-op observer
    // quiet while other observers hear the change.
    for (size_t i = m_next; i < last; ++i) {
        const AURenderEvent& e = m_events[i];
        if (m_observer)
            m_observer(e, static_cast<int64_t>(m_position));
        if (tree && e.head.eventType == AURenderEventType::Parameter)
            if (AUParameter* p = tree->parameterWithAddress(e.parameter.parameterAddress))
                p->setValue(e.parameter.value, m_token, 0, AUParameterAutomationEventType::Value);
    }
    m_next = last;
    m_position += frames;
    return kNoErr;
}

} // namespace lw::au
