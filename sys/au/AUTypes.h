#pragma once
// The plain values that pass between a host and an audio unit: component
// descriptions, formats, buffer lists, timestamps, render events and status
// codes. The layout follows what hosts of version-3 audio units expect, so a
// binding to any plug-in format only has to fill these in.
//
// Thread tags, as one of these exact phrases (the project's vocabulary, see
// the README's Runtime section):
//   [main thread]        the thread that pumps the main queue
//   [audio thread]       the host's real-time render thread; no allocation, no lock
//   [any thread]         any thread, the audio thread included
//   [any non-audio thread] any thread except the audio thread
//   [not while active]   only while render resources are not allocated

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace lw::au {

using AUAudioUnitStatus = int32_t;

inline constexpr AUAudioUnitStatus kNoErr = 0;
inline constexpr AUAudioUnitStatus kAudioUnitErr_Uninitialized = -10867;
inline constexpr AUAudioUnitStatus kAudioUnitErr_FormatNotSupported = -10868;
inline constexpr AUAudioUnitStatus kAudioUnitErr_InvalidElement = -10877;
inline constexpr AUAudioUnitStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
inline constexpr AUAudioUnitStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
inline constexpr AUAudioUnitStatus kAudioComponentErr_NotFound = -66748;

// Which unit to make: type ("aumu", "aufx", "aumf"), subtype and
// manufacturer as four-character codes.
struct AudioComponentDescription {
    uint32_t componentType = 0;
    uint32_t componentSubType = 0;
    uint32_t componentManufacturer = 0;
    bool operator==(const AudioComponentDescription&) const = default;
};

// Deinterleaved 32-bit float is the standard format; an interleaved format
// can be described (a host may offer one) but no unit of ours accepts it.
struct AVAudioFormat {
    double sampleRate = 44100.0;
    uint32_t channelCount = 2;
    bool interleaved = false;

    static AVAudioFormat Standard(double rate, uint32_t channels) { return {rate, channels, false}; }
    bool operator==(const AVAudioFormat&) const = default;
};

// One channel of samples. mData may be null in an output list: the unit then
// points it at buffers of its own.
struct AudioBuffer {
    uint32_t mNumberChannels = 1;
    uint32_t mDataByteSize = 0;
    void* mData = nullptr;
};

// Our busses carry at most two channels, so a list holds at most two buffers.
struct AudioBufferList {
    static constexpr uint32_t kMaxBuffers = 2;
    uint32_t mNumberBuffers = 0;
    AudioBuffer mBuffers[kMaxBuffers];
};

struct AudioTimeStamp {
    double mSampleTime = 0.0;
    uint64_t mHostTime = 0;
};

using AudioUnitRenderActionFlags = uint32_t;

// Render events: a singly linked list in time order. Only the kinds a host
// sends to us are laid out; any other kind carries just the header.
enum class AURenderEventType : uint8_t {
    Parameter = 1,
    ParameterRamp = 2,
    MIDI = 8,
    MIDISysEx = 9,
    MIDIEventList = 10,
};

union AURenderEvent;

// Plain structs (a union member cannot have initialisers): value-initialise
// an event with {} before filling it.
struct AURenderEventHeader {
    const AURenderEvent* next;
    int64_t eventSampleTime;
    AURenderEventType eventType;
    uint8_t reserved;
};

struct AUParameterEvent {
    const AURenderEvent* next;
    int64_t eventSampleTime;
    AURenderEventType eventType; // Parameter or ParameterRamp
    uint8_t reserved[3];
    uint32_t rampDurationSampleFrames;
    uint64_t parameterAddress;
    float value;
};

struct AUMIDIEvent {
    const AURenderEvent* next;
    int64_t eventSampleTime;
    AURenderEventType eventType; // MIDI or MIDISysEx
    uint8_t cable;
    uint16_t length;
    uint8_t data[3];
};

union AURenderEvent {
    AURenderEventHeader head;
    AUParameterEvent parameter;
    AUMIDIEvent MIDI;
};

// A non-owning reference to something callable: what a host hands the render
// block for one call (the pull-input block). Calling it neither allocates nor
// copies; the callable must outlive the call.
template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
public:
    FunctionRef() = default;
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
    FunctionRef(F& callable) // NOLINT: implicit, as a block is
        : m_object(const_cast<void*>(static_cast<const void*>(&callable)))
        , m_call([](void* object, Args... args) -> R { return (*static_cast<F*>(object))(std::forward<Args>(args)...); })
    {
    }
    explicit operator bool() const { return m_call != nullptr; }
    R operator()(Args... args) const { return m_call(m_object, std::forward<Args>(args)...); }

private:
    void* m_object = nullptr;
    R (*m_call)(void*, Args...) = nullptr;
};

// [audio thread] Fills inputData with frameCount frames of input bus busNumber.
// The host may leave the buffers' data pointers alone (and fill the unit's
// memory) or replace them with its own.
using AURenderPullInputBlock = FunctionRef<AUAudioUnitStatus(AudioUnitRenderActionFlags* actionFlags,
    const AudioTimeStamp* timestamp, uint32_t frameCount, int64_t inputBusNumber, AudioBufferList* inputData)>;

} // namespace lw::au
