#pragma once
// Which units this process can make, by component description, and making
// them. A unit library registers its components once; hosts find and
// instantiate them by (type, subtype, manufacturer), as they would a plug-in.

#include "sys/au/AUAudioUnit.h"
#include "sys/au/AUViewController.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lw::au {

struct AUComponent {
    AudioComponentDescription description;
    std::string name;
    std::function<std::unique_ptr<AUViewController>()> makeViewController;
};

class AUComponentRegistry {
public:
    // The process-wide registry.
    static AUComponentRegistry& Shared();

    // [any non-audio thread] Adds a component; one already registered under
    // the same description is replaced.
    void registerComponent(AUComponent component);
    // [any non-audio thread] The registered components matching description,
    // where a zero field matches anything.
    std::vector<AUComponent> components(const AudioComponentDescription& description) const;

    // [any non-audio thread] Makes the view controller of the component and
    // asks it for its unit. The returned pointer keeps both alive; releasing
    // the last copy releases the controller, which releases the unit. On
    // failure returns null with a status in error (kAudioComponentErr_NotFound
    // for an unknown description).
    std::shared_ptr<AUAudioUnit> instantiate(const AudioComponentDescription& description,
        AUAudioUnitStatus* error = nullptr);

private:
    mutable std::mutex m_mutex;
    std::vector<AUComponent> m_components;
};

} // namespace lw::au
