#include "sys/au/AUAudioUnit.h"

#include "sys/au/AUViewController.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lw::au {

AUAudioUnit::AUAudioUnit(const AudioComponentDescription& description)
    : m_description(description)
{
}

AUAudioUnit::~AUAudioUnit() = default;

bool AUAudioUnit::shouldChangeToFormat(const AVAudioFormat& format, const AUAudioUnitBus& bus) const
{
    return !m_renderResourcesAllocated;
}

void AUAudioUnit::setMaximumFramesToRender(uint32_t frames)
{
    // The render block captured the old limit; it cannot change under it.
    if (!m_renderResourcesAllocated)
        m_maximumFramesToRender = frames;
}

AUAudioUnitStatus AUAudioUnit::allocateRenderResources()
{
    m_renderBlock = internalRenderBlock();
    m_renderResourcesAllocated = static_cast<bool>(m_renderBlock);
    return m_renderResourcesAllocated ? kNoErr : kAudioUnitErr_Uninitialized;
}

void AUAudioUnit::deallocateRenderResources()
{
    m_renderResourcesAllocated = false;
    m_renderBlock = nullptr;
}

AUAudioUnitStatus AUAudioUnit::render(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
    uint32_t frameCount, int64_t outputBusNumber, AudioBufferList* outputData,
    const AURenderEvent* realtimeEventListHead, AURenderPullInputBlock pullInputBlock)
{
    if (!m_renderResourcesAllocated.load(std::memory_order_acquire))
        return kAudioUnitErr_Uninitialized;
    return m_renderBlock(actionFlags, timestamp, frameCount, outputBusNumber, outputData, realtimeEventListHead,
        pullInputBlock);
}

template <typename List, typename Observer>
AUObserverToken AUAudioUnit::AddObserver(List& list, Observer observer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    list.emplace_back(m_nextToken, std::move(observer));
    return m_nextToken++;
}

template <typename List>
void AUAudioUnit::RemoveObserver(List& list, AUObserverToken token)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    std::erase_if(list, [token](const auto& o) { return o.first == token; });
}

AUObserverToken AUAudioUnit::addAllParameterValuesObserver(std::function<void()> observer)
{
    return AddObserver(m_allValuesObservers, std::move(observer));
}

void AUAudioUnit::removeAllParameterValuesObserver(AUObserverToken token)
{
    RemoveObserver(m_allValuesObservers, token);
}

void AUAudioUnit::notifyAllParameterValues()
{
    decltype(m_allValuesObservers) observers;
    {
        std::lock_guard<std::mutex> lock(m_observerMutex);
        observers = m_allValuesObservers;
    }
    for (auto& [token, observer] : observers)
        observer();
}

namespace {

std::string AddressKey(AUParameterAddress address) { return std::to_string(address); }

} // namespace

CPlist AUAudioUnit::fullState()
{
    CPlist state;
    state.Set("type", CPlist(static_cast<int64_t>(m_description.componentType)));
    state.Set("subtype", CPlist(static_cast<int64_t>(m_description.componentSubType)));
    state.Set("manufacturer", CPlist(static_cast<int64_t>(m_description.componentManufacturer)));
    state.Set("version", CPlist(int64_t{0}));
    CPlist values;
    if (AUParameterTree* tree = parameterTree())
        for (const AUParameter* p : tree->parameters())
            values.Set(AddressKey(p->address()), CPlist(static_cast<double>(p->value())));
    state.Set("parameters", std::move(values));
    return state;
}

void AUAudioUnit::setFullState(const CPlist& state)
{
    AUParameterTree* tree = parameterTree();
    const CPlist* values = state.Find("parameters");
    if (tree && values) {
        for (AUParameter* p : tree->parameters()) {
            const CPlist* v = values->Find(AddressKey(p->address()));
            if (!v || !v->IsNumber())
                continue;
            const double x = v->DoubleValue();
            if (!std::isfinite(x))
                continue;
            p->setValue(std::clamp(static_cast<float>(x), p->minValue(), p->maxValue()));
        }
    }
    notifyAllParameterValues();
}

std::string AUAudioUnit::contextName() const
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    return m_contextName;
}

void AUAudioUnit::requestViewController(const std::function<void(AUViewController*)>& handler)
{
    if (m_viewController)
        m_viewController->requestViewController(handler);
    else
        handler(nullptr);
}

void AUAudioUnit::setContextName(const std::string& name)
{
    decltype(m_contextNameObservers) observers;
    {
        std::lock_guard<std::mutex> lock(m_observerMutex);
        m_contextName = name;
        observers = m_contextNameObservers;
    }
    for (auto& [token, observer] : observers)
        observer(name);
}

AUObserverToken AUAudioUnit::addContextNameObserver(std::function<void(const std::string&)> observer)
{
    return AddObserver(m_contextNameObservers, std::move(observer));
}

void AUAudioUnit::removeContextNameObserver(AUObserverToken token)
{
    RemoveObserver(m_contextNameObservers, token);
}

std::vector<size_t> AUAudioUnit::supportedViewConfigurations(const std::vector<AUAudioUnitViewConfiguration>& offered)
{
    std::vector<size_t> all(offered.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

} // namespace lw::au
