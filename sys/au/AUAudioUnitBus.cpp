/*
 * A bus array stamps its owner and bus type onto each bus it receives; from then on setFormat asks
 * that owner's shouldChangeToFormat before replacing the format.
 */
#include "sys/au/AUAudioUnitBus.h"

#include "sys/au/AUAudioUnit.h"

namespace lw::au {

AUAudioUnitBus::AUAudioUnitBus(const AVAudioFormat& format)
    : m_format(format)
{
}

bool AUAudioUnitBus::setFormat(const AVAudioFormat& format, AUAudioUnitStatus* error)
{
    // A bus not yet in any array has no owner and accepts every format.
    if (m_owner && !m_owner->shouldChangeToFormat(format, *this)) {
        if (error)
            *error = kAudioUnitErr_FormatNotSupported;
        return false;
    }
    m_format = format;
    if (error)
        *error = kNoErr;
    return true;
}

AUAudioUnitBusArray::AUAudioUnitBusArray(AUAudioUnit* owner, AUAudioUnitBusType busType,
    std::vector<std::shared_ptr<AUAudioUnitBus>> busses)
    : m_owner(owner)
    , m_busType(busType)
    , m_busses(std::move(busses))
{
    for (auto& bus : m_busses) {
        bus->m_owner = owner;
        bus->m_busType = busType;
    }
}

} // namespace lw::au
