#pragma once
// What importing a preset dictionary asks of the controller beyond writing
// the settings: selecting the saved tape, connecting the saved MIDI source
// and loading the saved sample. The unit's controller implements it; tools
// and tests may implement it too.

#include "engine/CSettings.h"

#include <cstdint>
#include <string>

namespace lw {

class CSettingsImportHost {
public:
    // [main thread] Select the tape with this identifier; nothing selects none.
    virtual void tapeItemSelect(const Text& tapeID) = 0;
    // [main thread] Listen to this MIDI source ('None' for none).
    virtual void midiConnectTo(uint32_t sourceID) = 0;
    // The caller's thread, during the import: load this sample for playing.
    virtual void samplerInitForPlay(const std::string& sampleID) = 0;

protected:
    CSettingsImportHost() = default;
    ~CSettingsImportHost() = default;
    CSettingsImportHost(const CSettingsImportHost&) = default;
    CSettingsImportHost& operator=(const CSettingsImportHost&) = default;
};

} // namespace lw
