#pragma once
// What each system's part (ALSA sequencer, JACK) does for CMidiSystem. Only
// sys/midi sees this; the parts' own headers stay free of the systems'
// headers.

#include "sys/midi/CMidiSystem.h"

#include <atomic>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace lw {

// An endpoint: the system in bits 32-39, the system's own port address below.
constexpr uint64_t MidiEndpoint(CMidiSystemKind system, uint32_t address)
{
    return (static_cast<uint64_t>(system) << 32) | address;
}
constexpr CMidiSystemKind MidiEndpointSystem(uint64_t endpoint)
{
    return static_cast<CMidiSystemKind>((endpoint >> 32) & 0xFF);
}
constexpr uint32_t MidiEndpointAddress(uint64_t endpoint) { return static_cast<uint32_t>(endpoint); }

class CMidiSystem::Backend {
public:
    virtual ~Backend() = default;
    // [main thread]
    virtual bool OpenInput(const std::string& name) = 0;
    virtual void Sources(std::vector<CMidiSource>& out) = 0;
    virtual void DestinationNames(std::vector<std::string>& out) = 0;
    virtual bool Connect(uint64_t endpoint) = 0;
    virtual bool Disconnect(uint64_t endpoint) = 0;
    // [main thread, before the MIDI thread starts] Descriptors the MIDI
    // thread waits on besides the wake descriptor; at most max.
    virtual int PollDescriptors(pollfd* fds, int max) = 0;
    // [MIDI thread] Delivers everything that arrived; true when the setup
    // changed since the last call.
    virtual bool Drain(CMidiSystemListener& listener) = 0;
};

// [main thread] A client on the system, or null with the reason in error.
// The JACK part wakes the MIDI thread through wakeFd (an eventfd) when
// events or setup changes arrive on JACK's own threads.
std::unique_ptr<CMidiSystem::Backend> OpenAlsaMidi(const std::string& clientName, std::string& error);
std::unique_ptr<CMidiSystem::Backend> OpenJackMidi(const std::string& clientName, int wakeFd, std::string& error);

} // namespace lw
