#pragma once
// Drives the unit the way a host's render thread does: fixed host blocks,
// the events of each block at their sample times, the main queue pumped
// between blocks.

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

    // Renders mono input (at the host rate) into interleaved stereo output of
    // the same length. progress receives the fraction done now and then.
    void Render(const std::vector<float>& input, std::vector<float>& output, const std::function<void(double)>& progress);

private:
    CUnitController& m_unit;
    int m_block;
    std::vector<CEvent> m_events;
};

} // namespace lw::render
