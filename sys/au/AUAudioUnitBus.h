#pragma once
// Busses and bus arrays: where a unit's audio enters and leaves, each with a
// format the host negotiates. A format change goes through the owning unit's
// shouldChangeToFormat, so a unit refuses what it cannot render (and any change
// while its render resources are allocated).

#include "sys/au/AUTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace lw::au {

class AUAudioUnit;

enum class AUAudioUnitBusType { Input = 1, Output = 2 };

class AUAudioUnitBus {
public:
    // [main thread] A bus with this format. The owner is set when the bus
    // joins a bus array.
    explicit AUAudioUnitBus(const AVAudioFormat& format);

    // [any non-audio thread]
    const AVAudioFormat& format() const { return m_format; }
    // [main thread, not while active] Asks the owning unit; on refusal returns
    // false with kAudioUnitErr_FormatNotSupported in error and keeps the old format.
    bool setFormat(const AVAudioFormat& format, AUAudioUnitStatus* error = nullptr);

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    AUAudioUnitBusType busType() const { return m_busType; }
    AUAudioUnit* ownerAudioUnit() const { return m_owner; }

private:
    friend class AUAudioUnitBusArray;
    AVAudioFormat m_format;
    std::string m_name;
    AUAudioUnitBusType m_busType = AUAudioUnitBusType::Input;
    AUAudioUnit* m_owner = nullptr;
};

class AUAudioUnitBusArray {
public:
    // [main thread] The busses become the unit's busses of that type.
    AUAudioUnitBusArray(AUAudioUnit* owner, AUAudioUnitBusType busType,
        std::vector<std::shared_ptr<AUAudioUnitBus>> busses = {});

    // [any non-audio thread]
    size_t count() const { return m_busses.size(); }
    AUAudioUnitBus& operator[](size_t index) const { return *m_busses.at(index); }
    AUAudioUnitBusType busType() const { return m_busType; }
    AUAudioUnit* ownerAudioUnit() const { return m_owner; }

private:
    AUAudioUnit* m_owner;
    AUAudioUnitBusType m_busType;
    std::vector<std::shared_ptr<AUAudioUnitBus>> m_busses;
};

} // namespace lw::au
