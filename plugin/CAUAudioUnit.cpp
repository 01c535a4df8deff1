#include "plugin/CAUAudioUnit.h"

#include "engine/HostRates.h"
#include "engine/Latency.h"
#include "plugin/CGlobals.h"
#include "plugin/CUnitControllerBase.h"
#include "sys/foundation/CPerform.h"

#include <algorithm>
#include <cstring>

namespace lw {

using namespace au;

namespace {

std::vector<std::shared_ptr<AUAudioUnitBus>> OneBus(const AVAudioFormat& format, const char* name)
{
    auto bus = std::make_shared<AUAudioUnitBus>(format);
    bus->setName(name);
    return {bus};
}

} // namespace

CAUAudioUnit::CAUAudioUnit(const AudioComponentDescription& description, CUnitControllerBase& controller)
    : AUAudioUnit(description)
    , m_inputBusArray(this, AUAudioUnitBusType::Input,
          controller.m_isEffect
              ? OneBus(AVAudioFormat::Standard(controller.m_fs, static_cast<uint32_t>(controller.m_nc_in)), "Main input")
              : std::vector<std::shared_ptr<AUAudioUnitBus>>{})
    , m_outputBusArray(this, AUAudioUnitBusType::Output,
          OneBus(AVAudioFormat::Standard(controller.m_fs, static_cast<uint32_t>(controller.m_nc_out)), "Main output"))
    , m_input_bufferlist(std::make_unique<AudioBufferList>())
    , m_unitController(&controller)
{
    setMaximumFramesToRender(CEngineBase::kMaxHostFrames);
    m_contextNameToken = addContextNameObserver([this](const std::string& name) { ContextNameChanged(name); });
}

CAUAudioUnit::~CAUAudioUnit()
{
    removeContextNameObserver(m_contextNameToken);
}

std::vector<int> CAUAudioUnit::channelCapabilities() const
{
    const std::string type = FourCCString(static_cast<int32_t>(componentDescription().componentType));
    const CPlist entry = CGlobals::Info(type);
    if (const auto* a = entry.AsArray(); a && !a->empty()) {
        std::vector<int> pairs;
        for (const CPlist& v : *a)
            pairs.push_back(v.Int32Value());
        return pairs;
    }
    return m_unitController->m_isEffect ? std::vector<int>{1, 1, 1, 2, 2, 2} : std::vector<int>{0, 1, 0, 2};
}

bool CAUAudioUnit::formatSupported(const AVAudioFormat& format)
{
    return !format.interleaved && format.channelCount >= 1 && format.channelCount <= 2
        && format.sampleRate >= kMinHostRate && format.sampleRate <= kMaxHostRate;
}

bool CAUAudioUnit::shouldChangeToFormat(const AVAudioFormat& format, const AUAudioUnitBus& bus) const
{
    return !renderResourcesAllocated() && formatSupported(format);
}

AUAudioUnitStatus CAUAudioUnit::allocateRenderResources()
{
    CUnitControllerBase& C = *m_unitController;
    if (maximumFramesToRender() > static_cast<uint32_t>(CEngineBase::kMaxHostFrames))
        return kAudioUnitErr_FormatNotSupported;
    const AVAudioFormat out = m_outputBusArray[0].format();
    if (C.m_isEffect) {
        if (m_inputBusArray.count() == 0)
            return kAudioUnitErr_FormatNotSupported;
        const AVAudioFormat in = m_inputBusArray[0].format();
        if (!formatSupported(in) || !formatSupported(out) || in.sampleRate != out.sampleRate
            || out.channelCount < in.channelCount)
            return kAudioUnitErr_FormatNotSupported;
        C.m_nc_in = static_cast<int32_t>(in.channelCount);
    } else {
        if (!formatSupported(out))
            return kAudioUnitErr_FormatNotSupported;
        C.m_nc_in = 0;
    }
    C.m_fs = static_cast<float>(out.sampleRate);
    C.m_nc_out = static_cast<int32_t>(out.channelCount);
    C.m_maxFrames = maximumFramesToRender();
    C.Act("Audio Specs");
    return AUAudioUnit::allocateRenderResources();
}

double CAUAudioUnit::latency() const
{
    // The instrument hears no input: its notes sound at once.
    const double rate = m_outputBusArray[0].format().sampleRate;
    if (!m_unitController->m_isEffect || !(rate > 0))
        return 0.0;
    return UnitLatencyFrames(m_unitController->Settings, rate) / rate;
}

void CAUAudioUnit::reset()
{
    AUAudioUnit::reset();
    m_unitController->Act("Audio Reset");
}

AUParameterTree* CAUAudioUnit::parameterTree()
{
    return m_unitController->m_parameterTree.get();
}

std::vector<AUParameterAddress> CAUAudioUnit::parametersForOverviewWithCount(int count)
{
    return m_unitController->parametersForOverviewWithCount(count);
}

CPlist CAUAudioUnit::fullState()
{
    CPlist state = AUAudioUnit::fullState();
    if (std::optional<CPlist> settings = m_unitController->GetAdditionalState())
        state.Set("settingsAppController", std::move(*settings));
    return state;
}

void CAUAudioUnit::setFullState(const CPlist& state)
{
    CPlist rest = state;
    std::optional<CPlist> settings;
    if (auto* d = rest.AsDictionary()) {
        for (const char* key : {"settingsAppController", "settingsUnitController"}) {
            if (auto it = d->find(key); it != d->end()) {
                settings = std::move(it->second);
                d->erase(it);
                break;
            }
        }
    }
    AUAudioUnit::setFullState(rest);
    if (settings)
        m_unitController->SetAdditionalState(*settings);
}

void CAUAudioUnit::ContextNameChanged(const std::string& name)
{
    CUnitControllerBase& C = *m_unitController;
    const CPlist markerEntry = CGlobals::Info("AU_APP");
    const std::string* marker = markerEntry.AsString();
    if (marker && !marker->empty() && name.starts_with(*marker)) {
        C.m_isHostedByOwnApp = true;
        std::string rest = name.substr(marker->size());
        const bool fast = rest.starts_with("Fast:");
        if (fast)
            rest.erase(0, 5);
        if (rest.empty())
            return;
        const std::string message = "Message:" + rest;
        if (fast)
            C.Act(message);
        else
            C.ActOnMainThread(message);
        return;
    }
    C.m_contextName = name;
    C.ActOnMainThread("Context Name");
}

AUInternalRenderBlock CAUAudioUnit::internalRenderBlock()
{
    const uint32_t maxFrames = maximumFramesToRender();
    const uint32_t nIn = m_inputBusArray.count() > 0 ? std::min<uint32_t>(m_inputBusArray[0].format().channelCount, 2) : 0;
    const uint32_t nOut = std::min<uint32_t>(m_outputBusArray[0].format().channelCount, 2);
    CEngineBase* engine = m_unitController->m_pEngine;
    AudioBufferList* inputList = m_input_bufferlist.get();
    AUHostMusicalContextBlock musicalContext = musicalContextBlock();
    if (!engine)
        return nullptr;

    return [=](AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp, uint32_t frameCount,
               int64_t outputBusNumber, AudioBufferList* outputData, const AURenderEvent* events,
               AURenderPullInputBlock pullInputBlock) -> AUAudioUnitStatus {
        if (frameCount > maxFrames)
            return kAudioUnitErr_TooManyFramesToProcess;
        if (frameCount == 0)
            return kNoErr;
        if (!outputData)
            return kAudioUnitErr_InvalidElement;
        CEngineBase& E = *engine;

        E.m_hasHostSpecs = musicalContext
            && musicalContext(&E.m_currentTempo, &E.m_timeSignatureNumerator, &E.m_timeSignatureDenominator,
                &E.m_currentBeatPosition, &E.m_sampleOffsetToNextBeat, &E.m_currentMeasureDownbeatPosition);

        // The last place is the end marker's; events beyond the rest are dropped.
        int32_t n = 0;
        for (const AURenderEvent* e = events; e && n < CEngineBase::kMaxEvents - 1; e = e->head.next) {
            CEvent& out = E.m_events[n];
            if (e->head.eventType == AURenderEventType::MIDI) {
                const AUMIDIEvent& m = e->MIDI;
                out.m_type = FourCC("midi");
                out.m_time = static_cast<uint64_t>(m.eventSampleTime);
                out.m_midi_status = m.length >= 1 ? m.data[0] : 0;
                out.m_midi_v1 = m.length >= 2 ? m.data[1] : 0;
                out.m_midi_v2 = m.length >= 3 ? m.data[2] : 0;
                ++n;
            } else if (e->head.eventType == AURenderEventType::Parameter) {
                const AUParameterEvent& p = e->parameter;
                out.m_type = FourCC("para");
                out.m_time = static_cast<uint64_t>(p.eventSampleTime);
                out.m_param = static_cast<int32_t>(static_cast<uint32_t>(p.parameterAddress));
                out.m_value = p.value;
                ++n;
            }
        }
        E.m_nEvents = n;
        E.m_events[n] = CEvent{FourCC("end"), ~uint64_t{0}, 0, 0, 0, 0, 0.0f};

        E.m_t = static_cast<uint64_t>(timestamp ? timestamp->mSampleTime : 0.0);
        E.m_nAudio = static_cast<int32_t>(frameCount);
        const uint32_t bytes = frameCount * sizeof(float);

        if (nIn != 0) {
            inputList->mNumberBuffers = nIn;
            for (uint32_t c = 0; c < nIn; ++c)
                inputList->mBuffers[c] = AudioBuffer{1, bytes, E.m_pAudioIn[c]};
            if (pullInputBlock) {
                AudioUnitRenderActionFlags pullFlags = 0;
                const AUAudioUnitStatus status = pullInputBlock(&pullFlags, timestamp, frameCount, 0, inputList);
                if (status != kNoErr)
                    return status;
                for (uint32_t c = 0; c < nIn; ++c) {
                    const void* data = inputList->mBuffers[c].mData;
                    if (data && data != E.m_pAudioIn[c])
                        std::memcpy(E.m_pAudioIn[c], data, bytes);
                }
            } else {
                // A host that gives no way to pull input gives silence.
                for (uint32_t c = 0; c < nIn; ++c)
                    std::memset(E.m_pAudioIn[c], 0, bytes);
            }
        }

        for (uint32_t c = 0; c < nOut; ++c)
            if (!outputData->mBuffers[c].mData)
                outputData->mBuffers[c].mData = E.m_pAudioOut[c];

        E.Process();

        for (uint32_t c = 0; c < nOut; ++c) {
            AudioBuffer& b = outputData->mBuffers[c];
            if (b.mData != E.m_pAudioOut[c]) {
                std::memcpy(b.mData, E.m_pAudioOut[c], bytes);
                b.mDataByteSize = bytes;
            }
        }
        return kNoErr;
    };
}

} // namespace lw
