// The route chooser: a unit in another process asks for a menu through the
// shared defaults and our app opens it once; the menus' entries and marks;
// and on a real JACK server (jackd with its dummy driver, started here) the
// input and output menus list the server's ports and connect the chosen one
// to our program's ports.

#include "midi/MidiPeers.h"
#include "platform/AudioRouteTypes.h"
#include "platform/CAudioRouteChooser.h"
#include "platform/CurrentAudioRoute.h"
#include "support/ChildTest.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace lw;
using lwtest::WaitFor;

namespace {

// Keeps every menu the chooser asks to show, in order, and counts sound-settings requests, so a
// test can read a menu afterwards and run its entries' actions itself.
struct RecordingMenus : CRouteChooserHooks {
    std::vector<CRouteMenu> menus;
    int soundSettings = 0;
    void ShowMenu(const CRouteMenu& menu) override { menus.push_back(menu); }
    void OpenSoundSettings() override { ++soundSettings; }
};

// Entry titles in menu order, so a whole menu can be compared with one vector.
std::vector<std::string> Titles(const CRouteMenu& menu)
{
    std::vector<std::string> titles;
    for (const CRouteMenuEntry& e : menu.entries)
        titles.push_back(e.title);
    return titles;
}

// Returns the first entry whose title matches exactly, or nullptr when none does.
const CRouteMenuEntry* Entry(const CRouteMenu& menu, const std::string& title)
{
    for (const CRouteMenuEntry& e : menu.entries)
        if (e.title == title)
            return &e;
    return nullptr;
}

// A temp folder per process id, created if absent, so parallel runs never share one defaults store
// and its request key.
std::string Folder()
{
    const auto dir = std::filesystem::temp_directory_path() / ("lw-routes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string Request(CUserDefaults& d)
{
    const auto v = d.ObjectForKey(CAudioRouteChooser::kRouteKey);
    return v && v->AsString() ? *v->AsString() : "<none>";
}

// Our program on the server: one input and two outputs, as the app has.
struct OwnPorts {
    // Stays null when no running server accepts the client; the constructor then returns before
    // registering any port.
    jack_client_t* client = nullptr;
    OwnPorts()
    {
        jack_status_t status{};
        // JackNoStartServer makes this connect only to a server that already runs instead of
        // launching one.
        client = jack_client_open("larkwell", JackNoStartServer, &status);
        if (!client)
            return;
        jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_port_register(client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_port_register(client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        // A process callback that does nothing; these ports exist only to be connected and
        // inspected.
        jack_set_process_callback(client, [](jack_nframes_t, void*) { return 0; }, nullptr);
        jack_activate(client);
    }
    ~OwnPorts()
    {
        if (client)
            jack_client_close(client);
    }
    // Who a port of ours is connected to, as the server says.
    std::vector<std::string> Connections(const char* shortName) const
    {
        std::vector<std::string> result;
        // The full port name is built from the name the server actually gave the client, which may
        // differ from the one requested.
        jack_port_t* port = jack_port_by_name(client, (std::string(jack_get_client_name(client)) + ":" + shortName).c_str());
        // With no port, or no connections, names stays null and the loop below adds nothing,
        // giving an empty result.
        const char** names = port ? jack_port_get_connections(port) : nullptr;
        for (const char** n = names; n && *n; ++n)
            result.emplace_back(*n);
        // The array JACK returns is released with jack_free.
        if (names)
            jack_free(names);
        return result;
    }
    // Full "client:port" name, built the same way as in Connections, for handing our ports to the
    // chooser.
    std::string Name(const char* shortName) const { return std::string(jack_get_client_name(client)) + ":" + shortName; }
};

} // namespace

// Run only by the next test, in a process of its own: a unit's route button.
TEST(RouteChooser, DISABLED_AUnitPressesItsInputButton)
{
    // Work the chooser posts to the main queue runs on this thread.
    CMainQueue::Get().AttachToCurrentThread();
    // LW_ROUTES_FOLDER is set by the parent test, so this child process and the app read and write
    // the same defaults store.
    auto defaults = std::make_shared<CUserDefaults>("routes", std::getenv("LW_ROUTES_FOLDER"));
    CAudioRouteChooser unit(FourCC("unit"), defaults, nullptr);
    EXPECT_EQ(Request(*defaults), "") << "a new chooser clears the request";
    // The request written is the type, one bar, then the rectangle in RouteRectText form.
    unit.open("I", CRouteRect{100, 20, 44, 30});
    EXPECT_EQ(Request(*defaults), "I|{{100, 20}, {44, 30}}");
}

TEST(RouteChooser, OurAppOpensTheMenuAUnitInAnotherProcessAsksForAndClearsTheRequest)
{
    CMainQueue::Get().AttachToCurrentThread();
    const std::string folder = Folder();
    auto defaults = std::make_shared<CUserDefaults>("routes", folder);
    RecordingMenus screen;
    CAudioRouteChooser app(FourCC("app"), defaults, &screen);
    // Two presses from two separate child processes: the second menu can only appear if the app
    // cleared the first request.
    for (int press = 0; press < 2; ++press) {
        // Runs the disabled test above in a child process, passing the shared folder through
        // LW_ROUTES_FOLDER.
        ASSERT_TRUE(lwtest::RunTestInChild("RouteChooser.DISABLED_AUnitPressesItsInputButton", "LW_ROUTES_FOLDER", folder));
        // After press 0 one menu is expected, after press 1 two.
        ASSERT_TRUE(WaitFor([&] { return screen.menus.size() == size_t(press + 1); })) << "press " << press;
        EXPECT_TRUE(WaitFor([&] { return Request(*defaults) == ""; })) << "the request is cleared, so it works again";
    }
    // The anchor is the rectangle parsed back from the request text.
    EXPECT_EQ(screen.menus.back().anchor, (CRouteRect{100, 20, 44, 30}));
    // This chooser was given no route source, so the input menu holds only Cancel and the
    // Bluetooth entry.
    EXPECT_EQ(Titles(screen.menus.back()), (std::vector<std::string>{"Cancel", "Open Bluetooth Settings"}))
        << "no server: no inputs to offer";

    // A value that is no request stays as it is and opens nothing.
    defaults->SetObject(CAudioRouteChooser::kRouteKey, CPlist("I|a|b"));
    // "I|a|b" has three parts, which ParseRouteRequest refuses; waiting 0.3 s on a predicate that
    // never holds gives the app time to react before the checks below.
    WaitFor([] { return false; }, 0.3);
    EXPECT_EQ(screen.menus.size(), 2u);
    EXPECT_EQ(Request(*defaults), "I|a|b");
    // The error_code overload keeps a failed cleanup from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST(RouteChooser, TheBluetoothMenuMarksTheCurrentChoiceAndChangesIt)
{
    CMainQueue::Get().AttachToCurrentThread();
    RecordingMenus screen;
    // No defaults and no route source: menus reach only the recording hooks.
    CAudioRouteChooser app(FourCC("app"), nullptr, &screen);
    // The Bluetooth option is static, shared by every chooser, so the test sets a known value here
    // and restores it at the end.
    CAudioRouteChooser::setBlueToothOptions(FourCC("all"));
    // The rectangle may come as text; it is parsed into the anchor {5, 6, 7, 8} checked below.
    app.open("I", "{{5, 6}, {7, 8}}");
    ASSERT_EQ(screen.menus.size(), 1u);
    // The entry's action opens a second menu, anchored at the same rectangle.
    Entry(screen.menus[0], "Open Bluetooth Settings")->action();
    ASSERT_EQ(screen.menus.size(), 2u);
    const CRouteMenu& b = screen.menus[1];
    EXPECT_EQ(b.title, "Bluetooth devices");
    EXPECT_EQ(b.message, "Devices may support multiple options, and may require an off/on cycle to switch. Your device may "
                         "couple input & output audio routes.");
    EXPECT_EQ(b.anchor, (CRouteRect{5, 6, 7, 8}));
    EXPECT_EQ(Titles(b), (std::vector<std::string>{"Off", "Only speakers (+quality,-delay)",
                             "Mics/headsets (+fast,-quality)", "\u2713 All", "Cancel"}));
    // Picking an entry updates the static option at once.
    Entry(b, "Only speakers (+quality,-delay)")->action();
    EXPECT_EQ(CAudioRouteChooser::blueToothOptions(), FourCC("a2dp"));
    // Type "B" opens the Bluetooth menu directly; the mark has moved to entries[1].
    app.chooseType("B", {});
    EXPECT_EQ(screen.menus.back().entries[1].title, "\u2713 Only speakers (+quality,-delay)");
    // Type "S" shows no menu and only calls the sound-settings hook.
    app.chooseType("S", {});
    EXPECT_EQ(screen.soundSettings, 1);
    // Menus so far: the input menu, the Bluetooth menu from its action, and the one from "B".
    app.chooseType("X", {});
    EXPECT_EQ(screen.menus.size(), 3u) << "an unknown type opens nothing";
    // Restores the static option so later tests start from "all".
    CAudioRouteChooser::setBlueToothOptions(FourCC("all"));
}

TEST(RouteChooser, OnJackTheMenusListTheServersPortsAndConnectTheChosenOne)
{
    CMainQueue::Get().AttachToCurrentThread();
    // Skips rather than fails where no server can be started.
    lwtest::JackServer server;
    if (!server.Started())
        GTEST_SKIP() << "jackd could not be started here (is jackd2 installed? see scripts/setup.sh)";
    OwnPorts ours;
    ASSERT_NE(ours.client, nullptr);
    // A second client, named apart from ours, that the chooser uses to list and connect ports.
    std::unique_ptr<CJackRoutes> routes = CJackRoutes::Open("larkwell-routes");
    ASSERT_TRUE(routes);

    // The dummy driver's ports, with their names and types.
    std::vector<std::string> listed;
    // Only the dummy driver's four ports are listed, none of our own client's.
    for (const CAudioPortInfo& p : routes->PhysicalPorts())
        listed.push_back(p.name + " " + AudioPortType(p.name, p.aliases, p.capture));
    EXPECT_EQ(listed, (std::vector<std::string>{"system:capture_1 Virtual", "system:capture_2 Virtual",
                          "system:playback_1 Virtual", "system:playback_2 Virtual"}));

    RecordingMenus screen;
    // The chooser is given our one input and two outputs; menu choices connect these to the picked
    // ports.
    CAudioRouteChooser app(FourCC("app"), nullptr, &screen, routes.get(), {ours.Name("in_1")},
        {ours.Name("out_1"), ours.Name("out_2")});

    app.chooseType("I", {});
    ASSERT_EQ(screen.menus.size(), 1u);
    EXPECT_EQ(screen.menus[0].title, "") << "a desktop's menu has no title";
    // Only capture ports appear in the input menu, followed by Cancel and Bluetooth.
    EXPECT_EQ(Titles(screen.menus[0]),
        (std::vector<std::string>{"system:capture_1", "system:capture_2", "Cancel", "Open Bluetooth Settings"}));
    Entry(screen.menus[0], "system:capture_2")->action();
    // The server applies a change of connections at its next cycle.
    auto connectedTo = [&](const char* port, std::vector<std::string> expected) {
        return WaitFor([&] { return ours.Connections(port) == expected; });
    };
    EXPECT_TRUE(connectedTo("in_1", {"system:capture_2"}));
    app.chooseType("I", {});
    // The marked port keeps its place in name order, so capture_2 is still second.
    EXPECT_EQ(Titles(screen.menus.back())[1], "\u2713 system:capture_2");
    Entry(screen.menus.back(), "system:capture_1")->action();
    // The new choice replaces the old connection, leaving exactly one.
    EXPECT_TRUE(connectedTo("in_1", {"system:capture_1"})) << "one input at a time";

    app.chooseType("O", {});
    // The two playback ports form one stereo entry, named "first port + second port's short name".
    EXPECT_EQ(Titles(screen.menus.back()),
        (std::vector<std::string>{"system:playback_1 + playback_2", "Sound Settings", "Cancel"}));
    // The pair's action connects out_1 to the first port and out_2 to the second.
    Entry(screen.menus.back(), "system:playback_1 + playback_2")->action();
    EXPECT_TRUE(connectedTo("out_1", {"system:playback_1"}));
    EXPECT_TRUE(connectedTo("out_2", {"system:playback_2"}));
    app.chooseType("A", {});
    // Type "A" lists the pair first, now marked as current.
    EXPECT_EQ(Titles(screen.menus.back())[0], "\u2713 system:playback_1 + playback_2");

    // What the unit is told of the route (the dummy's ports are no device of the machine's).
    EXPECT_EQ(CurrentAudioRoute(*routes, ours.Name("in_1"), ours.Name("out_1")).Message(),
        "Audio Route|system:capture_1|Virtual|system:playback_1|Virtual");
    // An empty input name reports "None" for both its name and type.
    EXPECT_EQ(CurrentAudioRoute(*routes, "", ours.Name("out_2")).Message(),
        "Audio Route|None|None|system:playback_2|Virtual");
}
