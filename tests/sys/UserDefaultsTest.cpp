#include "sys/defaults/CUserDefaults.h"
#include "sys/foundation/CMainQueue.h"

#include "support/RecordingScreen.h"
#include "sys/SuiteFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace lw;
namespace fs = std::filesystem;

namespace {

const std::string kPeer = std::string(LARKWELL_BINARY_DIR) + "/tests/defaults_peer";

class UserDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = (fs::temp_directory_path() / ("larkwell-defaults-" + std::to_string(getpid()) + "-" + info->name())).string();
        fs::remove_all(folder);
        CMainQueue::Get().AttachToCurrentThread();
        CMainQueue::Get().Pump(); // nothing left over from another test
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string SuitePath(const std::string& suite) const { return folder + "/" + suite + ".plist"; }

    std::string folder;
};

using lwtest::PumpUntil;
using lwtest::ReadBytes;

// Starts defaults_peer with its standard input on input (/dev/null when -1).
pid_t StartPeer(const std::vector<std::string>& args, int input = -1)
{
    std::vector<std::string> all = {kPeer};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = input >= 0 ? input : open("/dev/null", O_RDONLY);
        dup2(in, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The peer's exit code, or -1 when it had to be stopped after seconds.
int WaitPeer(pid_t pid, double seconds)
{
    int status = 0;
    for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

} // namespace

TEST_F(UserDefaults, ValuesLiveInTheSuiteFileAndComeBackAsTheFileHoldsThem)
{
    CPlist preset;
    preset.Set("Delay_Mix", CPlist(0.25f));
    preset.Set("Name", CPlist("Wärme 🎤"));
    preset.Set("Broken \xff", CPlist("cut \xe2\x82"));
    {
        CUserDefaults d("group.larkwell", folder);
        EXPECT_EQ(d.Path(), SuitePath("group.larkwell"));
        EXPECT_EQ(d.DictionaryRepresentation().Count(), 0u);
        EXPECT_EQ(d.LastError(), "") << "a missing file is an empty suite, not a damaged one";
        ASSERT_TRUE(d.SetObject("Version", CPlist(int32_t{3})));
        ASSERT_TRUE(d.SetObject("HasHadLiveHint", CPlist(true)));
        ASSERT_TRUE(d.SetObject("Presets", preset));
        ASSERT_TRUE(d.SetObject("Stale", CPlist("gone soon")));
        ASSERT_TRUE(d.RemoveObject("Stale"));
        ASSERT_TRUE(d.RemoveObject("NeverThere"));
        // Read back at once, as the file will give it back.
        EXPECT_EQ(d.ObjectForKey("Version")->GetKind(), CPlist::Kind::Int64);
        EXPECT_FALSE(d.ObjectForKey("Stale"));
    }
    CUserDefaults again("group.larkwell", folder);
    const CPlist all = again.DictionaryRepresentation();
    EXPECT_EQ(all.Count(), 3u);
    EXPECT_EQ(*again.ObjectForKey("Version"), CPlist(int64_t{3}));
    EXPECT_EQ(*again.ObjectForKey("HasHadLiveHint"), CPlist(true));
    EXPECT_EQ(again.ObjectForKey("Presets")->Find("Delay_Mix")->GetKind(), CPlist::Kind::Double);
    EXPECT_EQ(again.ObjectForKey("Presets")->Find("Delay_Mix")->DoubleValue(), 0.25);
    EXPECT_EQ(*again.ObjectForKey("Presets")->Find("Name"), CPlist("Wärme 🎤"));
    // Malformed text is stored as well-formed, never as a file nobody can read.
    ASSERT_TRUE(again.ObjectForKey("Presets")->Find("Broken \xEF\xBF\xBD"));
    EXPECT_EQ(*again.ObjectForKey("Presets")->Find("Broken \xEF\xBF\xBD"), CPlist("cut \xEF\xBF\xBD\xEF\xBF\xBD"));

    // A value that cannot be stored fails before the file is touched.
    const std::vector<uint8_t> before = ReadBytes(again.Path());
    CPlist deep;
    for (int i = 0; i < 300; ++i) {
        CPlist outer;
        outer.Set("inner", deep);
        deep = outer;
    }
    EXPECT_FALSE(again.SetObject("Settings", deep));
    EXPECT_NE(again.LastError().find("deeper"), std::string::npos) << again.LastError();
    EXPECT_FALSE(again.ObjectForKey("Settings"));
    EXPECT_EQ(ReadBytes(again.Path()), before);
}

TEST_F(UserDefaults, TwoProcessesWritingAtOnceKeepEveryKey)
{
    // Both peers block on the same pipe and start when it closes.
    int go[2];
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    const pid_t a = StartPeer({folder, "race", "set-many", "a", "200"}, go[0]);
    const pid_t b = StartPeer({folder, "race", "set-many", "b", "200"}, go[0]);
    close(go[0]);
    close(go[1]);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(WaitPeer(a, 180), 0);
    EXPECT_EQ(WaitPeer(b, 180), 0);

    CUserDefaults d("race", folder);
    EXPECT_EQ(d.LastError(), "");
    EXPECT_EQ(d.DictionaryRepresentation().Count(), 400u);
    int found = 0;
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < 200; ++i)
            if (const auto v = d.ObjectForKey(prefix + std::to_string(i)); v && v->IntegerValue() == i)
                ++found;
    EXPECT_EQ(found, 400);
    // Every writer renamed its own file into place; none is left behind.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind(".race.plist.", 0), 0u) << entry.path();
}

// Two copies of the suite stand for two processes that each loaded a
// library and then changed it, one after the other.
TEST_F(UserDefaults, LibraryEntriesChangedInTwoPlacesAreAllKept)
{
    CUserDefaults a("library", folder), b("library", folder);
    CPlist start;
    for (const char* id : {"KEEP", "GONE", "THEIRS", "MINE"})
        start.Set(id, CPlist(std::string("old ") + id));
    ASSERT_TRUE(a.SetObject("Tapes", start));
    ASSERT_TRUE(b.Synchronize());

    // B adds one entry and changes another.
    CPlist theirs = *b.ObjectForKey("Tapes");
    theirs.Set("NEW-THEIRS", CPlist("b"));
    theirs.Set("THEIRS", CPlist("changed by b"));
    ASSERT_TRUE(b.MergeEntries("Tapes", start, theirs));

    // A, which has not seen that, adds, changes and removes its own.
    CPlist mine = start;
    mine.Set("NEW-MINE", CPlist("a"));
    mine.Set("MINE", CPlist("changed by a"));
    mine.AsDictionary()->erase("GONE");
    CPlist merged;
    ASSERT_TRUE(a.MergeEntries("Tapes", start, mine, &merged));

    const struct {
        const char* id;
        const char* value; // nullptr: absent
    } expected[] = {
        {"KEEP", "old KEEP"}, {"GONE", nullptr}, {"THEIRS", "changed by b"}, {"MINE", "changed by a"},
        {"NEW-THEIRS", "b"}, {"NEW-MINE", "a"},
    };
    ASSERT_TRUE(b.Synchronize());
    for (const CPlist& seen : {merged, *a.ObjectForKey("Tapes"), *b.ObjectForKey("Tapes")}) {
        EXPECT_EQ(seen.AsDictionary()->size(), 5u);
        for (const auto& e : expected) {
            const CPlist* v = seen.Find(e.id);
            if (!e.value)
                EXPECT_FALSE(v) << e.id;
            else
                EXPECT_TRUE(v && v->AsString() && *v->AsString() == e.value) << e.id;
        }
    }
}

TEST_F(UserDefaults, ObserversHearEachChangeOnceOnTheMainThread)
{
    CUserDefaults d("shared", folder);
    std::vector<std::string> heard; // by the observer of every key
    int peerReports = 0;
    bool onMainThread = true;
    d.AddObserver("", [&](const std::string& key) {
        heard.push_back(key);
        onMainThread = onMainThread && CMainQueue::Get().IsMainThread();
    });
    d.AddObserver("FromPeer", [&](const std::string& key) {
        EXPECT_EQ(key, "FromPeer");
        ++peerReports;
    });
    const auto removed = d.AddObserver("Mine", [&](const std::string&) { ADD_FAILURE() << "a removed observer was called"; });
    d.RemoveObserver(removed);

    ASSERT_TRUE(d.SetObject("Mine", CPlist("here")));
    ASSERT_TRUE(d.SetObject("Mine", CPlist("here"))) << "an equal value is no change";
    EXPECT_TRUE(heard.empty()) << "reports wait for the main queue";

    ASSERT_EQ(WaitPeer(StartPeer({folder, "shared", "set", "FromPeer", "42"}), 60), 0);
    EXPECT_TRUE(PumpUntil([&] { return peerReports > 0; })) << "the other process's change was not seen";
    ASSERT_TRUE(d.ObjectForKey("FromPeer"));
    EXPECT_EQ(d.ObjectForKey("FromPeer")->IntegerValue(), 42);
    // The watcher meets this process's own replacement of the file before
    // the peer's (the folder's events arrive in order), so a second report
    // of "Mine" would have come by now.
    EXPECT_EQ(heard, (std::vector<std::string>{"Mine", "FromPeer"}));

    ASSERT_TRUE(d.RemoveObject("Mine"));
    EXPECT_TRUE(PumpUntil([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard.back(), "Mine");
    EXPECT_EQ(peerReports, 1);
    EXPECT_TRUE(onMainThread);
}

TEST_F(UserDefaults, TheStandardFolderFollowsXdgConfigHome)
{
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto config = saved("XDG_CONFIG_HOME");
    const auto home = saved("HOME");
    const struct {
        const char* config; // null: unset
        const char* expected;
    } cases[] = {
        {"/srv/conf", "/srv/conf/larkwell"},
        {nullptr, "/home/singer/.config/larkwell"},
        {"", "/home/singer/.config/larkwell"},
        {"relative/conf", "/home/singer/.config/larkwell"},
    };
    setenv("HOME", "/home/singer", 1);
    for (const auto& c : cases) {
        if (c.config)
            setenv("XDG_CONFIG_HOME", c.config, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(CUserDefaults::StandardFolder(), c.expected) << (c.config ? c.config : "(unset)");
    }
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    restore("XDG_CONFIG_HOME", config);
    restore("HOME", home);

    CUserDefaults bad("../escape", folder);
    EXPECT_FALSE(bad.SetObject("Version", CPlist(int64_t{1})));
    EXPECT_NE(bad.LastError().find("plain file name"), std::string::npos) << bad.LastError();
}
