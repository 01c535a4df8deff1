#include "sys/defaults/CUserDefaults.h"
#include "sys/archive/PlistBinary.h"
#include "sys/foundation/CMainQueue.h"

#include "support/RecordingScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Binary(const CPlist& value)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(PlistToBinary(value, bytes, error)) << error;
    return bytes;
}

// A binary property list of arrays each holding the next, depth of them,
// ending in a number, or, when cyclic, in a reference back to the first.
std::vector<uint8_t> NestedArrays(uint32_t depth, bool cyclic)
{
    auto big = [](std::vector<uint8_t>& out, uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    std::vector<uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < depth; ++i) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.push_back(0xA1);
        big(out, cyclic && i + 1 == depth ? 0 : i + 1, 4);
    }
    const uint32_t objects = cyclic ? depth : depth + 1;
    if (!cyclic) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), {0x10, 0x07});
    }
    const uint64_t table = out.size();
    for (uint32_t offset : offsets)
        big(out, offset, 4);
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 4, 4});
    big(out, objects, 8);
    big(out, 0, 8);
    big(out, table, 8);
    return out;
}

using lwtest::PumpUntil;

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
    EXPECT_TRUE(PumpUntil([&] { return peerReports > 0; }, 10.0)) << "the other process's change was not seen";
    ASSERT_TRUE(d.ObjectForKey("FromPeer"));
    EXPECT_EQ(d.ObjectForKey("FromPeer")->IntegerValue(), 42);
    // The watcher meets this process's own replacement of the file before
    // the peer's (the folder's events arrive in order), so a second report
    // of "Mine" would have come by now.
    EXPECT_EQ(heard, (std::vector<std::string>{"Mine", "FromPeer"}));

    ASSERT_TRUE(d.RemoveObject("Mine"));
    EXPECT_TRUE(PumpUntil([&] { return heard.size() == 3; }, 10.0));
    EXPECT_EQ(heard.back(), "Mine");
    EXPECT_EQ(peerReports, 1);
    EXPECT_TRUE(onMainThread);
}

TEST_F(UserDefaults, ADamagedFileReadsAsEmptyAndStaysUntilTheNextChange)
{
    const std::vector<uint8_t> sound = Binary([] {
        CPlist d;
        d.Set("Version", CPlist(int64_t{3}));
        d.Set("Settings", CPlist("a long enough value to cut in half"));
        return d;
    }());
    const std::string xml = "<?xml version=\"1.0\"?><plist><dict><key>Version</key><integer>3</integer></dict></plist>";
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"cut short", std::vector<uint8_t>(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(sound.size() / 2))},
        {"trailer gone", std::vector<uint8_t>(sound.begin(), sound.end() - 32)},
        {"no property list", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"XML, not binary", std::vector<uint8_t>(xml.begin(), xml.end())},
        {"array at the root", Binary(CPlist::MakeArray())},
        {"string at the root", Binary(CPlist("Version"))},
        {"nested too deep", NestedArrays(300000, false)},
        {"holding itself", NestedArrays(3, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = SuitePath("damaged");
        WriteBytes(path, c.bytes);
        int reports = 0;
        {
            CUserDefaults d("damaged", folder);
            d.AddObserver("", [&](const std::string&) { ++reports; });
            EXPECT_EQ(d.DictionaryRepresentation().Count(), 0u);
            EXPECT_FALSE(d.LastError().empty());
            EXPECT_FALSE(d.Synchronize());
            EXPECT_EQ(ReadBytes(path), c.bytes) << "reading alone replaced the file";

            ASSERT_TRUE(d.SetObject("Fresh", CPlist("start")));
            EXPECT_EQ(d.LastError(), "");
            EXPECT_TRUE(PumpUntil([&] { return reports == 1; }, 10.0));
        }
        CUserDefaults after("damaged", folder);
        EXPECT_EQ(after.DictionaryRepresentation().Count(), 1u);
        EXPECT_EQ(*after.ObjectForKey("Fresh"), CPlist("start"));
        fs::remove(path);
    }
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
