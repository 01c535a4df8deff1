#pragma once
// One host event as the engine consumes it: a MIDI message or a parameter
// change, with the host's sample time. The render block ends the list with an
// 'end' marker.

#include "sys/foundation/FourCC.h"

#include <cstdint>

namespace lw {

struct CEvent {
    int32_t m_type;   // 'midi', 'para' or 'end'
    uint64_t m_time;  // host sample time; all ones for 'end'
    uint8_t m_midi_status;
    uint8_t m_midi_v1;
    uint8_t m_midi_v2;
    int32_t m_param;  // parameter address
    float m_value;
};

} // namespace lw
