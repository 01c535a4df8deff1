/*
 * Turns the system's sources into the unit's list with unique names and hash IDs. From that list
 * it builds the dictionary form and the picker's choices. The dictionary and the picker only read
 * entries that IdentifyMidiSources produced.
 */
#include "midi/MidiSources.h"

#include "storage/Identifiers.h"

#include <algorithm>
#include <set>

namespace lw {

std::vector<CMidiSourceEntry> IdentifyMidiSources(const std::vector<CMidiSource>& sources)
{
    std::vector<CMidiSourceEntry> entries;
    std::set<std::string> names;
    // None, All and 0 (the picker's Cancel answer) are reserved up front, so no source can be
    // mistaken for any of them.
    std::set<int> ids{kMidiNone, kMidiAll, 0};
    for (const CMidiSource& source : sources) {
        std::string name = source.name;
        int id = static_cast<int>(StringHash32(name));
        // For example, with two sources named "Keys", the first keeps "Keys" and the second
        // becomes "Keys (2)" with the hash of that name. Each suffix is built from the source's
        // own name, not from the previous try.
        for (int n = 2; names.count(name) || ids.count(id); ++n) {
            name = source.name + " (" + std::to_string(n) + ")";
            id = static_cast<int>(StringHash32(name));
        }
        names.insert(name);
        ids.insert(id);
        entries.push_back({id, std::move(name), source.endpoint});
    }
    return entries;
}

CPlist MidiSourcesDictionary(const std::vector<CMidiSourceEntry>& sources)
{
    CPlist dictionary{CPlist::Dictionary{}};
    for (const CMidiSourceEntry& s : sources) {
        CPlist entry{CPlist::Dictionary{}};
        entry.Set("ID", CPlist(static_cast<int32_t>(s.id)));
        entry.Set("Name", CPlist(s.name));
        entry.Set("Endpoint", CPlist(static_cast<int64_t>(s.endpoint)));
        // The keys are the IDs in decimal, and they stay distinct because IdentifyMidiSources
        // makes every ID unique.
        dictionary.Set(std::to_string(s.id), std::move(entry));
    }
    return dictionary;
}

CMidiSourcePicker MakeMidiSourcePicker(const std::string& title, const std::vector<CMidiSourceEntry>& sources,
    int connectedID, bool offerNone, bool offerBluetooth)
{
    CMidiSourcePicker picker{title, {}};
    auto checked = [](bool on, const std::string& name) { return on ? "\u2713 " + name : name; };
    for (const CMidiSourceEntry& s : sources)
        picker.choices.push_back({checked(s.id == connectedID, s.name), s.id});
    if (offerNone)
        picker.choices.push_back({checked(connectedID == kMidiNone, "None"), kMidiNone});
    // Cancel answers 0, which no source ID can be, and it carries the cancel flag.
    picker.choices.push_back({"Cancel", 0, true});
    if (offerBluetooth)
        picker.choices.push_back({"Bluetooth and Network MIDI", kMidiBluetooth});
    return picker;
}

CMidiNotice MidiBluetoothNotice()
{
    return {"Bluetooth and Network MIDI",
        "Bluetooth MIDI devices and network MIDI sessions appear in the list of sources as soon as the system "
        "connects them, like any other ALSA sequencer port: pair a Bluetooth device in the system's Bluetooth "
        "settings (BlueZ then offers it as a port), and join a network session through an RTP-MIDI service such "
        "as rtpmidid. There is no pairing screen in Larkwell."};
}

} // namespace lw
