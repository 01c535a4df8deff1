/*
 * Lists the machine's physical JACK audio ports and rewires our program's ports to them through a
 * JACK client. Every JACK call goes through the JackLibrary function table kept in m_jack. The
 * client handle is kept as void*, and Client() casts it back for each call. Names() turns the name
 * arrays JACK returns into strings and hands each array back to the library. Open must succeed
 * before any other call, since it activates the client that PhysicalPorts, Connections and
 * ConnectOnly all use.
 */
#include "sys/audio/CJackRoutes.h"

#include "sys/jack/JackLibrary.h"

#include <algorithm>
#include <climits>

namespace lw {

namespace {

// Casts the opaque handle kept in m_client back to JACK's type, so the header needs no JACK
// include.
jack_client_t* Client(void* c) { return static_cast<jack_client_t*>(c); }

// Copies a null-terminated array of names and frees it with the library's jack_free; a null array,
// as JACK returns when nothing matches, yields an empty vector.
std::vector<std::string> Names(const JackLibrary& jack, const char** names)
{
    std::vector<std::string> result;
    for (const char** n = names; n && *n; ++n)
        result.emplace_back(*n);
    if (names)
        jack.jack_free(names);
    return result;
}

} // namespace

std::unique_ptr<CJackRoutes> CJackRoutes::Open(const std::string& clientName)
{
    const JackLibrary* jack = nullptr;
    std::string why;
    // OpenJackClient fills jack with the loaded function table and why with a reason; the reason
    // is dropped here and Open returns null.
    jack_client_t* client = OpenJackClient(clientName, jack, why);
    if (!client)
        return nullptr;
    // Connections are made from the main thread and the client moves no
    // sound, but it answers every cycle: a server running synchronously
    // waits for each client's answer, and for one without a callback it
    // waits until its timeout whenever the client leaves.
    jack->jack_set_process_callback(client, [](jack_nframes_t, void*) { return 0; }, nullptr);
    // A client that cannot be activated is closed before returning null, so nothing is left open.
    if (jack->jack_activate(client) != 0) {
        jack->jack_client_close(client);
        return nullptr;
    }
    // The constructor is private, so the object is made with new rather than make_unique.
    return std::unique_ptr<CJackRoutes>(new CJackRoutes(*jack, client));
}

CJackRoutes::~CJackRoutes()
{
    m_jack->jack_client_close(Client(m_client));
}

std::vector<CAudioPortInfo> CJackRoutes::PhysicalPorts() const
{
    std::vector<CAudioPortInfo> ports;
    // Capture ports feed sound into the graph, so JACK flags them as outputs; playback ports are
    // inputs. Two passes put every capture before every playback port.
    for (const bool capture : {true, false}) {
        const unsigned long flags = JackPortIsPhysical | (capture ? JackPortIsOutput : JackPortIsInput);
        for (const std::string& name : Names(*m_jack, m_jack->jack_get_ports(Client(m_client), nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))) {
            CAudioPortInfo info{name, {}, capture};
            if (jack_port_t* port = m_jack->jack_port_by_name(Client(m_client), name.c_str())) {
                // jack_port_get_aliases writes into caller buffers of jack_port_name_size() bytes
                // each and returns how many it filled; min caps the copy at the two buffers
                // offered, and a negative count copies nothing.
                const int size = m_jack->jack_port_name_size();
                std::vector<char> a(size), b(size);
                char* aliases[2] = {a.data(), b.data()};
                const int n = m_jack->jack_port_get_aliases(port, aliases);
                for (int i = 0; i < std::min(n, 2); ++i)
                    info.aliases.emplace_back(aliases[i]);
            }
            ports.push_back(std::move(info));
        }
    }
    return ports;
}

std::vector<std::string> CJackRoutes::Connections(const std::string& portName) const
{
    jack_port_t* port = m_jack->jack_port_by_name(Client(m_client), portName.c_str());
    if (!port)
        return {};
    return Names(*m_jack, m_jack->jack_port_get_all_connections(Client(m_client), port));
}

bool CJackRoutes::ConnectOnly(const std::string& ours, const std::string& theirs)
{
    jack_port_t* a = m_jack->jack_port_by_name(Client(m_client), ours.c_str());
    jack_port_t* b = m_jack->jack_port_by_name(Client(m_client), theirs.c_str());
    if (!a || !b)
        return false;
    // JACK names the source first.
    const bool oursIsSource = (m_jack->jack_port_flags(a) & JackPortIsOutput) != 0;
    // Orders the names as (source, destination) by the flags of ours: with ours "app:in_1", an
    // input, and other "system:capture_1" the pair is ("system:capture_1", "app:in_1").
    auto pair = [&](const std::string& other) {
        return oursIsSource ? std::make_pair(ours.c_str(), other.c_str()) : std::make_pair(other.c_str(), ours.c_str());
    };
    // Drops every current link of ours except the one to theirs; disconnect results are not
    // checked.
    for (const std::string& other : Connections(ours)) {
        if (other == theirs)
            continue;
        const auto [source, destination] = pair(other);
        m_jack->jack_disconnect(Client(m_client), source, destination);
    }
    // An existing link to theirs is kept as it is instead of being connected again.
    if (m_jack->jack_port_connected_to(a, theirs.c_str()))
        return true;
    const auto [source, destination] = pair(theirs);
    return m_jack->jack_connect(Client(m_client), source, destination) == 0;
}

} // namespace lw
