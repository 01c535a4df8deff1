// The ALSA sequencer's part of CMidiSystem. One sequencer client: a private
// port that System:Announce reports every client and port change to, and our
// input port, which sources are connected to (by us, or by the user with
// aconnect, qjackctl and the like). A source's endpoint is its client and
// port number; its name is the port's name, with the client's name before it
// when the port's name does not already say it.
//
// The MIDI thread reads events without blocking; the main thread lists and
// connects ports through the same client. alsa-lib does not guard a client
// against two threads, so both take m_mutex, the MIDI thread only while it
// takes one event out and turns it into bytes (never while the bytes are
// delivered).

#include "sys/foundation/CHostClock.h"
#include "sys/midi/AlsaLibrary.h"
#include "sys/midi/MidiBackend.h"

#include <alloca.h>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace lw {

namespace {

constexpr unsigned kSourceCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kDestinationCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
// Ports that carry MIDI: devices, synthesizers and programs. Timer, system
// and purely internal ports are left out.
constexpr unsigned kMidiPortTypes = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION;
// The longest channel-message run one event decodes into: a registered
// parameter number event is four controller messages, 12 bytes.
constexpr size_t kMaxEventBytes = 32;

std::string AlsaError(const AlsaLibrary& alsa, const char* what, int err)
{
    return std::string("ALSA sequencer not available: ") + what + ": " + alsa.snd_strerror(err);
}

class CAlsaMidi final : public CMidiSystem::Backend {
public:
    ~CAlsaMidi() override
    {
        if (m_parser)
            m_alsa->snd_midi_event_free(m_parser);
        if (m_seq)
            m_alsa->snd_seq_close(m_seq);
    }

    bool Open(const std::string& clientName, std::string& error)
    {
        // Without the kernel's sequencer device there is nothing to open;
        // asking alsa-lib anyway only prints its failure on stderr.
        if (::access("/dev/snd/seq", F_OK) != 0) {
            error = std::string("ALSA sequencer not available: /dev/snd/seq: ") + std::strerror(errno);
            return false;
        }
        std::string missing;
        m_alsa = LoadAlsaLibrary(missing);
        if (!m_alsa) {
            error = "ALSA sequencer not available: " + missing;
            return false;
        }
        int err = m_alsa->snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
        if (err < 0) {
            m_seq = nullptr;
            error = std::string("ALSA sequencer not available: ") + m_alsa->snd_strerror(err);
            return false;
        }
        m_alsa->snd_seq_set_client_name(m_seq, clientName.c_str());
        m_self = m_alsa->snd_seq_client_id(m_seq);
        m_announcePort = m_alsa->snd_seq_create_simple_port(m_seq, "announcements",
            SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT, SND_SEQ_PORT_TYPE_APPLICATION);
        if (m_announcePort < 0) {
            error = AlsaError(*m_alsa, "no port", m_announcePort);
            return false;
        }
        if ((err = m_alsa->snd_seq_connect_from(m_seq, m_announcePort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE)) < 0) {
            error = AlsaError(*m_alsa, "no announcements", err);
            return false;
        }
        if ((err = m_alsa->snd_midi_event_new(kMaxEventBytes, &m_parser)) < 0) {
            m_parser = nullptr;
            error = AlsaError(*m_alsa, "no event decoder", err);
            return false;
        }
        m_alsa->snd_midi_event_no_status(m_parser, 1); // every message with its status byte
        return true;
    }

    bool OpenInput(const std::string& name) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_inputPort >= 0)
            return true;
        m_inputPort = m_alsa->snd_seq_create_simple_port(m_seq, name.c_str(), kDestinationCaps,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        return m_inputPort >= 0;
    }

    void Sources(std::vector<CMidiSource>& out) override
    {
        ForEachPort(kSourceCaps, [&](int client, int port, const char* clientName, const char* portName) {
            std::string name = portName;
            if (name.rfind(clientName, 0) != 0)
                name = std::string(clientName) + ": " + name;
            out.push_back({std::move(name), MidiEndpoint(CMidiSystemKind::Alsa, static_cast<uint32_t>((client << 8) | port)),
                CMidiSystemKind::Alsa});
        });
    }

    void DestinationNames(std::vector<std::string>& out) override
    {
        ForEachPort(kDestinationCaps, [&](int, int, const char*, const char* portName) { out.emplace_back(portName); },
            true);
    }

