/*
 * Runs the unit's engine one host block at a time. Begin stably sorts the queued events by sample
 * time. Each ProcessBlock then copies the mono input into both engine inputs, hands over the
 * events that fall before the block's end, runs the engine and interleaves its two outputs.
 * Afterwards it reports those events to the observer, moves parameter changes the engine does not
 * apply into the unit's settings, and pumps the main queue. m_pos and m_nextEvent carry over from
 * block to block, so Begin has to come before the first block.
 */
#include "tools/render/OfflineHost.h"

#include "engine/Parameters.h"
#include "plugin/CUnitController.h"
#include "sys/foundation/CMainQueue.h"

#include <algorithm>
#include <cstring>

namespace lw::render {

// A requested size of 0 becomes 1, and one above kMaxHostFrames is cut to it.
COfflineHost::COfflineHost(CUnitController& unit, int block)
    : m_unit(unit)
    , m_block(std::clamp(block, 1, CEngineBase::kMaxHostFrames))
{
}

void COfflineHost::Begin()
{
    // The sort is stable, so two events at the same sample reach the engine in the order they were
    // added.
    std::stable_sort(m_events.begin(), m_events.end(), [](const CEvent& a, const CEvent& b) { return a.m_time < b.m_time; });
    m_pos = 0;
    m_nextEvent = 0;
}

void COfflineHost::ProcessBlock(const float* in, int n, float* outInterleaved)
{
    CEngineBase& engine = *m_unit.m_pEngine;
    // n is held to 0..m_block, and out gets only that many frames.
    n = std::clamp(n, 0, m_block);
    std::memcpy(engine.m_pAudioIn[0], in, sizeof(float) * static_cast<size_t>(n));
    std::memcpy(engine.m_pAudioIn[1], in, sizeof(float) * static_cast<size_t>(n));
    engine.m_nAudio = n;
    engine.m_t = m_pos;

    int count = 0;
    const size_t firstEvent = m_nextEvent;
    const uint64_t blockEnd = m_pos + static_cast<uint64_t>(n);
    // Every pending event earlier than blockEnd goes in, late ones included; one slot stays free
    // for the end marker, and any overflow waits for the next block. With m_pos 512 and n 256,
    // blockEnd is 768: an event at 767 enters, one at 768 waits.
    while (m_nextEvent < m_events.size() && m_events[m_nextEvent].m_time < blockEnd && count < CEngineBase::kMaxEvents - 1)
        engine.m_events[count++] = m_events[m_nextEvent++];
    engine.m_nEvents = count;
    // The end marker's largest possible time stops the engine's event walk after count events.
    engine.m_events[count] = CEvent{FourCC("end"), ~uint64_t{0}, 0, 0, 0, 0, 0.0f};

    engine.Process();

    // This runs after Process, so the observer and the settings see only events the engine has
    // already taken.
    for (size_t e = firstEvent; e < m_nextEvent; ++e) {
        const CEvent& ev = m_events[e];
        if (m_observer)
            m_observer(ev, m_pos);
        if (ev.m_type == FourCC("para")) {
            // The parameter address is the low 32 bits of m_param.
            const auto address = static_cast<uint64_t>(static_cast<uint32_t>(ev.m_param));
            const ParameterInfo* info = FindParameter(address);
            if (info && !info->appliedAtRender)
                m_unit.Settings.SetAudioUnitValueByParameter(address, ev.m_value);
        }
    }

    for (int i = 0; i < n; ++i) {
        outInterleaved[2 * i] = engine.m_pAudioOut[0][i];
        outInterleaved[2 * i + 1] = engine.m_pAudioOut[1][i];
    }
    // m_pos moves on by the clamped n.
    CMainQueue::Get().Pump();
    m_pos = blockEnd;
}

} // namespace lw::render
