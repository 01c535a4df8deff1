#pragma once
// The engine harness around a whole unit: started as a host starts it
// ("Init View", the host's rate, "Audio Specs"), with its libraries, presets
// and MIDI input, for tests of what the unit does around the engine.

#include "plugin/CUnitController.h"
#include "support/EngineHarness.h"

namespace lwtest {

template <>
inline void StartEngine(lw::CUnitController& unit, float hostRate)
{
    unit.Act("Init View");
    unit.SetHostSampleRate(hostRate);
    unit.Act("Audio Specs");
    unit.SetReady();
}

using UnitHarness = BasicEngineHarness<lw::CUnitController>;

} // namespace lwtest
