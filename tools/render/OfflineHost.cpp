#include "tools/render/OfflineHost.h"

#include "engine/Parameters.h"
#include "plugin/CUnitController.h"
#include "sys/foundation/CMainQueue.h"

#include <algorithm>
#include <cstring>

namespace lw::render {

COfflineHost::COfflineHost(CUnitController& unit, int block)
    : m_unit(unit)
    , m_block(std::clamp(block, 1, CEngineBase::kMaxHostFrames))
{
}

void COfflineHost::Render(const std::vector<float>& input, std::vector<float>& output, const std::function<void(double)>& progress)
{
    std::stable_sort(m_events.begin(), m_events.end(), [](const CEvent& a, const CEvent& b) { return a.m_time < b.m_time; });
    CEngineBase& engine = *m_unit.m_pEngine;
    CMainQueue& mainQueue = CMainQueue::Get();
    const size_t total = input.size();
    output.assign(2 * total, 0.0f);

    size_t nextEvent = 0;
    size_t lastReport = 0;
    for (size_t pos = 0; pos < total; pos += static_cast<size_t>(m_block)) {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(m_block), total - pos));
        std::memcpy(engine.m_pAudioIn[0], input.data() + pos, sizeof(float) * static_cast<size_t>(n));
        std::memcpy(engine.m_pAudioIn[1], input.data() + pos, sizeof(float) * static_cast<size_t>(n));
        engine.m_nAudio = n;
        engine.m_t = pos;

        int count = 0;
        const size_t firstEvent = nextEvent;
        const uint64_t blockEnd = pos + static_cast<uint64_t>(n);
        while (nextEvent < m_events.size() && m_events[nextEvent].m_time < blockEnd
            && count < CEngineBase::kMaxEvents - 1)
            engine.m_events[count++] = m_events[nextEvent++];
        engine.m_nEvents = count;
        engine.m_events[count] = CEvent{FourCC("end"), ~uint64_t{0}, 0, 0, 0, 0, 0.0f};

        engine.Process();

        for (size_t e = firstEvent; e < nextEvent; ++e) {
            const CEvent& ev = m_events[e];
            if (m_observer)
                m_observer(ev, pos);
            if (ev.m_type == FourCC("para")) {
                const auto address = static_cast<uint64_t>(static_cast<uint32_t>(ev.m_param));
                const ParameterInfo* info = FindParameter(address);
                if (info && !info->appliedAtRender)
                    m_unit.Settings.SetAudioUnitValueByParameter(address, ev.m_value);
            }
        }

        for (int i = 0; i < n; ++i) {
            output[2 * (pos + static_cast<size_t>(i))] = engine.m_pAudioOut[0][i];
            output[2 * (pos + static_cast<size_t>(i)) + 1] = engine.m_pAudioOut[1][i];
        }
        mainQueue.Pump();

        if (progress && pos - lastReport >= 44100) {
            lastReport = pos;
            progress(static_cast<double>(pos) / static_cast<double>(total));
        }
    }
    if (progress)
        progress(1.0);
}

} // namespace lw::render
