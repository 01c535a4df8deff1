#include "plugin/LarkwellComponents.h"

#include "plugin/CUnitController.h"

namespace lw {

au::AudioComponentDescription LarkwellDescription(std::string_view kind)
{
    const std::string k(kind);
    return {static_cast<uint32_t>(FourCC(k.c_str())), static_cast<uint32_t>(FourCC("lrkw")),
        static_cast<uint32_t>(FourCC("Tarv"))};
}

void RegisterLarkwellComponents()
{
    for (const char* kind : {"aumu", "aufx", "aumf"})
        au::AUComponentRegistry::Shared().registerComponent(
            {LarkwellDescription(kind), "Tarv: Larkwell", [] { return std::make_unique<CUnitController>(); }});
}

} // namespace lw
