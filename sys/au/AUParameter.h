#pragma once
// The parameter tree a unit offers its host: groups of parameters, each with
// an address, a range, a unit and optional value strings. The unit binds the
// tree to its own state through three implementor blocks (value provider,
// value observer, string from value); hosts, editors and the unit itself
// watch changes through observers.
//
// Every change carries an originator token. An observer is never called back
// for a change made with its own token, which is how an editor that moves a
// knob avoids hearing its own move echoed.
//
// Setting values and notifying observers neither allocates nor locks, so a
// unit may report a change from its render thread (a MIDI controller moving a
// parameter). Adding and removing observers is for the non-audio threads.

#include "sys/au/AUTypes.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lw::au {

using AUParameterAddress = uint64_t;
using AUValue = float;
using AUParameterObserverToken = const void*;

enum class AudioUnitParameterUnit : uint32_t { Generic = 0, Indexed = 1, Boolean = 2 };

// What a change means to the host's automation: a gesture begins (touch), a
// value is set, a gesture ends (release).
enum class AUParameterAutomationEventType : uint32_t { Value = 0, Touch = 1, Release = 2 };

struct AUParameterAutomationEvent {
    uint64_t hostTime;
    AUParameterAddress address;
    AUValue value;
    AUParameterAutomationEventType eventType;
};

// [any thread] Called on the thread that set the value, possibly the audio
// thread: an observer must not allocate or block; it posts anything heavier.
using AUParameterObserver = std::function<void(const AUParameterAutomationEvent&)>;

class AUParameterTree;

class AUParameterNode {
public:
    virtual ~AUParameterNode() = default;
    const std::string& identifier() const { return m_identifier; }
    const std::string& displayName() const { return m_displayName; }

protected:
    AUParameterNode(std::string identifier, std::string displayName)
        : m_identifier(std::move(identifier))
        , m_displayName(std::move(displayName))
    {
    }

private:
    friend class AUParameterGroup;
    friend class AUParameterTree;
    std::string m_identifier;
    std::string m_displayName;
    AUParameterTree* m_tree = nullptr;

protected:
    AUParameterTree* tree() const { return m_tree; }
};

class AUParameter final : public AUParameterNode {
public:
    AUParameter(std::string identifier, std::string displayName, AUParameterAddress address, AUValue minValue,
        AUValue maxValue, AudioUnitParameterUnit unit, std::vector<std::string> valueStrings = {});

    AUParameterAddress address() const { return m_address; }
    AUValue minValue() const { return m_minValue; }
    AUValue maxValue() const { return m_maxValue; }
    AudioUnitParameterUnit unit() const { return m_unit; }
    const std::vector<std::string>& valueStrings() const { return m_valueStrings; }

    // [any thread] The tree's value provider if it has one, else the last value set.
    AUValue value() const;
    // [any thread] Same as setValue(value, nullptr, 0, Value).
    void setValue(AUValue value) { setValue(value, nullptr, 0, AUParameterAutomationEventType::Value); }
    // [any thread] Stores the value, hands it to the tree's value observer and
    // tells every observer whose token is not originator.
    void setValue(AUValue value, AUParameterObserverToken originator, uint64_t hostTime,
        AUParameterAutomationEventType eventType);
    // [any non-audio thread] The display text of value (or of the current
    // value when null): the tree's callback, else the value string at that
    // index, else the number.
    std::string stringFromValue(const AUValue* value) const;

private:
    AUParameterAddress m_address;
    AUValue m_minValue, m_maxValue;
    AudioUnitParameterUnit m_unit;
    std::vector<std::string> m_valueStrings;
    std::atomic<AUValue> m_value{0.0f};
};

class AUParameterGroup : public AUParameterNode {
public:
    AUParameterGroup(std::string identifier, std::string displayName,
        std::vector<std::shared_ptr<AUParameterNode>> children);

    const std::vector<std::shared_ptr<AUParameterNode>>& children() const { return m_children; }
    // Every parameter below this group, depth first, in the children's order.
    std::vector<AUParameter*> allParameters() const;

private:
    friend class AUParameterTree;
    void Adopt(AUParameterTree* tree);
    std::vector<std::shared_ptr<AUParameterNode>> m_children;
};

class AUParameterTree final : public AUParameterGroup {
public:
    static constexpr size_t kMaxObservers = 16;

    // [main thread] The root of a unit's parameters.
    explicit AUParameterTree(std::vector<std::shared_ptr<AUParameterNode>> children);
    ~AUParameterTree() override;
    AUParameterTree(const AUParameterTree&) = delete;
    AUParameterTree& operator=(const AUParameterTree&) = delete;

    // [any thread] The parameter at an address, or null. No allocation.
    AUParameter* parameterWithAddress(AUParameterAddress address) const;
    // [any thread] Every parameter, in tree order.
    const std::vector<AUParameter*>& parameters() const { return m_parameters; }

    // Implementor blocks, set by the unit [main thread, not while active] and
    // called on whatever thread reads or writes a value.
    std::function<AUValue(const AUParameter&)> implementorValueProvider;
    std::function<void(const AUParameter&, AUValue)> implementorValueObserver;
    std::function<std::string(const AUParameter&, const AUValue* value)> implementorStringFromValueCallback;

    // [any non-audio thread] Adds an observer; returns its token, or null when
    // all kMaxObservers places are taken.
    AUParameterObserverToken tokenByAddingParameterObserver(AUParameterObserver observer);
    // [any non-audio thread] Removes an observer. Returns once no call of it is
    // running on another thread, so whatever it captured may then be freed.
    void removeParameterObserverWithToken(AUParameterObserverToken token);

private:
    friend class AUParameter;
    void Notify(const AUParameterAutomationEvent& event, AUParameterObserverToken originator) const;

    // A place for one observer. state: bit 0 = live, the rest counts calls in
    // progress (in steps of 2), so removal can wait for them to finish.
    struct Slot {
        AUParameterObserver observer;
        mutable std::atomic<uint32_t> state{0};
        std::atomic<bool> taken{false};
    };
    std::array<Slot, kMaxObservers> m_slots;
    std::vector<AUParameter*> m_parameters;
};

} // namespace lw::au
