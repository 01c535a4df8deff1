/*
 * Holds the process's components behind one mutex and maps each description to a view-controller
 * factory; instantiate copies the factory out under the lock, runs it unlocked, asks the
 * controller for its unit and hands back a pointer that owns the controller.
 */
#include "sys/au/AUComponentRegistry.h"

namespace lw::au {

AUComponentRegistry& AUComponentRegistry::Shared()
{
    static AUComponentRegistry registry;
    return registry;
}

void AUComponentRegistry::registerComponent(AUComponent component)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An exact description match is overwritten in place, keeping its position in the list.
    for (AUComponent& c : m_components) {
        if (c.description == component.description) {
            c = std::move(component);
            return;
        }
    }
    m_components.push_back(std::move(component));
}

std::vector<AUComponent> AUComponentRegistry::components(const AudioComponentDescription& d) const
{
    // A zero query field is a wildcard: type set with subtype and manufacturer 0 returns every
    // component of that type.
    auto matches = [](uint32_t want, uint32_t have) { return want == 0 || want == have; };
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<AUComponent> found;
    for (const AUComponent& c : m_components)
        if (matches(d.componentType, c.description.componentType)
            && matches(d.componentSubType, c.description.componentSubType)
            && matches(d.componentManufacturer, c.description.componentManufacturer))
            found.push_back(c);
    return found;
}

std::shared_ptr<AUAudioUnit> AUComponentRegistry::instantiate(const AudioComponentDescription& description,
    AUAudioUnitStatus* error)
{
    std::function<std::unique_ptr<AUViewController>()> make;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const AUComponent& c : m_components)
            if (c.description == description)
                make = c.makeViewController;
    }
    if (!make) {
        if (error)
            *error = kAudioComponentErr_NotFound;
        return nullptr;
    }
    std::shared_ptr<AUViewController> controller = make();
    AUAudioUnitStatus status = kNoErr;
    AUAudioUnit* unit = controller ? controller->createAudioUnit(description, &status) : nullptr;
    // A failed unit reports the controller's status, or NotFound when that status stayed kNoErr,
    // as when the factory returns no controller.
    if (error)
        *error = unit ? kNoErr : (status != kNoErr ? status : kAudioComponentErr_NotFound);
    if (!unit)
        return nullptr;
    unit->m_viewController = controller.get();
    // The unit's pointer shares ownership of its controller.
    return std::shared_ptr<AUAudioUnit>(controller, unit);
}

} // namespace lw::au
