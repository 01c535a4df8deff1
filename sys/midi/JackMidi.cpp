// JACK's part of CMidiSystem, where a JACK server runs (jackd, or PipeWire's
// JACK). One client with one MIDI input port; a source is any other client's
// MIDI output port, named by its full name ("client:port"). JACK numbers
// ports only inside the server, so a source's endpoint is a serial number we
// give each port name the first time we list it; it stays the same for that
// name as long as the client is open.
//
// JACK's process thread is real-time: it only copies the few bytes of each
// incoming event into a fixed ring and wakes the MIDI thread, which delivers
// them. Port registration and renaming arrive on JACK's notification thread
// and only set a flag and wake the MIDI thread. We never start a server.

#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CRealtimeRing.h"
#include "sys/jack/JackLibrary.h"
#include "sys/midi/MidiBackend.h"

#include <cerrno>
#include <map>
#include <unistd.h>

namespace lw {

namespace {

// A channel message is at most three bytes. Longer events are system
// exclusive, which says nothing to the unit; they are left out here so the
// ring's cells stay small.
constexpr size_t kMaxEventBytes = 3;

struct CJackEvent {
    double hostSeconds;
    uint8_t size;
    uint8_t bytes[kMaxEventBytes];
};

class CJackMidi final : public CMidiSystem::Backend {
public:
    explicit CJackMidi(int wakeFd) : m_wakeFd(wakeFd) {}

    ~CJackMidi() override
    {
        if (m_client) {
            m_jack->jack_deactivate(m_client);
            m_jack->jack_client_close(m_client);
        }
    }

    bool Open(const std::string& clientName, std::string& error)
    {
        m_client = OpenJackClient(clientName, m_jack, error);
        if (!m_client) {
            error = "MIDI input from JACK is off: " + error;
            return false;
        }
        m_jack->jack_set_process_callback(m_client, &CJackMidi::Process, this);
        m_jack->jack_set_port_registration_callback(m_client, &CJackMidi::PortRegistered, this);
        m_jack->jack_set_port_rename_callback(m_client, &CJackMidi::PortRenamed, this);
        m_jack->jack_on_shutdown(m_client, &CJackMidi::ServerGone, this);
        if (m_jack->jack_activate(m_client) != 0) {
            error = "MIDI input from JACK is off: the JACK server would not activate our client";
            return false;
        }
        return true;
    }

    bool OpenInput(const std::string& name) override
    {
        if (m_input.load(std::memory_order_relaxed))
            return true;
        if (!m_alive.load(std::memory_order_acquire))
            return false;
        jack_port_t* port = m_jack->jack_port_register(m_client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        m_input.store(port, std::memory_order_release);
        return port != nullptr;
    }

    void Sources(std::vector<CMidiSource>& out) override
    {
        ForEachPort(JackPortIsOutput, [&](const char* name, jack_port_t*) {
            out.push_back({name, MidiEndpoint(CMidiSystemKind::Jack, SerialOf(name)), CMidiSystemKind::Jack});
        });
    }

    void DestinationNames(std::vector<std::string>& out) override
    {
        ForEachPort(JackPortIsInput, [&](const char*, jack_port_t* port) { out.emplace_back(m_jack->jack_port_short_name(port)); },
            true);
    }

    bool Connect(uint64_t endpoint) override
    {
        const std::string* name = NameOf(endpoint);
        jack_port_t* input = m_input.load(std::memory_order_relaxed);
        if (!name || !input || !m_alive.load(std::memory_order_acquire))
            return false;
        const int err = m_jack->jack_connect(m_client, name->c_str(), m_jack->jack_port_name(input));
        return err == 0 || err == EEXIST;
    }

    bool Disconnect(uint64_t endpoint) override
    {
        const std::string* name = NameOf(endpoint);
        jack_port_t* input = m_input.load(std::memory_order_relaxed);
        return name && input && m_alive.load(std::memory_order_acquire)
            && m_jack->jack_disconnect(m_client, name->c_str(), m_jack->jack_port_name(input)) == 0;
    }

    int PollDescriptors(pollfd*, int) override { return 0; } // JACK wakes the MIDI thread through the wake descriptor

    bool Drain(CMidiSystemListener& listener) override
    {
        CJackEvent e;
        while (m_ring.Pop(e))
            listener.MidiReceived(e.hostSeconds, e.bytes, e.size);
        return m_setupChanged.exchange(false, std::memory_order_acq_rel);
    }

private:
    void Wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
    }

