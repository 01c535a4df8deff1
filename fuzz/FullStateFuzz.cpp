// Host state as a host hands it back to our plug-in bindings: a blob read as
// an XML property list and restored into a loaded unit, then one block
// rendered. Whatever the state holds, the unit must neither
// crash nor produce a sample that is not a number.

#include "plugin/BindingSupport.h"
#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "sys/au/AUComponentRegistry.h"
#include "sys/au/AUOfflineHost.h"
#include "sys/foundation/CMainQueue.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Loaded {
    std::shared_ptr<lw::au::AUAudioUnit> unit;
    std::unique_ptr<lw::au::AUOfflineHost> host;

    Loaded()
    {
        lw::CMainQueue::Get().AttachToCurrentThread();
        unit = lw::LoadLarkwellUnit("aumf");
        lw::CUnitController* controller = nullptr;
        unit->requestViewController([&](lw::au::AUViewController* v) { controller = dynamic_cast<lw::CUnitController*>(v); });
        host = std::make_unique<lw::au::AUOfflineHost>(unit);
        host->Prepare(44100, 1, 2, 256);
        controller->SetReady(); // sound at once: no time to wait for the start-up
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Loaded loaded;
    std::string error;
    lw::RestoreFullStateText(*loaded.unit, std::string_view(reinterpret_cast<const char*>(data), size), error);
    float in[64], left[64], right[64];
    for (int i = 0; i < 64; ++i)
        in[i] = 0.25f * std::sin(0.1f * static_cast<float>(i));
    const float* input[1] = {in};
    float* output[2] = {left, right};
    loaded.host->Render(input, 64, output);
    lw::CMainQueue::Get().Pump();
    for (int i = 0; i < 64; ++i)
        if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
            std::abort();
    return 0;
}
