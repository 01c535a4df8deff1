/*
 * Gives the MIDI tests a polling wait and a Peer interface with a JACK and an ALSA implementation.
 * JackPeer queues bytes under a mutex, and its JACK process callback drains them into the port
 * buffer each cycle. AlsaPeer encodes bytes into sequencer events and sends them at once. MakePeer
 * picks the implementation for a system kind, and OnlyOn builds receiver options that enable that
 * one system. Open must come before AddPort, and AddPort before ConnectTo or Connected.
 */
#pragma once
// The other side of the MIDI tests: a JACK server of the test's own
// (jackd -d dummy under a name no other test uses) and a program with one
// MIDI output port, on JACK or on the ALSA sequencer, that comes and goes
// and sends notes.

#include "tests/support/JackServer.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/midi/CMidiSystem.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lwtest {

// Pumps the main queue until done() holds; false after seconds without.
template <typename Fn>
bool WaitFor(Fn&& done, double seconds = 60.0)
{
    // The condition is tested after each pump, so work the pump delivers counts at once. Because
    // the deadline is checked only after that, even a zero timeout pumps and tests the condition
    // once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        lw::CMainQueue::Get().Pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A program with one MIDI output port.
class Peer {
public:
    virtual ~Peer() = default;
    virtual bool Open() = 0;
    virtual bool AddPort(const std::string& name) = 0;
    virtual void RemovePort() = 0;
    // The name the receiver lists the port under.
    virtual std::string ListedName() = 0;
    virtual void Send(const std::vector<uint8_t>& bytes) = 0;
    // Connects the port to another program's input port of that name.
    virtual bool ConnectTo(const std::string& input) = 0;
    // Whether a connection from the port has been made, by whichever side:
    // what is sent before it is lost, so tests wait for this, not a time.
    virtual bool Connected() = 0;
};

// Output port on a JACK client named "lwpeer". The port pointer is atomic because the JACK process
// thread reads it while the test thread adds or removes the port.
class JackPeer final : public Peer {
public:
    ~JackPeer() override
    {
        if (m_client)
            jack_client_close(m_client);
    }
    bool Open() override
    {
        jack_status_t status{};
        // JackNoStartServer makes the open fail when no server is running, instead of starting
        // one.
        m_client = jack_client_open("lwpeer", JackNoStartServer, &status);
        if (!m_client)
            return false;
        // The process callback is set before activation, so the client joins the graph already
        // able to serve its port.
        jack_set_process_callback(m_client, &JackPeer::Process, this);
        return jack_activate(m_client) == 0;
    }
    bool AddPort(const std::string& name) override
    {
        m_port = jack_port_register(m_client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        return m_port != nullptr;
    }
    void RemovePort() override
    {
        // Off the graph while the port goes, so the process callback never
        // holds a port that is being removed.
        jack_deactivate(m_client);
        // Clearing m_port makes the callback, after reactivation, find no port and write nothing.
        jack_port_unregister(m_client, m_port.exchange(nullptr));
        jack_activate(m_client);
    }
    // This is the full client:port name, such as "lwpeer:keys".
    std::string ListedName() override { return jack_port_name(m_port.load()); }
    void Send(const std::vector<uint8_t>& bytes) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(bytes);
    }
    bool ConnectTo(const std::string& input) override
    {
        // Lists every client's MIDI input ports, compares each port's short name (the name without
        // its client prefix) with input, and connects to the first match.
        const char** names = jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
        bool connected = false;
        for (const char** n = names; n && *n && !connected; ++n)
            if (jack_port_t* p = jack_port_by_name(m_client, *n); p && input == jack_port_short_name(p))
                connected = jack_connect(m_client, jack_port_name(m_port.load()), *n) == 0;
        jack_free(names);
        return connected;
    }
    bool Connected() override
    {
        // Counts connections whichever side made them, and is false before AddPort or after
        // RemovePort.
        jack_port_t* port = m_port.load();
        return port && jack_port_connected(port) > 0;
    }

private:
    // Runs on the JACK real-time thread. The buffer is cleared every cycle so that earlier events
    // are not sent again.
    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<JackPeer*>(arg);
        jack_port_t* port = self->m_port.load();
        if (!port)
            return 0;
        void* buffer = jack_port_get_buffer(port, frames);
        jack_midi_clear_buffer(buffer);
        // try_lock never blocks the real-time thread. If the test is inside Send at that moment,
        // the queued bytes wait for a later cycle. Each queued message is written at frame 0, in
        // order.
        if (self->m_mutex.try_lock()) {
            for (const std::vector<uint8_t>& m : self->m_pending)
                jack_midi_event_write(buffer, 0, m.data(), m.size());
            self->m_pending.clear();
            self->m_mutex.unlock();
        }
        return 0;
    }

    jack_client_t* m_client = nullptr;
    std::atomic<jack_port_t*> m_port{nullptr};
    std::mutex m_mutex;
    // Byte messages queued by Send and waiting for the next cycle that gets the lock, guarded by
    // m_mutex.
    std::vector<std::vector<uint8_t>> m_pending;
};

