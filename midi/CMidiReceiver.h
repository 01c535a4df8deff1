#pragma once
// The unit's own MIDI input, besides what a host sends through the plug-in:
// the machine's MIDI sources (CMidiSystem: ALSA sequencer ports, JACK MIDI
// ports), of which the user picks one (or all, or none), a channel filter,
// and our input port "Larkwell" that other programs may also connect to.
// What arrives is decoded into MIDI 1.0 channel-voice words, filtered by
// channel and handed to the listener, which gives each word to the engine's
// MIDI handling (ForwardMidiWordsToEngine).
//
// Sources are known by the hash of their name (MidiSources.h), so the
// saved choice finds its keyboard again after a restart or a re-plug.
// When sources come or go the listener hears it on the main thread; the
// receiver does not reconnect by itself.
//
// Init, Exit, SetConnection, Sources and the picker are [main thread];
// SetChannels is [any thread]; the listener's midiReceive runs on the MIDI
// thread (a non-audio thread of ours), one delivery at a time, with words in one fixed buffer
// (nothing is allocated per event).

#include "midi/CMidiDecoder.h"
#include "midi/MidiSources.h"
#include "sys/foundation/CPlist.h"
#include "sys/midi/CMidiSystem.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace lw {

class CEngine;

// What the receiver tells its owner (the unit's controller).
class CMidiReceiverListener {
public:
    // [MIDI thread] The words of one delivery, decoded and filtered by
    // channel, received at hostSeconds (CHostClock). Called only with count > 0.
    virtual void midiReceive(double hostSeconds, int count, const uint32_t* words) = 0;
    // [main thread] Sources appeared, vanished or were renamed (several
    // changes close together may be told once).
    virtual void midiSetupChanged() = 0;

protected:
    ~CMidiReceiverListener() = default;
};

// [MIDI thread] Each word to CEngine::HandleMidiEvent with the source 'core':
// status, first and second data byte from bits 16-23, 8-15 and 0-7.
void ForwardMidiWordsToEngine(CEngine& engine, int count, const uint32_t* words);

class CMidiReceiver final : private CMidiSystemListener {
public:
    static constexpr int kMaxEvents = 1000;

    CMidiReceiver();
    ~CMidiReceiver(); // Exit()
    CMidiReceiver(const CMidiReceiver&) = delete;
    CMidiReceiver& operator=(const CMidiReceiver&) = delete;

    // [main thread] Tears down what exists; with a listener, opens a client
    // on each available system and our input port, named ownInputName or,
    // when another program's port already has that name, "name (2)",
    // "name (3)" ...; then connected to None, channel filter 0. Without a
    // listener, or with devices not allowed (below), it stops after the
    // tear-down. Without any MIDI system (no sequencer, no JACK server) the
    // receiver stays uninitialised; System().Error(...) says why.
    void Init(CMidiReceiverListener* listener, const std::string& ownInputName = "Larkwell",
        const CMidiSystem::Options& options = {});
    bool Inited() const { return m_system.IsOpen(); }
    // [main thread, before any unit starts] Whether receivers of this process
    // open MIDI devices at all. Off by default: a plug-in takes its MIDI from
    // its host and the renderer from a file, and neither opens a client of
    // its own on the sequencer or on JACK (nor loads their libraries). Our
    // app turns it on. While off, Init tears down and opens nothing.
    static void SetDevicesAllowed(bool allowed) { s_devicesAllowed.store(allowed); }
    static bool DevicesAllowed() { return s_devicesAllowed.load(); }
    // [main thread] Init without a listener.
    void Exit() { Init(nullptr); }

    // [any thread] 0 = all channels, 1 ... 16 = that channel only.
    void SetChannels(unsigned channels) { m_channels.store(channels, std::memory_order_relaxed); }
    unsigned Channels() const { return m_channels.load(std::memory_order_relaxed); }

    // [main thread] Nothing without a client. kMidiAll connects every
    // source, kMidiNone none, any other ID the source with that ID alone;
    // an ID not found (or a source that vanished meanwhile) leaves the
    // connection at None. A source that stays connected is not interrupted.
    void SetConnection(int id);

    // [main thread] The sources now, read fresh from the systems.
    std::vector<CMidiSourceEntry> SourceEntries();
    // [main thread] The same as a dictionary (MidiSourcesDictionary).
    CPlist Sources() { return MidiSourcesDictionary(SourceEntries()); }
    // [main thread] The source picker: the current sources, the connected one checked.
    CMidiSourcePicker ConnectionSelectionController(const std::string& title, bool offerNone, bool offerBluetooth)
    {
        return MakeMidiSourcePicker(title, SourceEntries(), m_connectedID, offerNone, offerBluetooth);
    }

    // The systems behind the receiver: which are open, why one is not, the
    // setup change count.
    const CMidiSystem& System() const { return m_system; }

    std::string m_ownInputName; // our input port's name, empty when not initialised
    const int s_NoneID = kMidiNone;
    const int s_AllID = kMidiAll;
    int m_connectedID = kMidiNone;          // [main thread]
    std::string m_connectedName = "None";   // [main thread]

private:
    static inline std::atomic<bool> s_devicesAllowed{false};

    void MidiReceived(double hostSeconds, const uint8_t* bytes, size_t count) override;
    void MidiSetupChanged() override;
    static void PostedSetupChanged(void* receiver, int64_t);

    CMidiSystem m_system;
    CMidiReceiverListener* m_listener = nullptr;
    std::vector<uint64_t> m_connected; // [main thread] endpoints we connected
    std::atomic<unsigned> m_channels{0};
    std::atomic<bool> m_setupChangePosted{false};
    // [MIDI thread]
    CMidiByteDecoder m_decoder;
    std::array<uint32_t, kMaxEvents> m_events{};
};

} // namespace lw