    bool Connect(uint64_t endpoint) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_inputPort < 0)
            return false;
        const int err = m_alsa->snd_seq_connect_from(m_seq, m_inputPort, Client(endpoint), Port(endpoint));
        return err >= 0 || err == -EBUSY; // already connected
    }

    bool Disconnect(uint64_t endpoint) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inputPort >= 0 && m_alsa->snd_seq_disconnect_from(m_seq, m_inputPort, Client(endpoint), Port(endpoint)) >= 0;
    }

    int PollDescriptors(pollfd* fds, int max) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int n = std::min(m_alsa->snd_seq_poll_descriptors_count(m_seq, POLLIN), max);
        return n > 0 ? m_alsa->snd_seq_poll_descriptors(m_seq, fds, static_cast<unsigned>(n), POLLIN) : 0;
    }

    bool Drain(CMidiSystemListener& listener) override
    {
        bool changed = false;
        for (;;) {
            uint8_t bytes[kMaxEventBytes];
            long count = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                snd_seq_event_t* ev = nullptr;
                const int err = m_alsa->snd_seq_event_input(m_seq, &ev);
                if (err == -ENOSPC)
                    continue; // the kernel's queue overflowed; what was lost is lost
                if (err < 0 || !ev)
                    break; // -EAGAIN: nothing more for now
                switch (ev->type) {
                case SND_SEQ_EVENT_CLIENT_START:
                case SND_SEQ_EVENT_CLIENT_EXIT:
                case SND_SEQ_EVENT_CLIENT_CHANGE:
                case SND_SEQ_EVENT_PORT_START:
                case SND_SEQ_EVENT_PORT_EXIT:
                case SND_SEQ_EVENT_PORT_CHANGE:
                    changed = true;
                    continue;
                case SND_SEQ_EVENT_SYSEX:
                    continue; // system exclusive says nothing to the unit, and may be long
                default:
                    break;
                }
                if (ev->dest.port != m_inputPort)
                    continue;
                count = m_alsa->snd_midi_event_decode(m_parser, bytes, sizeof bytes, ev);
            }
            if (count > 0)
                listener.MidiReceived(CHostClock::Seconds(), bytes, static_cast<size_t>(count));
        }
        return changed;
    }

private:
    static int Client(uint64_t endpoint) { return static_cast<int>((MidiEndpointAddress(endpoint) >> 8) & 0xFF); }
    static int Port(uint64_t endpoint) { return static_cast<int>(MidiEndpointAddress(endpoint) & 0xFF); }

    // Calls fn(client, port, client name, port name) for every MIDI port with
    // the capabilities caps, other clients' ports only unless withOwn.
    template <typename Fn>
    void ForEachPort(unsigned caps, Fn&& fn, bool withOwn = false)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // What alsa-lib's _alloca macros do, through the table.
        const size_t clientSize = m_alsa->snd_seq_client_info_sizeof(), portSize = m_alsa->snd_seq_port_info_sizeof();
        auto* clientInfo = static_cast<snd_seq_client_info_t*>(std::memset(alloca(clientSize), 0, clientSize));
        auto* portInfo = static_cast<snd_seq_port_info_t*>(std::memset(alloca(portSize), 0, portSize));
        m_alsa->snd_seq_client_info_set_client(clientInfo, -1);
        while (m_alsa->snd_seq_query_next_client(m_seq, clientInfo) >= 0) {
            const int client = m_alsa->snd_seq_client_info_get_client(clientInfo);
            if (client == SND_SEQ_CLIENT_SYSTEM || (client == m_self && !withOwn))
                continue;
            m_alsa->snd_seq_port_info_set_client(portInfo, client);
            m_alsa->snd_seq_port_info_set_port(portInfo, -1);
            while (m_alsa->snd_seq_query_next_port(m_seq, portInfo) >= 0) {
                const unsigned portCaps = m_alsa->snd_seq_port_info_get_capability(portInfo);
                if ((portCaps & caps) != caps || (portCaps & SND_SEQ_PORT_CAP_NO_EXPORT)
                    || !(m_alsa->snd_seq_port_info_get_type(portInfo) & kMidiPortTypes))
                    continue;
                fn(client, m_alsa->snd_seq_port_info_get_port(portInfo), m_alsa->snd_seq_client_info_get_name(clientInfo),
                    m_alsa->snd_seq_port_info_get_name(portInfo));
            }
        }
    }

    std::mutex m_mutex;
    const AlsaLibrary* m_alsa = nullptr; // set by Open
    snd_seq_t* m_seq = nullptr;
    snd_midi_event_t* m_parser = nullptr;
    int m_self = -1;
    int m_announcePort = -1;
    int m_inputPort = -1;
};

} // namespace

std::unique_ptr<CMidiSystem::Backend> OpenAlsaMidi(const std::string& clientName, std::string& error)
{
    auto alsa = std::make_unique<CAlsaMidi>();
    if (!alsa->Open(clientName, error))
        return nullptr;
    return alsa;
}

} // namespace lw
