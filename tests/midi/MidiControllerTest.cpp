// The controller's MIDI operations with a real JACK source: the saved
// source is found again by its name's ID, its notes reach the engine's keys,
// and unplugging it leaves the setting at None with a notice.

#include "midi/CMidiReceiver.h"
#include "plugin/CUnitController.h"
#include "storage/Identifiers.h"
#include "support/UnitHarness.h"
#include "support/RecordingScreen.h"
#include "tests/midi/MidiPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace lw;
using lwtest::WaitFor;

TEST(MidiController, TheSavedSourceIsFoundByNamePlaysKeysAndIsLetGoWhenUnplugged)
{
    lwtest::JackServer server;
    if (!server.Started())
        GTEST_SKIP() << "no JACK server could be started here (jackd -d dummy)";
    lwtest::UnitHarness h;
    CUnitController& unit = *h.unit;
    lwtest::RecordingScreen screen;
    unit.SetScreen(&screen);
    lwtest::JackPeer peer;
    ASSERT_TRUE(peer.Open());
    ASSERT_TRUE(peer.AddPort("keys"));
    const uint32_t id = StringHash32(peer.ListedName());

    // A saved source that is not there: connected to nothing, saved as None.
    unit.midiExit();
    unit.Settings.MidiSourceID = StringHash32("gone:keys");
    unit.midiInit();
    CMidiReceiver& midi = unit.m_midi;
    ASSERT_TRUE(midi.Inited()) << midi.System().Error(CMidiSystemKind::Jack);
    EXPECT_EQ(unit.Settings.MidiSourceID, static_cast<uint32_t>(kMidiNone));

    // The picker lists the source; choosing it connects it and saves its ID.
    unit.midiSourceChange();
    ASSERT_EQ(screen.menus.size(), 1u);
    const CMenu& menu = screen.menus.back();
    EXPECT_EQ(menu.title, "Select Midi Source");
    const auto choice = std::find_if(menu.actions.begin(), menu.actions.end(),
        [&](const CMenuAction& a) { return a.title == peer.ListedName(); });
    ASSERT_NE(choice, menu.actions.end());
    choice->action();
    EXPECT_EQ(unit.Settings.MidiSourceID, id);
    EXPECT_EQ(midi.m_connectedName, peer.ListedName());

    ASSERT_TRUE(WaitFor([&] { return peer.Connected(); }));
    peer.Send({0x90, 60, 100});
    EXPECT_TRUE(WaitFor([&] { return unit.State.MidiKey[60]; }));
    peer.Send({0x90, 60, 0});
    EXPECT_TRUE(WaitFor([&] { return !unit.State.MidiKey[60]; }));

    peer.RemovePort();
    ASSERT_TRUE(WaitFor([&] { return !screen.texts.empty(); }));
    EXPECT_EQ(screen.texts.front(), "DISCONNECTED / MIDI @10");
    EXPECT_EQ(unit.Settings.MidiSourceID, static_cast<uint32_t>(kMidiNone));

    // Plugged in again, it is listed but not reconnected by itself.
    ASSERT_TRUE(peer.AddPort("keys"));
    ASSERT_TRUE(WaitFor([&] { return midi.Sources().Find(std::to_string(static_cast<int>(id))) != nullptr; }));
    EXPECT_EQ(midi.m_connectedID, kMidiNone);
    EXPECT_EQ(unit.Settings.MidiSourceID, static_cast<uint32_t>(kMidiNone));
}
