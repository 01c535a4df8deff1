// The whole message set between our app and the units: a unit in another
// process asks our app for its services and saves libraries that the app and
// the units here load again; who hears a message; and the context-name
// messages our app gives the unit it hosts (in its own process, as the app
// hosts the unit library), each with its effect on the unit.

#include "messaging/CAppMessageReceiver.h"
#include "messaging/CInterProcessMessenger.h"
#include "messaging/CUnitMessages.h"
#include "messaging/MessagingPeer.h"
#include "plugin/CGlobals.h"
#include "storage/CFiles.h"
#include "support/AUTestHost.h"
#include "support/RecordingScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace lw;
using lwtest::PumpUntil;
using lwtest::RunPeer;

namespace {

// Unlike the recording app in the single-process suite, ShareFile here calls finished at once, so
// the temp copy goes as soon as it is shared.
struct RecordingApp : CAppHooks {
    std::vector<std::string> calls;
    void ComposeMail(const std::string& to, const std::string& subject, const std::string& body) override
    {
        calls.push_back("mail " + to + "|" + subject + "|" + body);
    }
    void ShowStoreProduct(int64_t id) override { calls.push_back("store " + std::to_string(id)); }
    void ShareFile(const std::string& path, std::function<void()> finished) override
    {
        const auto bytes = CFiles::Read(path);
        calls.push_back("share-file " + path + "|" + (bytes ? std::string(bytes->begin(), bytes->end()) : "?"));
        finished();
    }
    void ShareText(const std::string& text) override { calls.push_back("share-text " + text); }
    void OpenURL(const std::string& url) override { calls.push_back("url " + url); }
    void SyncAll() override { calls.push_back("sync"); }
};

std::string Info(const char* key)
{
    // Dereferences without a check, so the key must exist and hold a string.
    return *CGlobals::Info(key).AsString();
}

// Our app as it listens: its messenger on the shared defaults, its receiver
// calling the recording services.
struct App {
    RecordingApp services;
    // The identity comes from the same Info keys that the expected mail line is built from.
    CAppMessageReceiver receiver{services, {Info("Contact"), Info("Brand"), Info("Name"), CGlobals::AppVersion}};
    std::vector<std::string> heard;
    // Members are built in declaration order, so heard and receiver exist before the messenger can
    // call back. Each message is logged, with " (self)" when it came from this process, and then
    // handed to the receiver.
    CInterProcessMessenger messenger{CGlobals::UserDefaults(), [this](const std::string& m, bool self) {
                                         heard.push_back(m + (self ? " (self)" : ""));
                                         receiver.Receive(m, self);
                                     }};
};

bool Has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

TEST(AppUnitMessages, AUnitInAnotherProcessGetsOurAppsServices)
{
    lwtest::UsePrivateAppGroup();
    App app;
    const std::string file = "SONG " + std::to_string(::getpid()) + ".lwp";
    struct Case {
        std::vector<std::string> peer;
        std::string call; // "" when the app must refuse it
    };
    // Peer arguments: "contact", "send" with the mode "ES" and a message, or "share-file" with a
    // name and its contents.
    const Case cases[] = {
        {{"contact"}, "mail " + Info("Contact") + "|" + Info("Brand") + " Larkwell V" + CGlobals::AppVersion + "|"},
        {{"send", "ES", "OpenAppStore 1234567"}, "store 1234567"},
        {{"send", "ES", "ShareText Sing along!"}, "share-text Sing along!"},
        {{"send", "ES", "OpenURL https://larkwell.net/manual.html#midi"}, "url https://larkwell.net/manual.html#midi"},
        {{"share-file", file, "la la"}, "share-file " + CFiles::TempPath(file) + "|la la"},
        {{"send", "ES", "OpenURL file:///etc/passwd"}, ""},
        {{"send", "ES", "ShareFile ../" + file}, ""},
    };
    for (const Case& c : cases) {
        app.services.calls.clear();
        app.heard.clear();
        // RunPeer pumps the main queue while the peer runs; PumpUntil then waits until the message
        // has actually been heard here.
        const lwtest::PeerRun run = RunPeer(c.peer);
        ASSERT_EQ(run.exitCode, 0) << c.peer.front();
        EXPECT_TRUE(PumpUntil([&] { return !app.heard.empty(); })) << c.peer.back();
        if (c.call.empty()) {
            EXPECT_TRUE(app.services.calls.empty()) << c.peer.back();
            EXPECT_FALSE(app.receiver.Rejected().empty());
        } else {
            // On a mismatch, the receiver's reason for refusing is printed too.
            EXPECT_EQ(app.services.calls, std::vector<std::string>{c.call}) << c.peer.back() << ": " << app.receiver.Rejected();
        }
    }
    // After the loop, both the shared file and the app's copy are gone, because finished was
    // called right away.
    EXPECT_FALSE(CFiles::Exists(CFiles::LibrarySharedTempPath("ShareFile " + file)));
    EXPECT_FALSE(CFiles::Exists(CFiles::TempPath(file))) << "gone once the share is over";
}

TEST(AppUnitMessages, APresetSavedInAnotherProcessReachesOurAppAndTheUnitsHere)
{
    lwtest::UsePrivateAppGroup();
    lwtest::AUTestHost unit;
    ASSERT_TRUE(unit.controller);
    App app;
    const std::string name = "SAVED ELSEWHERE " + std::to_string(::getpid());
    // The peer saves a preset in its own process; only the shared library and the messages link it
    // to this one.
    ASSERT_EQ(RunPeer({"save-preset", name}).exitCode, 0);
    const auto names = [&] { return unit.controller->PresetLibrary.Names(); };
    EXPECT_TRUE(PumpUntil([&] { return Has(names(), name); })) << "the unit here loads the library again";
    EXPECT_TRUE(PumpUntil([&] { return Has(app.services.calls, "sync"); })) << "our app reloads its libraries";
    EXPECT_TRUE(Has(app.heard, "Presets"));
}

TEST(AppUnitMessages, TheSenderHearsItselfOnlyWithISAndEverySendArrives)
{
    lwtest::UsePrivateAppGroup();
    App app;
    // With "IS" the sender also hears its own message, and the peer prints it with "(self)".
    const lwtest::PeerRun toAll = RunPeer({"send", "IS", "Presets"});
    ASSERT_EQ(toAll.exitCode, 0);
    EXPECT_EQ(toAll.output, "heard Presets (self)\n");
    EXPECT_TRUE(PumpUntil([&] { return !app.heard.empty(); }));
    EXPECT_EQ(app.heard, std::vector<std::string>{"Presets"}) << "another process hears it, not from itself";

    app.heard.clear();
    // The last argument makes the peer send the same text twice.
    const lwtest::PeerRun toOthers = RunPeer({"send", "ES", "Samples Tapes", "2"});
    ASSERT_EQ(toOthers.exitCode, 0);
    EXPECT_EQ(toOthers.output, "") << "\"ES\" is not heard by its sender";
    EXPECT_TRUE(PumpUntil([&] { return app.heard.size() >= 2; }));
    EXPECT_EQ(app.heard, (std::vector<std::string>{"Samples Tapes", "Samples Tapes"})) << "the same text twice arrives twice";
    // Three syncs: one for "Presets" and one for each "Samples Tapes".
    EXPECT_EQ(std::count(app.services.calls.begin(), app.services.calls.end(), "sync"), 3);
}

TEST(AppUnitMessages, OurAppsContextNameMessagesHaveTheirEffectOnTheUnit)
{
    lwtest::UsePrivateAppGroup();
    lwtest::AUTestHost h;
    ASSERT_TRUE(h.controller);
    ASSERT_EQ(h.Start(), 0);
    CUnitController& c = *h.controller;
    // Sends to the hosted unit through its context name, prefixed with the app's AU_APP info.
    CContextNameSender unit(h.unit, Info("AU_APP"));
    App app;

    // The first message says who hosts the unit, and nothing more.
    const CPlist before = *c.GetAdditionalState();
    EXPECT_FALSE(c.m_isHostedByOwnApp);
    // A plain Send is queued; the unit acts on it only when the main queue is pumped.
    unit.Send(UnitMessages::HostedByOwnApp);
    CMainQueue::Get().Pump();
    EXPECT_TRUE(c.m_isHostedByOwnApp);
    EXPECT_EQ(*c.GetAdditionalState(), before);
    EXPECT_EQ(c.m_contextName, "");

    // The factory settings a fresh install keeps in the shared defaults.
    c.Settings.Delay_Mix = 0.123f;
    unit.Send(UnitMessages::SelectSettings);
    CMainQueue::Get().Pump();
    lwtest::AUTestHost other;
    other.controller->SetAdditionalState(*CGlobals::UserDefaults()->ObjectForKey("Settings"));
    EXPECT_EQ(*c.GetAdditionalState(), *other.controller->GetAdditionalState());

    // Routes: the built-in microphone beside the built-in speaker can feed back.
    struct Route {
        std::optional<CRoutePort> in, out;
        bool feedbackProof;
    };
    const Route routes[] = {
        {CRoutePort{"system:capture_1", "MicrophoneBuiltIn"}, CRoutePort{"system:playback_1", "Speaker"}, false},
        {CRoutePort{"system:capture_1", "MicrophoneBuiltIn"}, CRoutePort{"Headphones", "Headphones"}, true},
        {CRoutePort{"USB|Mic", "USBAudio"}, CRoutePort{"system:playback_1", "Speaker"}, true},
        {std::nullopt, CRoutePort{"HDMI", "HDMIOutput"}, true},
    };
    for (const Route& r : routes) {
        // A missing port is sent as a null pointer.
        unit.Send(UnitMessages::AudioRoute(r.in ? &*r.in : nullptr, r.out ? &*r.out : nullptr));
        CMainQueue::Get().Pump();
        const std::string inName = r.in ? r.in->name : "None";
        // A missing input reads "None" for both name and type, and a '|' in a name arrives as '/'.
        EXPECT_EQ(c.State.Audio_InName, inName == "USB|Mic" ? "USB/Mic" : inName) << "a bar in a name shifts nothing";
        EXPECT_EQ(c.State.Audio_InType, r.in ? r.in->type : "None");
        EXPECT_EQ(c.State.Audio_OutName, r.out->name);
        EXPECT_EQ(c.State.Audio_OutType, r.out->type);
        EXPECT_EQ(c.State.IsFeedbackProof, r.feedbackProof) << inName << " / " << r.out->name;
    }

    // Toggling off, on and off again shows that NoMic follows each message rather than sticking.
    for (const bool granted : {false, true, false}) {
        unit.Send(UnitMessages::MicAccess(granted));
        CMainQueue::Get().Pump();
        EXPECT_EQ(c.State.NoMic, !granted);
    }

    // A preset file the app received joins the library, and every process
    // hears that the presets changed.
    const std::string file = "FROM THE APP " + std::to_string(::getpid()) + ".lwp";
    c.Settings.Preset_Name = std::string("TO IMPORT");
    // The lookup callback returns nullopt for every name it is given.
    const std::vector<uint8_t> data = c.PresetLibrary.cursetExportData([](const std::string&) { return std::nullopt; });
    ASSERT_TRUE(CFiles::Write(CFiles::LibrarySharedTempPath(file), data, true));
    unit.Send(UnitMessages::OpenSharedTempFile(file));
    CMainQueue::Get().Pump();
    // The imported preset is named after the file without its 4-character ".lwp".
    EXPECT_TRUE(Has(c.PresetLibrary.Names(), file.substr(0, file.size() - 4)));
    EXPECT_FALSE(CFiles::Exists(CFiles::LibrarySharedTempPath(file)));
    EXPECT_TRUE(PumpUntil([&] { return Has(app.heard, "Presets"); }));

    // "Fast:" messages run at once on the thread that sets the name; muting
    // is our app's own business and leaves the unit sounding.
    std::thread([&] { unit.Send(UnitMessages::MicAccess(true), true); }).join();
    EXPECT_FALSE(c.State.NoMic);
    unit.Send(UnitMessages::MuteOn, true);
    // Mute stays false and Main stays "on".
    EXPECT_FALSE(c.State.Mute);
    EXPECT_EQ(c.State.Main, FourCC("on"));
    unit.Send("", true);
    CMainQueue::Get().Pump();
    // An empty fast message leaves the context name as the AU_APP prefix followed by "Fast:"
    // alone.
    EXPECT_EQ(unit.ContextName("", true), Info("AU_APP") + "Fast:");
    EXPECT_EQ(c.m_contextName, "") << "the marker with \"Fast:\" alone delivers nothing";
}
