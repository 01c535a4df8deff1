#pragma once
// The MIDI sources as the unit lists them: each with a display name that is
// unique in the list and a 32-bit ID that is the stable hash of that name
// (StringHash32), so a keyboard keeps its ID across unplugging, restarts and
// machines, and a preset can name it. Two sources of the same name (two
// identical keyboards) are told apart by " (2)", " (3)" ... in list order;
// the same suffix settles the rare hash that would collide with another
// source's ID, with 0 or with the codes None and All.
//
// Also the data of the source picker the screen shows.
//
// [main thread]

#include "sys/foundation/CPlist.h"
#include "sys/foundation/FourCC.h"
#include "sys/midi/CMidiSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lw {

// The connection codes that are not sources.
inline constexpr int kMidiNone = FourCC("None");
inline constexpr int kMidiAll = FourCC("All");
// The picker's answer for the Bluetooth entry.
inline constexpr int kMidiBluetooth = FourCC("Blue");

struct CMidiSourceEntry {
    int id = 0; // StringHash32(name), as the signed number settings and presets store
    std::string name;
    uint64_t endpoint = 0;
};

// The system's sources, in its order, with unique names and IDs.
std::vector<CMidiSourceEntry> IdentifyMidiSources(const std::vector<CMidiSource>& sources);

// The source list as a dictionary: key "%d" of the ID, value a dictionary
// with "ID" (number), "Name" (string) and "Endpoint" (number).
CPlist MidiSourcesDictionary(const std::vector<CMidiSourceEntry>& sources);

// One entry of the source picker and what choosing it answers: a source's
// ID, kMidiNone, 0 for Cancel, kMidiBluetooth.
struct CMidiPickerChoice {
    std::string title;
    int result = 0;
    bool cancel = false;
};

// An action sheet with a title and no message.
struct CMidiSourcePicker {
    std::string title;
    std::vector<CMidiPickerChoice> choices;
};

// One choice per source ("✓ name" for the connected one), then "None" when
// offered ("✓ None" when nothing is connected), "Cancel", and the Bluetooth
// entry when offered.
CMidiSourcePicker MakeMidiSourcePicker(const std::string& title, const std::vector<CMidiSourceEntry>& sources,
    int connectedID, bool offerNone, bool offerBluetooth);

// What the Bluetooth entry shows: there is no pairing screen of ours.
struct CMidiNotice {
    std::string title;
    std::string message;
};
CMidiNotice MidiBluetoothNotice();

} // namespace lw