    // JACK's process thread (real-time): no allocation, no lock.
    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<CJackMidi*>(arg);
        jack_port_t* input = self->m_input.load(std::memory_order_acquire);
        if (!input)
            return 0;
        void* buffer = self->m_jack->jack_port_get_buffer(input, frames);
        const uint32_t count = self->m_jack->jack_midi_get_event_count(buffer);
        if (count == 0)
            return 0;
        // An event's frame time, on the host clock: JACK's clock and ours
        // are read together, so only their difference matters.
        const jack_nframes_t cycleStart = self->m_jack->jack_last_frame_time(self->m_client);
        const double hostNow = CHostClock::Seconds();
        const auto jackNow = static_cast<double>(self->m_jack->jack_get_time());
        bool pushed = false;
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (self->m_jack->jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > kMaxEventBytes)
                continue;
            CJackEvent e{};
            const auto at = static_cast<double>(self->m_jack->jack_frames_to_time(self->m_client, cycleStart + event.time));
            e.hostSeconds = hostNow - (jackNow - at) * 1e-6;
            e.size = static_cast<uint8_t>(event.size);
            for (size_t b = 0; b < event.size; ++b)
                e.bytes[b] = event.buffer[b];
            pushed |= self->m_ring.Push(e); // a full ring drops the event
        }
        if (pushed)
            self->Wake();
        return 0;
    }

    // JACK's notification thread.
    static void PortRegistered(jack_port_id_t, int, void* arg) { static_cast<CJackMidi*>(arg)->SetupChanged(); }
    static void PortRenamed(jack_port_id_t, const char*, const char*, void* arg) { static_cast<CJackMidi*>(arg)->SetupChanged(); }
    static void ServerGone(void* arg)
    {
        auto* self = static_cast<CJackMidi*>(arg);
        self->m_alive.store(false, std::memory_order_release);
        self->SetupChanged();
    }
    void SetupChanged()
    {
        m_setupChanged.store(true, std::memory_order_release);
        Wake();
    }

    // Calls fn(full name, port) for every MIDI port with the flags, other
    // clients' ports only unless withOwn.
    template <typename Fn>
    void ForEachPort(unsigned long flags, Fn&& fn, bool withOwn = false)
    {
        if (!m_alive.load(std::memory_order_acquire))
            return;
        const char** names = m_jack->jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
        if (!names)
            return;
        for (const char** name = names; *name; ++name) {
            jack_port_t* port = m_jack->jack_port_by_name(m_client, *name);
            if (port && (withOwn || !m_jack->jack_port_is_mine(m_client, port)))
                fn(*name, port);
        }
        m_jack->jack_free(names);
    }

    uint32_t SerialOf(const std::string& name)
    {
        auto [it, added] = m_serials.try_emplace(name, static_cast<uint32_t>(m_names.size() + 1));
        if (added)
            m_names.push_back(name);
        return it->second;
    }

    const std::string* NameOf(uint64_t endpoint) const
    {
        const uint32_t serial = MidiEndpointAddress(endpoint);
        return serial >= 1 && serial <= m_names.size() ? &m_names[serial - 1] : nullptr;
    }

    const int m_wakeFd;
    const JackLibrary* m_jack = nullptr; // set by Open, before any callback
    jack_client_t* m_client = nullptr;
    std::atomic<jack_port_t*> m_input{nullptr};
    std::atomic<bool> m_alive{true};
    std::atomic<bool> m_setupChanged{false};
    CRealtimeRing<CJackEvent, 1024> m_ring;
    std::map<std::string, uint32_t> m_serials; // [main thread]
    std::vector<std::string> m_names;          // serial - 1 -> name
};

} // namespace

std::unique_ptr<CMidiSystem::Backend> OpenJackMidi(const std::string& clientName, int wakeFd, std::string& error)
{
    auto jack = std::make_unique<CJackMidi>(wakeFd);
    if (!jack->Open(clientName, error))
        return nullptr;
    return jack;
}

} // namespace lw
