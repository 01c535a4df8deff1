/*
 * Connects the MIDI system's callbacks to the listener. Init tears down and reopens the client and
 * our input port. SetConnection turns a picked ID into connected endpoints. MidiReceived decodes
 * each delivery into the fixed event buffer on the MIDI thread, and MidiSetupChanged posts one
 * main-thread notice per burst of changes. SetConnection and SourceEntries do nothing while the
 * system is closed, so Init must come first.
 */
#include "midi/CMidiReceiver.h"

#include "engine/CEngine.h"
#include "sys/foundation/CMainQueue.h"

#include <algorithm>

namespace lw {

void ForwardMidiWordsToEngine(CEngine& engine, int count, const uint32_t* words)
{
    for (int i = 0; i < count; ++i)
        engine.HandleMidiEvent(MidiWordStatus(words[i]), MidiWordData1(words[i]), MidiWordData2(words[i]), kMidiSourceCore);
}

CMidiReceiver::CMidiReceiver() = default;

CMidiReceiver::~CMidiReceiver()
{
    Exit();
}

void CMidiReceiver::Init(CMidiReceiverListener* listener, const std::string& ownInputName, const CMidiSystem::Options& options)
{
    // The MIDI thread stops first, so nothing is delivered or posted from
    // here on; a setup change already posted is dropped.
    m_system.Close();
    CMainQueue::Get().ForgetRealtime(this);
    // The flag is cleared so that the first setup change after reopening can post again.
    m_setupChangePosted.store(false);
    m_listener = nullptr;
    m_ownInputName.clear();
    m_connected.clear();
    m_connectedID = kMidiNone;
    m_connectedName = "None";
    m_channels.store(0);
    // Resetting the decoder keeps bytes left over from the old connection from completing a
    // message after reopening.
    m_decoder.Reset();
    if (!listener || !DevicesAllowed())
        return;

    m_listener = listener;
    if (!m_system.Open(options, *this)) {
        m_listener = nullptr;
        return;
    }
    if (!ownInputName.empty()) {
        const std::vector<std::string> taken = m_system.DestinationNames();
        std::string name = ownInputName;
        // For example, with "Larkwell" and "Larkwell (2)" both taken, the loop tries "Larkwell
        // (2)" and settles on "Larkwell (3)".
        for (int n = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n)
            name = ownInputName + " (" + std::to_string(n) + ")";
        // If the port cannot be opened, the name stays empty but the client remains open.
        if (m_system.OpenInput(name))
            m_ownInputName = name;
    }
}

void CMidiReceiver::SetConnection(int id)
{
    if (!Inited())
        return;
    const std::vector<CMidiSourceEntry> sources = SourceEntries();
    std::vector<uint64_t> wanted;
    int connectedID = kMidiNone;
    std::string connectedName = "None";
    if (id == kMidiAll) {
        for (const CMidiSourceEntry& s : sources)
            wanted.push_back(s.endpoint);
        connectedID = kMidiAll;
        connectedName = "All";
    } else if (id != kMidiNone) {
        const auto it = std::find_if(sources.begin(), sources.end(), [id](const CMidiSourceEntry& s) { return s.id == id; });
        if (it != sources.end()) {
            wanted.push_back(it->endpoint);
            connectedID = it->id;
            connectedName = it->name;
        }
    }

    // Only endpoints that are no longer wanted are disconnected, so a source that stays chosen
    // keeps its stream without a gap.
    for (uint64_t endpoint : m_connected)
        if (std::find(wanted.begin(), wanted.end(), endpoint) == wanted.end())
            m_system.Disconnect(endpoint);
    m_connected.clear();
    for (uint64_t endpoint : wanted)
        if (m_system.Connect(endpoint))
            m_connected.push_back(endpoint);
    // All keeps its ID even when nothing could be connected, for example when there are no sources
    // at all.
    if (connectedID != kMidiAll && m_connected.empty()) {
        connectedID = kMidiNone; // not found, or gone before we could connect it
        connectedName = "None";
    }
    m_connectedID = connectedID;
    m_connectedName = connectedName;
}

std::vector<CMidiSourceEntry> CMidiReceiver::SourceEntries()
{
    return Inited() ? IdentifyMidiSources(m_system.Sources()) : std::vector<CMidiSourceEntry>{};
}

void CMidiReceiver::MidiReceived(double hostSeconds, const uint8_t* bytes, size_t count)
{
    // The channel filter is read on every delivery, so a SetChannels from another thread takes
    // effect from the next delivery on.
    const int n = m_decoder.Decode(bytes, count, m_channels.load(std::memory_order_relaxed), m_events.data(), kMaxEvents);
    if (n > 0)
        m_listener->midiReceive(hostSeconds, n, m_events.data());
}

void CMidiReceiver::MidiSetupChanged()
{
    // One post until the main thread has taken it: a burst of port changes
    // (a device with several ports) is told once.
    if (!m_setupChangePosted.exchange(true) && !CMainQueue::Get().PostRealtime(&CMidiReceiver::PostedSetupChanged, this))
        m_setupChangePosted.store(false);
}

void CMidiReceiver::PostedSetupChanged(void* receiver, int64_t)
{
    auto* self = static_cast<CMidiReceiver*>(receiver);
    // The flag is cleared before the listener is told, so a change that arrives during
    // midiSetupChanged posts a new notice.
    self->m_setupChangePosted.store(false);
    if (self->m_listener)
        self->m_listener->midiSetupChanged();
}

} // namespace lw