class AlsaPeer final : public Peer {
public:
    ~AlsaPeer() override
    {
        if (m_encoder)
            snd_midi_event_free(m_encoder);
        if (m_seq)
            snd_seq_close(m_seq);
    }
    bool Open() override
    {
        // On failure m_seq is reset, so the destructor does not close a handle that was never
        // opened.
        if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
            m_seq = nullptr;
            return false;
        }
        snd_seq_set_client_name(m_seq, "lwpeer");
        // The encoder, with a 64-byte buffer, turns raw bytes into sequencer events for Send.
        return snd_midi_event_new(64, &m_encoder) >= 0;
    }
    bool AddPort(const std::string& name) override
    {
        m_portName = name;
        // The read and subscribe-read capabilities let other clients read from the port and
        // subscribe to it.
        m_port = snd_seq_create_simple_port(m_seq, name.c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        return m_port >= 0;
    }
    void RemovePort() override { snd_seq_delete_simple_port(m_seq, m_port); }
    // Built by hand in the form client name, colon, space, port name, which tests compare with
    // what the receiver lists.
    std::string ListedName() override { return "lwpeer: " + m_portName; }
    void Send(const std::vector<uint8_t>& bytes) override
    {
        size_t pos = 0;
        while (pos < bytes.size()) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            // The encoder reports how many bytes it used. An event of type NONE means those bytes
            // did not yet complete a message, so the loop moves on without sending.
            const long used = snd_midi_event_encode(m_encoder, bytes.data() + pos, static_cast<long>(bytes.size() - pos), &ev);
            if (used <= 0)
                return;
            pos += static_cast<size_t>(used);
            if (ev.type == SND_SEQ_EVENT_NONE)
                continue;
            snd_seq_ev_set_source(&ev, m_port);
            snd_seq_ev_set_subs(&ev);
            // Sent at once to every subscriber, not through a queue, and written directly instead
            // of buffered.
            snd_seq_ev_set_direct(&ev);
            snd_seq_event_output_direct(m_seq, &ev);
        }
    }
    bool ConnectTo(const std::string& input) override
    {
        snd_seq_client_info_t* c = nullptr;
        snd_seq_port_info_t* p = nullptr;
        snd_seq_client_info_alloca(&c);
        snd_seq_port_info_alloca(&p);
        // -1 places the query before the first client, so the loop walks all clients and all their
        // ports. The first port whose name matches exactly is connected, and false means none
        // matched.
        snd_seq_client_info_set_client(c, -1);
        while (snd_seq_query_next_client(m_seq, c) >= 0) {
            snd_seq_port_info_set_client(p, snd_seq_client_info_get_client(c));
            snd_seq_port_info_set_port(p, -1);
            while (snd_seq_query_next_port(m_seq, p) >= 0)
                if (input == snd_seq_port_info_get_name(p))
                    return snd_seq_connect_to(m_seq, m_port, snd_seq_port_info_get_client(p), snd_seq_port_info_get_port(p)) >= 0;
        }
        return false;
    }
    bool Connected() override
    {
        snd_seq_query_subscribe_t* q = nullptr;
        snd_seq_query_subscribe_alloca(&q);
        // The port's own address, so the query asks who reads from it. Success for index 0 means
        // at least one subscriber exists.
        snd_seq_addr_t self{static_cast<unsigned char>(snd_seq_client_id(m_seq)), static_cast<unsigned char>(m_port)};
        snd_seq_query_subscribe_set_root(q, &self);
        snd_seq_query_subscribe_set_type(q, SND_SEQ_QUERY_SUBS_READ);
        snd_seq_query_subscribe_set_index(q, 0);
        return snd_seq_query_port_subscribers(m_seq, q) >= 0;
    }

private:
    snd_seq_t* m_seq = nullptr;
    snd_midi_event_t* m_encoder = nullptr;
    int m_port = -1;
    std::string m_portName;
};

inline std::unique_ptr<Peer> MakePeer(lw::CMidiSystemKind system)
{
    // Any kind other than Jack gets the ALSA peer.
    if (system == lw::CMidiSystemKind::Jack)
        return std::make_unique<JackPeer>();
    return std::make_unique<AlsaPeer>();
}

inline lw::CMidiSystem::Options OnlyOn(lw::CMidiSystemKind system)
{
    // Only the two system switches are set; other options keep their defaults.
    lw::CMidiSystem::Options o;
    o.alsa = system == lw::CMidiSystemKind::Alsa;
    o.jack = system == lw::CMidiSystemKind::Jack;
    return o;
}

} // namespace lwtest
