#pragma once
// The machine's audio ports as JACK shows them, and the connections between
// our program's ports and them: the routes the app chooses from. JACK's
// physical capture ports are the inputs (sound comes in), its physical
// playback ports the outputs; with PipeWire's JACK every sound device is a
// client of its own, with jackd one "system" client holds them all. The
// JACK header stays inside this folder.
//
// [main thread] All of it; nothing here runs on the audio thread.

#include <memory>
#include <string>
#include <vector>

namespace lw {

struct JackLibrary;

struct CAudioPortInfo {
    std::string name;                 // the full JACK name, "system:capture_1"
    std::vector<std::string> aliases; // what the driver or PipeWire adds: "alsa_pcm:hw:PCH:out1"
    bool capture = false;             // true: sound from the device (an input of ours)
};

class CJackRoutes {
public:
    // A client of the running server under that name; null when no server
    // runs or JACK is not installed (nothing is started on our behalf).
    // libjack is opened by the first call.
    static std::unique_ptr<CJackRoutes> Open(const std::string& clientName);
    ~CJackRoutes();
    CJackRoutes(const CJackRoutes&) = delete;
    CJackRoutes& operator=(const CJackRoutes&) = delete;

    // The physical audio ports, captures first, each in the server's order.
    std::vector<CAudioPortInfo> PhysicalPorts() const;
    // The ports connected to a port (by full name); empty for an unknown one.
    std::vector<std::string> Connections(const std::string& port) const;
    // Connects ours to theirs alone: every other connection of ours goes.
    // Either order of the two names works. False, with the connections as
    // JACK left them, when a port is unknown or JACK refuses.
    bool ConnectOnly(const std::string& ours, const std::string& theirs);

private:
    CJackRoutes(const JackLibrary& jack, void* client) : m_jack(&jack), m_client(client) {}
    const JackLibrary* m_jack;
    void* m_client; // jack_client_t
};

} // namespace lw
