/*
 * Checks the pure helpers that name and number MIDI sources. IdentifyMidiSources gives each source
 * an ID hashed from its name, so the ID does not depend on endpoint or list order, and it numbers
 * duplicate names. MidiSourcesDictionary keys entries by ID text. MakeMidiSourcePicker builds menu
 * choices that check the connected source and add None, Cancel and Bluetooth rows as asked.
 */
#include "midi/MidiSources.h"
#include "storage/Identifiers.h"

#include <gtest/gtest.h>

using namespace lw;

namespace {

CMidiSource Source(const std::string& name, uint64_t endpoint)
{
    // Every source here is on ALSA; the system kind is the same in each case.
    return {name, endpoint, CMidiSystemKind::Alsa};
}

} // namespace

TEST(MidiSources, AnIDIsTheHashOfTheNameWhereverAndWheneverTheSourceAppears)
{
    const auto first = IdentifyMidiSources({Source("Keystation 49 MIDI 1", 0x100001400), Source("VMPK Output: out", 0x100008000)});
    // Later, plugged into another socket, listed in another order.
    const auto later = IdentifyMidiSources({Source("Midi Through Port-0", 0x100000E00), Source("VMPK Output: out", 0x100008100),
        Source("Keystation 49 MIDI 1", 0x100001800)});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].id, static_cast<int>(StringHash32("Keystation 49 MIDI 1")));
    // The endpoints and positions differ between the two lists, yet the IDs match because only the
    // name is hashed. The later entry keeps its own new endpoint.
    EXPECT_EQ(first[0].id, later[2].id);
    EXPECT_EQ(first[1].id, later[1].id);
    EXPECT_EQ(later[2].endpoint, 0x100001800u);
}

TEST(MidiSources, TwinsAreToldApartInListOrder)
{
    // The first twin keeps the bare name, and later ones get " (2)" and " (3)" in list order.
    const auto e = IdentifyMidiSources({Source("Keys", 1), Source("Keys", 2), Source("Keys", 3)});
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].name, "Keys");
    EXPECT_EQ(e[1].name, "Keys (2)");
    EXPECT_EQ(e[2].name, "Keys (3)");
    // The ID hashes the suffixed name, so the twins get distinct IDs.
    EXPECT_EQ(e[1].id, static_cast<int>(StringHash32("Keys (2)")));
    for (const CMidiSourceEntry& s : e) {
        // No ID may collide with the reserved kMidiNone or kMidiAll codes.
        EXPECT_NE(s.id, kMidiNone);
        EXPECT_NE(s.id, kMidiAll);
    }
}

TEST(MidiSources, TheDictionaryIsKeyedByTheSignedIDText)
{
    const auto e = IdentifyMidiSources({Source("Keys", 0x100001400)});
    const CPlist d = MidiSourcesDictionary(e);
    // The key is std::to_string of the signed ID, so a hash at or above 2^31 gives negative text.
    const CPlist* entry = d.Find(std::to_string(e[0].id));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Find("ID")->Int32Value(), e[0].id);
    EXPECT_EQ(*entry->Find("Name")->AsString(), "Keys");
    // The endpoint keeps its full 64-bit value, beyond 32 bits.
    EXPECT_EQ(entry->Find("Endpoint")->IntegerValue(), 0x100001400);
}

TEST(MidiSources, ThePickerChecksTheConnectedSourceAndAnswersCodes)
{
    const auto e = IdentifyMidiSources({Source("Keys", 1), Source("Pads", 2)});
    struct Case {
        int connected;
        bool none, bluetooth;
        std::vector<std::string> titles;
        std::vector<int> results;
    };
    // The connected row gets a check mark prefix, and a None row is added only when asked. Cancel
    // answers 0, and the Bluetooth row follows Cancel. kMidiAll matches no row, so nothing is
    // checked.
    const Case cases[] = {
        {e[1].id, true, true, {"Keys", "\u2713 Pads", "None", "Cancel", "Bluetooth and Network MIDI"},
            {e[0].id, e[1].id, kMidiNone, 0, kMidiBluetooth}},
        {kMidiNone, true, false, {"Keys", "Pads", "\u2713 None", "Cancel"}, {e[0].id, e[1].id, kMidiNone, 0}},
        {kMidiAll, false, false, {"Keys", "Pads", "Cancel"}, {e[0].id, e[1].id, 0}},
    };
    for (const Case& c : cases) {
        const CMidiSourcePicker p = MakeMidiSourcePicker("Select Midi Source", e, c.connected, c.none, c.bluetooth);
        EXPECT_EQ(p.title, "Select Midi Source");
        std::vector<std::string> titles;
        std::vector<int> results;
        for (const CMidiPickerChoice& choice : p.choices) {
            titles.push_back(choice.title);
            results.push_back(choice.result);
            // Only the Cancel choice may be flagged as cancelling.
            EXPECT_EQ(choice.cancel, choice.title == "Cancel");
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(results, c.results);
    }
}
