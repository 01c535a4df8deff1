#pragma once
// Drives the unit the way a host's render thread does: fixed host blocks,
// the events of each block at their sample times, the main queue pumped
// between blocks. Parameter changes that the engine leaves to the host's
// parameter tree (voice, pitch tracking, gear and correction) are applied
// after their block, as the tree's observer would.

#include "engine/CEvent.h"

#include <functional>
#include <vector>

namespace lw {
class CUnitController;
}

namespace lw::render {

class COfflineHost {
public:
    COfflineHost(CUnitController& unit, int block);

    // Events to deliver, in any order; each reaches the engine in the host
    // block that contains its time.
    void AddEvent(const CEvent& event) { m_events.push_back(event); }
    size_t EventCount() const { return m_events.size(); }

    // Called for each event as it is handed to the engine, with the host
    // time of the block that carries it.
    void SetEventObserver(std::function<void(const CEvent&, uint64_t blockStart)> observer)
    {
        m_observer = std::move(observer);
    }

    // Orders the events; call once, after adding them and before the first block.
    void Begin();
    // One host block: n (at most the block size) frames of mono input at the
    // host rate in, n interleaved stereo frames out.
    void ProcessBlock(const float* in, int n, float* outInterleaved);
    // Host sample time of the next block.
    uint64_t Position() const { return m_pos; }
    int BlockSize() const { return m_block; }

private:
    CUnitController& m_unit;
    int m_block;
    uint64_t m_pos = 0;
    size_t m_nextEvent = 0;
    std::vector<CEvent> m_events;
    std::function<void(const CEvent&, uint64_t)> m_observer;
};

} // namespace lw::render
