/*
 * Parameters keep their value in an atomic and route reads, writes and text through optional
 * implementor callbacks on their tree. The tree gives every node a back-pointer and flattens its
 * parameters once for lookup by address. Observers sit in fixed slots whose state word holds an
 * active bit (1) plus twice the number of calls in progress, so Notify takes no lock and removal
 * waits for running calls.
 */
#include "sys/au/AUParameter.h"

#include <cmath>
#include <cstdio>
#include <thread>

namespace lw::au {

AUParameter::AUParameter(std::string identifier, std::string displayName, AUParameterAddress address,
    AUValue minValue, AUValue maxValue, AudioUnitParameterUnit unit, std::vector<std::string> valueStrings)
    : AUParameterNode(std::move(identifier), std::move(displayName))
    , m_address(address)
    , m_minValue(minValue)
    , m_maxValue(maxValue)
    , m_unit(unit)
    , m_valueStrings(std::move(valueStrings))
{
}

AUValue AUParameter::value() const
{
    // A tree's value provider overrides the stored value; a parameter outside any tree reads its
    // own atomic.
    const AUParameterTree* t = tree();
    if (t && t->implementorValueProvider)
        return t->implementorValueProvider(*this);
    return m_value.load(std::memory_order_relaxed);
}

void AUParameter::setValue(AUValue value, AUParameterObserverToken originator, uint64_t hostTime,
    AUParameterAutomationEventType eventType)
{
    // Stored before the tree check, so a detached parameter keeps the value but tells no one.
    m_value.store(value, std::memory_order_relaxed);
    const AUParameterTree* t = tree();
    if (!t)
        return;
    // The implementor hears every change, the originator's too; only Notify skips the originator's
    // slot.
    if (t->implementorValueObserver)
        t->implementorValueObserver(*this, value);
    t->Notify(AUParameterAutomationEvent{hostTime, m_address, value, eventType}, originator);
}

std::string AUParameter::stringFromValue(const AUValue* value) const
{
    const AUParameterTree* t = tree();
    if (t && t->implementorStringFromValueCallback)
        return t->implementorStringFromValueCallback(*this, value);
    const AUValue v = value ? *value : this->value();
    if (!m_valueStrings.empty() && std::isfinite(v)) {
        // The value is clamped to [0, count - 1] and rounded: with 3 strings 1.6 gives index 2 and
        // -4 gives 0; a non-finite value falls through to %g text.
        const long index = std::lround(std::fmax(0.0f, std::fmin(v, static_cast<float>(m_valueStrings.size() - 1))));
        return m_valueStrings[static_cast<size_t>(index)];
    }
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

AUParameterGroup::AUParameterGroup(std::string identifier, std::string displayName,
    std::vector<std::shared_ptr<AUParameterNode>> children)
    : AUParameterNode(std::move(identifier), std::move(displayName))
    , m_children(std::move(children))
{
}

std::vector<AUParameter*> AUParameterGroup::allParameters() const
{
    std::vector<AUParameter*> all;
    for (const auto& child : m_children) {
        // Depth-first in declaration order; a child that is neither parameter nor group is
        // skipped.
        if (auto* p = dynamic_cast<AUParameter*>(child.get()))
            all.push_back(p);
        else if (auto* g = dynamic_cast<AUParameterGroup*>(child.get())) {
            const auto below = g->allParameters();
            all.insert(all.end(), below.begin(), below.end());
        }
    }
    return all;
}

void AUParameterGroup::Adopt(AUParameterTree* owner)
{
    for (auto& child : m_children) {
        child->m_tree = owner;
        if (auto* g = dynamic_cast<AUParameterGroup*>(child.get()))
            g->Adopt(owner);
    }
}

AUParameterTree::AUParameterTree(std::vector<std::shared_ptr<AUParameterNode>> children)
    : AUParameterGroup("", "", std::move(children))
{
    // Adoption runs first so every node, however deep, points back at this tree.
    Adopt(this);
    m_parameters = allParameters();
}

AUParameterTree::~AUParameterTree()
{
    // Parameters may outlive the tree through a host's shared pointer; they
    // must not reach back into it.
    for (AUParameter* p : m_parameters)
        p->m_tree = nullptr;
}

AUParameter* AUParameterTree::parameterWithAddress(AUParameterAddress address) const
{
    for (AUParameter* p : m_parameters)
        if (p->address() == address)
            return p;
    return nullptr;
}

AUParameterObserverToken AUParameterTree::tokenByAddingParameterObserver(AUParameterObserver observer)
{
    for (Slot& slot : m_slots) {
        bool expected = false;
        // The compare-exchange lets only one adder claim a free slot; with every slot taken the
        // result is null.
        if (!slot.taken.compare_exchange_strong(expected, true))
            continue;
        slot.observer = std::move(observer);
        // The active bit is published after the observer is stored, so Notify never sees the bit
        // with an unset observer.
        slot.state.fetch_or(1u, std::memory_order_release);
        return &slot;
    }
    return nullptr;
}

void AUParameterTree::removeParameterObserverWithToken(AUParameterObserverToken token)
{
    for (Slot& slot : m_slots) {
        if (&slot != token)
            continue;
        slot.state.fetch_and(~1u, std::memory_order_acq_rel);
        // A call that began before the bit was cleared may still run on the
        // audio thread; observers are short, so a brief wait is enough.
        while (slot.state.load(std::memory_order_acquire) != 0)
            std::this_thread::yield();
        slot.observer = nullptr;
        slot.taken.store(false, std::memory_order_release);
        return;
    }
}

void AUParameterTree::Notify(const AUParameterAutomationEvent& event, AUParameterObserverToken originator) const
{
    for (const Slot& slot : m_slots) {
        if (&slot == originator)
            continue;
        // The count rises before the bit is tested and falls after the call, so removal cannot
        // clear the observer mid-call; e.g. state 5 means active with two calls running.
        const uint32_t before = slot.state.fetch_add(2u, std::memory_order_acquire);
        if (before & 1u)
            slot.observer(event);
        slot.state.fetch_sub(2u, std::memory_order_release);
    }
}

} // namespace lw::au
