// The receiver against real MIDI systems: a JACK server the test starts, and
// the ALSA sequencer where the machine has one (a container without
// /dev/snd/seq has not; those tests skip and say so).

#include "midi/CMidiReceiver.h"
#include "storage/Identifiers.h"
#include "support/CountingNew.h"
#include "sys/foundation/CHostClock.h"
#include "tests/midi/MidiPeers.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>

using namespace lw;
using lwtest::WaitFor;

namespace {

// Deliveries arrive on the MIDI thread, so the words and the time are guarded by the mutex. Words
// returns a copy that the main thread can compare without racing.
struct Recorder final : CMidiReceiverListener {
    void midiReceive(double hostSeconds, int count, const uint32_t* words) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Appends every delivered word and keeps the time of the latest delivery only.
        received.insert(received.end(), words, words + count);
        lastTime = hostSeconds;
    }
    void midiSetupChanged() override { ++setupChanges; }
    std::vector<uint32_t> Words()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    std::mutex mutex;
    std::vector<uint32_t> received;
    double lastTime = 0;
    int setupChanges = 0; // main thread
};

// Counts allocations on the MIDI thread from the first delivery to the last.
struct AllocationCounter final : CMidiReceiverListener {
    // Counting starts with the first delivery and stops once the running total reaches kNotes.
    // Until then allocations stays -1, which the test waits on. For example, with one note per
    // delivery, the first call starts counting and the 32nd (31 + 1 >= 32) stops it.
    static constexpr int kNotes = 32;
    void midiReceive(double, int count, const uint32_t*) override
    {
        const int before = received.fetch_add(count);
        if (before == 0)
            lwtest::StartCountingAllocations();
        else if (before + count >= kNotes)
            allocations = lwtest::StopCountingAllocations();
    }
    void midiSetupChanged() override {}
    std::atomic<int> received{0};
    std::atomic<long> allocations{-1};
};

std::string SystemName(const ::testing::TestParamInfo<CMidiSystemKind>& info)
{
    // Gives each instantiated test a readable Jack or Alsa suffix.
    return info.param == CMidiSystemKind::Jack ? "Jack" : "Alsa";
}

class MidiReceiverOn : public ::testing::TestWithParam<CMidiSystemKind> {
protected:
    void SetUp() override
    {
        // The main queue is attached so that WaitFor's pumps deliver the receiver's setup reports.
        CMainQueue::Get().AttachToCurrentThread();
        if (GetParam() == CMidiSystemKind::Jack) {
            // A JACK server of the test's own is started for each JACK test and lives as long as
            // the fixture. A skip in SetUp skips the test body.
            server.emplace();
            if (!server->Started())
                GTEST_SKIP() << "no JACK server could be started here (jackd -d dummy)";
        }
    }

    // Starts a receiver on the system under test; false (with the test
    // skipped) where that system is not available.
    bool Start(CMidiReceiver& receiver, CMidiReceiverListener& listener)
    {
        receiver.Init(&listener, "Larkwell", lwtest::OnlyOn(GetParam()));
        if (receiver.Inited())
            return true;
        const std::string& error = receiver.System().Error(GetParam());
        // Only a missing ALSA sequencer counts as a skip; any other start error fails the test.
        // The reason is kept because a skip inside this helper would only return from the helper.
        if (GetParam() == CMidiSystemKind::Alsa && error.starts_with("ALSA sequencer not available: ")) {
            skipReason = error;
            return false;
        }
        ADD_FAILURE() << "the receiver did not start: " << error;
        return false;
    }

    bool Listed(CMidiReceiver& r, const std::string& name)
    {
        for (const CMidiSourceEntry& s : r.SourceEntries())
            if (s.name == name)
                return true;
        return false;
    }

    std::optional<lwtest::JackServer> server;
    std::string skipReason;
};

} // namespace

