#pragma once
// The part of the engine the render block sees: the host's buffers, events
// and musical context, and the two virtual entries. The render block fills
// the fields and calls Process() on the host's render thread.

#include "engine/CEvent.h"

#include <cstdint>

namespace lw {

class CEngineController;

class CEngineBase {
public:
    static constexpr int kMaxHostFrames = 4096;
    static constexpr int kMaxEvents = 8192; // including the end marker

    // [audio thread] Processes m_nAudio frames of m_pAudioIn into m_pAudioOut.
    virtual void Process() = 0;
    // [any non-audio thread] silences and clears all unit state.
    virtual void Reset() = 0;

    float m_pAudioIn[2][kMaxHostFrames];   // only channel 0 is used
    float m_pAudioOut[2][kMaxHostFrames];  // left, right
    int32_t m_nAudio = 0;
    CEvent m_events[kMaxEvents];
    int32_t m_nEvents = 0;
    uint64_t m_t = 0;                      // host sample time of the first frame
    bool m_hasHostSpecs = false;
    double m_currentTempo = 0;
    double m_timeSignatureNumerator = 0;
    int64_t m_timeSignatureDenominator = 0;
    double m_currentBeatPosition = 0;
    int64_t m_sampleOffsetToNextBeat = 0;
    double m_currentMeasureDownbeatPosition = 0;
    CEngineController* m_unitController = nullptr; // the owner; never deleted here

protected:
    CEngineBase() = default;
    ~CEngineBase() = default; // never deleted through this interface
    CEngineBase(const CEngineBase&) = delete;
    CEngineBase& operator=(const CEngineBase&) = delete;
};

} // namespace lw
