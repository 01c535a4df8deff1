#pragma once
// A started engine and helpers to drive it like a host, one call at a time.
// The engine's owner is the small EngineHost; tests that need the whole unit
// (its libraries, presets, MIDI input) use UnitHarness (support/UnitHarness.h).

#include "support/EngineHost.h"
#include "sys/foundation/CMainQueue.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace lwtest {

// Brings a controller to its first block at the host's rate; one for each
// kind of owner.
template <class Controller>
void StartEngine(Controller& controller, float hostRate);

template <>
inline void StartEngine(EngineHost& host, float hostRate)
{
    host.Start(hostRate);
}

template <class Controller>
struct BasicEngineHarness {
    std::unique_ptr<Controller> unit = std::make_unique<Controller>();
    std::vector<lw::CEvent> events;
    // false: a host whose main thread is busy elsewhere while it renders;
    // nothing the engine posts runs.
    bool pumpMainQueue = true;

    explicit BasicEngineHarness(float hostRate = 44100.0f)
    {
        lw::CMainQueue::Get().AttachToCurrentThread();
        StartEngine(*unit, hostRate);
    }

    lw::CEngine& engine() { return unit->Engine; }

    // Leaves a NaN in the auto gain's level follower, as a unit whose state
    // broke by itself would: every output is no number until the engine's
    // clean-up has run.
    void BreakAUnit()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        float l = 0, r = 0;
        engine().AutoGain.Act(&nan, &nan, &l, &r, 1, 1);
    }

    void AddParameterEvent(uint64_t time, const char* address, float value)
    {
        lw::CEvent e{};
        e.m_type = lw::FourCC("para");
        e.m_time = time;
        e.m_param = lw::FourCC(address);
        e.m_value = value;
        events.push_back(e);
    }

    // One host call of n frames starting at host time t; returns left, right.
    void Call(const float* in, int n, uint64_t t, std::vector<float>& left, std::vector<float>& right)
    {
        lw::CEngine& e = engine();
        std::memcpy(e.m_pAudioIn[0], in, sizeof(float) * static_cast<size_t>(n));
        e.m_nAudio = n;
        e.m_t = t;
        e.m_nEvents = static_cast<int>(events.size());
        std::copy(events.begin(), events.end(), e.m_events);
        e.m_events[events.size()] = lw::CEvent{lw::FourCC("end"), ~uint64_t{0}, 0, 0, 0, 0, 0.0f};
        events.clear();
        e.Process();
        left.assign(e.m_pAudioOut[0], e.m_pAudioOut[0] + n);
        right.assign(e.m_pAudioOut[1], e.m_pAudioOut[1] + n);
    }

    // Renders a whole signal in host blocks; returns interleaved-free left and right.
    void Render(const std::vector<float>& in, int block, std::vector<float>& left, std::vector<float>& right)
    {
        left.clear();
        right.clear();
        std::vector<float> l, r;
        for (size_t pos = 0; pos < in.size(); pos += static_cast<size_t>(block)) {
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), in.size() - pos));
            Call(in.data() + pos, n, pos, l, r);
            left.insert(left.end(), l.begin(), l.end());
            right.insert(right.end(), r.begin(), r.end());
            if (pumpMainQueue)
                lw::CMainQueue::Get().Pump();
        }
    }
};

using EngineHarness = BasicEngineHarness<EngineHost>;

} // namespace lwtest
