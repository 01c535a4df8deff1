#pragma once
// The MIDI ports of a Linux machine, seen from one client of ours: the
// sources on the ALSA sequencer (hardware interfaces, USB keyboards,
// Bluetooth and network MIDI through their daemons, programs such as
// virtual keyboards) and, where a JACK server runs, its MIDI output ports.
// One input port of ours, on each system that is available, takes what the
// chosen sources send, and other programs may connect to it themselves:
// it is the unit's own destination.
//
// Built on the ALSA sequencer API and libjack directly, not on RtMidi:
// - hot-plug: the sequencer announces every port that starts, ends or is
//   renamed on its System:Announce port, and JACK calls back on port
//   registration and renaming; we see a keyboard arrive or leave at once.
//   RtMidi can only be asked again (polling) and says nothing.
// - identity: RtMidi numbers ports by their index in the current list, which
//   shifts whenever a port comes or goes, so "port 2" is not the same device
//   after a hot-plug. Here a source is its name (the caller hashes it into a
//   stable ID) and its endpoint, the system's own address of the port.
// - one thread: both systems are read by one MIDI thread of ours, so
//   deliveries never overlap and the receiver can decode into one buffer.
//
// Open, Close, OpenInput, Sources, DestinationNames, Connect and Disconnect
// are [main thread]; the listener is called on the MIDI thread (a non-audio
// thread of ours).
// The MIDI thread never allocates while delivering: ALSA events are turned
// into bytes in a fixed buffer, JACK events reach it through a fixed ring
// that JACK's process thread fills without allocating or locking.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lw {

enum class CMidiSystemKind : uint8_t { Alsa = 1, Jack = 2 };

// One MIDI source as its system names it.
struct CMidiSource {
    std::string name;     // display name: the device's or program's port name
    uint64_t endpoint = 0; // system and port; valid while the port exists
    CMidiSystemKind system = CMidiSystemKind::Alsa;
};

class CMidiSystemListener {
public:
    // [MIDI thread] Bytes a source (or a program connected to our input)
    // sent, received at hostSeconds (CHostClock). Each delivery holds whole
    // channel messages in the common case, but a reader must allow for
    // running status and for anything else a byte stream may carry.
    virtual void MidiReceived(double hostSeconds, const uint8_t* bytes, size_t count) = 0;
    // [MIDI thread] Ports appeared, vanished or were renamed, or a system
    // went away (a JACK server that stopped).
    virtual void MidiSetupChanged() = 0;

protected:
    ~CMidiSystemListener() = default;
};

class CMidiSystem {
public:
    struct Options {
        std::string clientName = "Larkwell";
        bool alsa = true;
        bool jack = true;
    };

    CMidiSystem();
    ~CMidiSystem(); // closes
    CMidiSystem(const CMidiSystem&) = delete;
    CMidiSystem& operator=(const CMidiSystem&) = delete;

    // [main thread] Opens a client on each system asked for that is
    // available and starts the MIDI thread. True when at least one opened;
    // Error() says why one did not ("ALSA sequencer not available: ...",
    // "MIDI input from JACK is off: no JACK server runs").
    bool Open(const Options& options, CMidiSystemListener& listener);
    // [main thread] Stops the MIDI thread (no call reaches the listener
    // afterwards) and closes the clients with their ports and connections.
    void Close();
    bool IsOpen() const { return m_thread.joinable(); }
    bool IsOpen(CMidiSystemKind system) const;
    const std::string& Error(CMidiSystemKind system) const;

    // [main thread] Creates our input port, named name, on every open system.
    bool OpenInput(const std::string& name);

    // [main thread] The sources as they are now: ALSA's in client and port
    // order, then JACK's in the server's order. Our own ports are left out.
    std::vector<CMidiSource> Sources();
    // [main thread] The names of the ports one can send to (our own among
    // them): to find a name for our input that no other program uses.
    std::vector<std::string> DestinationNames();
    // [main thread] Connects a source's port to our input, or disconnects
    // it; false when the port no longer exists (or was not connected).
    bool Connect(uint64_t endpoint);
    bool Disconnect(uint64_t endpoint);

    // [any thread] Counts setup changes; it moves whenever the listener is
    // told of one (a poll-style alternative to the callback).
    uint32_t ChangeCount() const { return m_changeCount.load(std::memory_order_acquire); }

    // What a system's part does for us; one per system, behind its source file.
    class Backend;

private:
    void Run();
    Backend* For(uint64_t endpoint);

    std::unique_ptr<Backend> m_alsa;
    std::unique_ptr<Backend> m_jack;
    std::string m_alsaError, m_jackError;
    CMidiSystemListener* m_listener = nullptr;
    int m_wake = -1; // eventfd: stop, JACK data, JACK setup changes
    std::atomic<bool> m_stop{false};
    std::atomic<uint32_t> m_changeCount{0};
    std::thread m_thread;
};

} // namespace lw
