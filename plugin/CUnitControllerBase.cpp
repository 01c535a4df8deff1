/*
 * The base side of the unit controller creates the host's audio unit from a component description,
 * reads the rate and channel counts, and wires the parameter tree's observers so that value
 * changes reach the screen on the main thread. Start-up has two stages, audio and view, that may
 * finish in either order, and "Init Final" follows once both have. Every lifecycle step goes to
 * Act. Deferred main-thread work holds a weak pointer to m_alive and does nothing once Teardown
 * has reset it, so it never runs on a controller that is gone.
 */
#include "plugin/CUnitControllerBase.h"

#include "plugin/CAUAudioUnit.h"
#include "plugin/CGlobals.h"
#include "storage/Identifiers.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/foundation/CPerform.h"

#include <bit>
#include <cstring>

namespace lw {

CUnitControllerBase::CUnitControllerBase()
    : m_alive(std::make_shared<int>(0))
{
}

CUnitControllerBase::~CUnitControllerBase()
{
    Teardown();
}

void CUnitControllerBase::Teardown()
{
    // The flag makes a Teardown before the destructor and the destructor's own call act only once.
    if (m_tornDown)
        return;
    m_tornDown = true;
    if (m_parameterTree && m_parameterObserverToken)
        m_parameterTree->removeParameterObserverWithToken(m_parameterObserverToken);
    m_parameterObserverToken = nullptr;
    if (m_audioUnit && m_allParameterValuesToken)
        m_audioUnit->removeAllParameterValuesObserver(m_allParameterValuesToken);
    Act("Exit");
    // Work the render thread posted for this controller must not run after it.
    m_alive.reset();
    // Under multiple inheritance the two base pointers can differ, so realtime posts made under
    // either one are dropped.
    CMainQueue::Get().ForgetRealtime(static_cast<CUnitControllerBase*>(this));
    CMainQueue::Get().ForgetRealtime(static_cast<CEngineController*>(this));
}

au::AUAudioUnit* CUnitControllerBase::createAudioUnit(const au::AudioComponentDescription& description,
    au::AUAudioUnitStatus* error)
{
    m_type = static_cast<int32_t>(description.componentType);
    m_subtype = static_cast<int32_t>(description.componentSubType);
    // Only the kinds "aumf" and "aufx" count as effects; every other component type is treated as
    // an instrument.
    m_isEffect = m_type == FourCC("aumf") || m_type == FourCC("aufx");
    m_isInstrument = !m_isEffect;
    m_isHostedByOwnApp = false;
    m_maxFrames = CEngineBase::kMaxHostFrames;
    // The defaults are 44100 Hz, one input channel and two output channels.
    m_fs = static_cast<float>(CGlobals::Info("AU_FS", CPlist(44100.0)).DoubleValue());
    m_nc_in = CGlobals::Info("AU_NC_IN", CPlist(int32_t{1})).Int32Value();
    m_nc_out = CGlobals::Info("AU_NC_OUT", CPlist(int32_t{2})).Int32Value();

    m_audioUnit = std::make_unique<CAUAudioUnit>(description, *this);
    if (error)
        *error = au::kNoErr;

    Act("Init Audio");
    // The engine's back-pointer is set only if an engine exists once "Init Audio" has run.
    if (m_pEngine)
        m_pEngine->m_unitController = this;

    if (m_parameterTree) {
        // Changes come from the host's automation or from the render side;
        // the screen hears of them on the main thread.
        auto* self = this;
        m_parameterObserverToken = m_parameterTree->tokenByAddingParameterObserver(
            [self](const au::AUParameterAutomationEvent& e) {
                // Only value changes reach the screen; touch and release events are ignored here.
                if (e.eventType != au::AUParameterAutomationEventType::Value)
                    return;
                // The address's low 32 bits and the float's raw bits share one 64-bit word; for
                // example, address 5 with value 1.0f (bits 0x3F800000) packs to
                // 0x000000053F800000.
                const int64_t packed = (static_cast<int64_t>(static_cast<uint32_t>(e.address)) << 32)
                    | std::bit_cast<uint32_t>(e.value);
                // The raw self is posted rather than a weak pointer; Teardown's ForgetRealtime
                // removes these posts before the controller goes away.
                CMainQueue::Get().PostRealtime(&PostedSyncUIForParam, self, packed);
            });
    }
    m_allParameterValuesToken = m_audioUnit->addAllParameterValuesObserver([this, alive = Alive()] {
        CPerform::OnMainThread([this, alive] {
            if (!alive.expired())
                SyncUIForAllParams();
        });
    });

    m_has_inited_audio = true;
    checkInitFinal();
    return m_audioUnit.get();
}

void CUnitControllerBase::PostedSyncUIForParam(void* context, int64_t packed)
{
    auto* self = static_cast<CUnitControllerBase*>(context);
    // The high 32 bits give the address back and the low 32 bits give the float's bits, reversing
    // the packing in createAudioUnit.
    const auto address = static_cast<uint64_t>(static_cast<uint32_t>(static_cast<uint64_t>(packed) >> 32));
    self->SyncUIForParam(address, std::bit_cast<float>(static_cast<uint32_t>(packed)));
}

void CUnitControllerBase::viewDidLoad()
{
    Act("Init View");
    m_has_inited_view = true;
    checkInitFinal();
}

void CUnitControllerBase::viewDidLayoutSubviews()
{
    // Only a real change of frame sends "View Bounds Change"; repeated layouts with the same frame
    // stay silent.
    if (viewFrame() == m_frame)
        return;
    m_frame = viewFrame();
    Act("View Bounds Change");
}

void CUnitControllerBase::checkInitFinal()
{
    if (!m_has_inited_audio || !m_has_inited_view)
        return;
    // Both stages call this, so two closures can be queued; the m_has_inited_final check lets only
    // the first one send "Init Final".
    CPerform::OnMainThread([this, alive = Alive()] {
        if (alive.expired() || m_has_inited_final)
            return;
        m_has_inited_final = true;
        Act("Init Final");
    });
}

void CUnitControllerBase::ActOnMainThread(std::string event)
{
    // The event is moved into the closure, so it stays valid after the caller's string is gone.
    CPerform::OnMainThread([this, alive = Alive(), event = std::move(event)] {
        if (!alive.expired())
            Act(event);
    });
}

void CUnitControllerBase::SyncUIForAllParams()
{
    if (!m_parameterTree)
        return;
    for (const au::AUParameter* p : m_parameterTree->parameters())
        SyncUIForParam(p->address(), p->value());
}

void CUnitControllerBase::SendTouchToHostForParam(au::AUParameter* parameter, float value, bool touch, bool set,
    bool release)
{
    if (!parameter)
        return;
    using Type = au::AUParameterAutomationEventType;
    // Each flag sends its own event, in the order touch, value, release.
    if (touch)
        parameter->setValue(value, m_parameterObserverToken, 0, Type::Touch);
    if (set)
        parameter->setValue(value, m_parameterObserverToken, 0, Type::Value);
    if (release)
        parameter->setValue(value, m_parameterObserverToken, 0, Type::Release);
}

void CUnitControllerBase::SendTouchToHostForParamI(au::AUParameterAddress address, bool touch, bool set,
    bool release)
{
    // This overload sends the parameter's current value; an unknown address or a missing tree does
    // nothing.
    au::AUParameter* p = m_parameterTree ? m_parameterTree->parameterWithAddress(address) : nullptr;
    if (p)
        SendTouchToHostForParam(p, p->value(), touch, set, release);
}

void CUnitControllerBase::SendTouchToHostForParamI(au::AUParameterAddress address, float value, bool touch,
    bool set, bool release)
{
    if (m_parameterTree)
        SendTouchToHostForParam(m_parameterTree->parameterWithAddress(address), value, touch, set, release);
}

void CUnitControllerBase::SendTouchToHostForParam(int32_t address, float value)
{
    // A full gesture: touch, set and release, all with the same value.
    SendTouchToHostForParamI(static_cast<uint32_t>(address), value, true, true, true);
}

std::string CUnitControllerBase::ParameterIdentifier(au::AUParameterAddress address)
{
    return S8(address);
}

std::shared_ptr<au::AUParameter> CUnitControllerBase::ParamWithName(const std::string& name,
    au::AUParameterAddress address, float vmin, float vmax, au::AudioUnitParameterUnit unit,
    std::vector<std::string> valueStrings)
{
    return std::make_shared<au::AUParameter>(ParameterIdentifier(address), name, address, vmin, vmax, unit,
        std::move(valueStrings));
}

std::shared_ptr<au::AUParameterGroup> CUnitControllerBase::ParamGroupWithName(const std::string& name,
    std::vector<std::shared_ptr<au::AUParameterNode>> params)
{
    return std::make_shared<au::AUParameterGroup>(name, name, std::move(params));
}

std::vector<std::shared_ptr<au::AUParameterNode>> CUnitControllerBase::ParamArrayWithDescription(
    const std::map<std::string, int32_t>& description)
{
    std::vector<std::shared_ptr<au::AUParameterNode>> params;
    // A std::map yields its entries sorted by name, so the parameters come out in name order, each
    // generic and ranged 0 to 1.
    for (const auto& [name, address] : description)
        params.push_back(ParamWithName(name, static_cast<uint32_t>(address), 0.0f, 1.0f,
            au::AudioUnitParameterUnit::Generic));
    return params;
}

} // namespace lw
