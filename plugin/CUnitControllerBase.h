#pragma once
// The unit's view controller base: the factory that makes the audio unit and
// owns it, the three start-up stages ("Init Audio", "Init View", then "Init
// Final" exactly once on the main thread), the parameter tree's observer, and
// the path from a gesture on the screen to the host's automation (touch, set,
// release). Everything product-specific lives in the subclass, reached through
// a handful of virtual operations.
//
// The controller is also the engine's owner (CEngineController): the records,
// the audio lock and the host format the engine reads.

#include "engine/CEngineBase.h"
#include "engine/CEngineController.h"
#include "sys/au/AUParameter.h"
#include "sys/au/AUViewController.h"
#include "sys/foundation/CPlist.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

class CAUAudioUnit;

class CUnitControllerBase : public au::AUViewController, public CEngineController {
public:
    ~CUnitControllerBase() override;

    // [any non-audio thread] Makes the audio unit for "aumu", "aufx" or
    // "aumf", then runs "Init Audio" and binds the parameter observer.
    au::AUAudioUnit* createAudioUnit(const au::AudioComponentDescription& description,
        au::AUAudioUnitStatus* error) override;

    // Operations the subclass gives meaning to; the base does nothing.
    // [main thread] Lifecycle events and messages; the subclass names the
    // few that come [any non-audio thread].
    virtual void Act(std::string_view event) {}
    // [main thread] Moves the on-screen control of a parameter.
    virtual void SyncUIForParam(uint64_t address, float value) {}
    // [main thread] The state saved beside the parameters; nothing for none.
    virtual std::optional<CPlist> GetAdditionalState() { return CPlist(); }
    virtual void SetAdditionalState(const CPlist& state) {}
    virtual std::vector<au::AUParameterAddress> parametersForOverviewWithCount(int count) { return {}; }

    // [any non-audio thread] Act on the main thread: at once when called there,
    // else queued (and dropped if the controller is gone by then).
    void ActOnMainThread(std::string event);

    // [main thread] SyncUIForParam for every parameter with its current value.
    void SyncUIForAllParams();
    // [any thread] Both first stages done: "Init Final" once, on the main thread.
    void checkInitFinal();

    // [any thread] Tells the host about a gesture on a parameter: touch, value
    // and release each as one change, with this controller's token so its own
    // observer does not hear it back. No allocation, so MIDI handling on the
    // audio thread may call it.
    void SendTouchToHostForParam(au::AUParameter* parameter, float value, bool touch, bool set, bool release);
    // [any thread] The same for a parameter found by address, with its current value or the given one.
    void SendTouchToHostForParamI(au::AUParameterAddress address, bool touch, bool set, bool release);
    void SendTouchToHostForParamI(au::AUParameterAddress address, float value, bool touch, bool set, bool release);
    // [any thread] What the engine's MIDI handling calls: touch, set and release at once.
    void SendTouchToHostForParam(int32_t address, float value) override;

    // Parameter factories. Identifier: the address's eight bytes, least
    // significant first, each outside 33 ... 127 as a blank ('Voco' -> "ocoV    ").
    static std::string ParameterIdentifier(au::AUParameterAddress address);
    static std::shared_ptr<au::AUParameter> ParamWithName(const std::string& name, au::AUParameterAddress address,
        float vmin, float vmax, au::AudioUnitParameterUnit unit, std::vector<std::string> valueStrings = {});
    static std::shared_ptr<au::AUParameterGroup> ParamGroupWithName(const std::string& name,
        std::vector<std::shared_ptr<au::AUParameterNode>> params);
    // One parameter per entry, 0 ... 1, generic, in the map's (name) order.
    static std::vector<std::shared_ptr<au::AUParameterNode>> ParamArrayWithDescription(
        const std::map<std::string, int32_t>& description);

    int32_t m_type = 0;
    int32_t m_subtype = 0;
    bool m_isEffect = false;
    int32_t m_nc_in = 1;
    int32_t m_nc_out = 2;
    std::string m_contextName;
    uint32_t m_maxFrames = 4096;
    std::unique_ptr<CAUAudioUnit> m_audioUnit;
    au::AURect m_frame;
    au::AUParameterObserverToken m_parameterObserverToken = nullptr;
    std::shared_ptr<au::AUParameterTree> m_parameterTree;
    CEngineBase* m_pEngine = nullptr;
    bool m_has_inited_audio = false;
    bool m_has_inited_view = false;
    bool m_has_inited_final = false;

protected:
    CUnitControllerBase();
    // [main thread] What dealloc does while the subclass still exists: drop the
    // observers, then "Exit". The most derived destructor calls it first.
    void Teardown();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Captured by work queued to the main thread: it runs only while the
    // controller lives.
    std::weak_ptr<void> Alive() const { return m_alive; }

private:
    static void PostedSyncUIForParam(void* context, int64_t packed);
    std::shared_ptr<void> m_alive;
    uint64_t m_allParameterValuesToken = 0;
    bool m_tornDown = false;
};

} // namespace lw