TEST_P(MidiReceiverOn, ASourceIsSeenArrivingIsHeardWhenConnectedAndIsDroppedWhenItGoes)
{
    Recorder recorder;
    CMidiReceiver receiver;
    if (!Start(receiver, recorder))
        GTEST_SKIP() << skipReason;
    EXPECT_EQ(receiver.m_ownInputName, "Larkwell");
    EXPECT_EQ(receiver.m_connectedID, kMidiNone);

    auto peer = lwtest::MakePeer(GetParam());
    ASSERT_TRUE(peer->Open());
    ASSERT_TRUE(peer->AddPort("keys"));
    const std::string name = peer->ListedName();
    // Waits for both the setup report and the listing, since the report can arrive before the
    // entry is listed.
    ASSERT_TRUE(WaitFor([&] { return recorder.setupChanges > 0 && Listed(receiver, name); })) << name << " was not seen";

    // The ID is StringHash32 of the listed name as a signed int, and Sources keys each entry by
    // that ID's decimal text.
    const int id = static_cast<int>(StringHash32(name));
    const CPlist sources = receiver.Sources();
    const CPlist* entry = sources.Find(std::to_string(id));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*entry->Find("Name")->AsString(), name);
    EXPECT_EQ(entry->Find("ID")->Int32Value(), id);

    receiver.SetConnection(id);
    EXPECT_EQ(receiver.m_connectedID, id);
    EXPECT_EQ(receiver.m_connectedName, name);

    // Channel 1 only: the note on channel 2 between the two is filtered out.
    receiver.SetChannels(1);
    // Bytes sent before the connection exists are lost, so the test waits for the connection
    // rather than a fixed time.
    ASSERT_TRUE(WaitFor([&] { return peer->Connected(); }));
    const double sent = CHostClock::Seconds();
    peer->Send({0x90, 60, 100});
    peer->Send({0x91, 61, 100});
    peer->Send({0x80, 60, 0});
    ASSERT_TRUE(WaitFor([&] { return recorder.Words().size() >= 2; })) << recorder.Words().size() << " words arrived";
    EXPECT_EQ(recorder.Words(), (std::vector<uint32_t>{MidiWord(0x90, 60, 100), MidiWord(0x80, 60, 0)}));
    // The timestamp must be on the host clock, within a second of the send and of now.
    EXPECT_GT(recorder.lastTime, sent - 1.0); // on the host clock
    EXPECT_LT(recorder.lastTime, CHostClock::Seconds() + 1.0);

    const int changes = recorder.setupChanges;
    peer->RemovePort();
    ASSERT_TRUE(WaitFor([&] { return recorder.setupChanges > changes && !Listed(receiver, name); }));
    // Choosing an ID that is no longer listed leaves the receiver connected to nothing, with the
    // name "None".
    receiver.SetConnection(id);
    EXPECT_EQ(receiver.m_connectedID, kMidiNone);
    EXPECT_EQ(receiver.m_connectedName, "None");
}

TEST_P(MidiReceiverOn, OtherProgramsConnectToTheOwnInputWhichTakesAFreeName)
{
    Recorder first, second;
    CMidiReceiver a, b;
    if (!Start(a, first) || !Start(b, second))
        GTEST_SKIP() << skipReason;
    EXPECT_EQ(a.m_ownInputName, "Larkwell");
    // "Larkwell" is already taken by the first receiver, so the second takes the next free name
    // with a count suffix.
    EXPECT_EQ(b.m_ownInputName, "Larkwell (2)");

    // The program connects itself; the receiver has chosen no source.
    auto peer = lwtest::MakePeer(GetParam());
    ASSERT_TRUE(peer->Open());
    ASSERT_TRUE(peer->AddPort("keys"));
    // Connects to the port named "Larkwell", which is the first receiver's own input, so only
    // first should hear it.
    ASSERT_TRUE(peer->ConnectTo("Larkwell"));
    ASSERT_TRUE(WaitFor([&] { return peer->Connected(); }));
    peer->Send({0xB0, 7, 64});
    ASSERT_TRUE(WaitFor([&] { return !first.Words().empty(); }));
    EXPECT_EQ(first.Words(), std::vector<uint32_t>{MidiWord(0xB0, 7, 64)});
    EXPECT_TRUE(second.Words().empty());
    EXPECT_EQ(a.m_connectedID, kMidiNone);
}

TEST_P(MidiReceiverOn, TheMidiThreadAllocatesNothingPerEvent)
{
    AllocationCounter counting;
    CMidiReceiver receiver;
    if (!Start(receiver, counting))
        GTEST_SKIP() << skipReason;
    auto peer = lwtest::MakePeer(GetParam());
    ASSERT_TRUE(peer->Open());
    ASSERT_TRUE(peer->AddPort("keys"));
    // kMidiAll is chosen only after some source is listed, so there is something to connect.
    ASSERT_TRUE(WaitFor([&] { return !receiver.SourceEntries().empty(); }));
    receiver.SetConnection(kMidiAll);
    ASSERT_TRUE(WaitFor([&] { return peer->Connected(); }));
    for (int i = 0; i < AllocationCounter::kNotes; ++i)
        peer->Send({0x90, static_cast<uint8_t>(i), 100});
    // Waits until the counter has stopped counting; -1 would mean fewer than kNotes notes arrived.
    ASSERT_TRUE(WaitFor([&] { return counting.allocations >= 0; })) << counting.received << " notes arrived";
    EXPECT_EQ(counting.allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(Systems, MidiReceiverOn, ::testing::Values(CMidiSystemKind::Jack, CMidiSystemKind::Alsa), SystemName);

TEST(MidiReceiver, WithoutAnySystemItStaysUninitialised)
{
    Recorder recorder;
    CMidiReceiver receiver;
    // Options that enable no MIDI system, so no client is ever created.
    receiver.Init(&recorder, "Larkwell", {"Larkwell", false, false});
    EXPECT_FALSE(receiver.Inited());
    receiver.SetConnection(kMidiAll); // nothing without a client
    EXPECT_EQ(receiver.m_connectedID, kMidiNone);
    EXPECT_TRUE(receiver.Sources().AsDictionary()->empty());
}
