// A preset file as the renderer reads it: XML property-list text, checked
// for the preset version, imported into a loaded unit as a host restores
// saved settings, then one block rendered. No input may crash the reader or
// the import, or make the unit produce a sample that is no number.

#include "engine/CSettings.h"
#include "plugin/LarkwellComponents.h"
#include "plugin/CUnitController.h"
#include "sys/archive/PlistXml.h"
#include "sys/au/AUOfflineHost.h"
#include "sys/foundation/CMainQueue.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Loaded {
    std::shared_ptr<lw::au::AUAudioUnit> unit = (lw::CMainQueue::Get().AttachToCurrentThread(), lw::LoadLarkwellUnit("aufx"));
    lw::au::AUOfflineHost host{unit};
    Loaded()
    {
        host.Prepare(44100, 1, 2, 256);
        unit->requestViewController([](lw::au::AUViewController* v) { static_cast<lw::CUnitController*>(v)->SetReady(); });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Loaded loaded;
    std::string error;
    const std::optional<lw::CPlist> preset = lw::PlistFromXml(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!preset || !lw::CSettings::ValidForImport(&*preset))
        return 0;
    lw::CPlist state;
    state.Set("settingsAppController", *preset);
    loaded.unit->setFullState(state);
    lw::CMainQueue::Get().Pump();
    float in[64], left[64], right[64];
    for (int i = 0; i < 64; ++i)
        in[i] = 0.25f * std::sin(0.1f * static_cast<float>(i));
    const float* input[1] = {in};
    float* output[2] = {left, right};
    loaded.host.Render(input, 64, output);
    for (int i = 0; i < 64; ++i)
        if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
            std::abort();
    return 0;
}
