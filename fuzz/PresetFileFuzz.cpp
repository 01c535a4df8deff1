// A preset file as the renderer reads it: XML property-list text, checked
// for the preset version, imported into a loaded unit as a host restores
// saved settings, then one block rendered. No input may crash the reader or
// the import, or make the unit produce a sample that is no number.

#include "engine/CSettings.h"
#include "fuzz/FuzzUnit.h"
#include "sys/archive/PlistXml.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lwfuzz::FuzzUnit loaded("aufx", 44100, 256);
    std::string error;
    const std::optional<lw::CPlist> preset = lw::PlistFromXml(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!preset || !lw::CSettings::ValidForImport(&*preset))
        return 0;
    lw::CPlist state;
    state.Set("settingsAppController", *preset);
    loaded.unit->setFullState(state);
    lw::CMainQueue::Get().Pump();
    loaded.RenderAndCheck(64);
    return 0;
}
