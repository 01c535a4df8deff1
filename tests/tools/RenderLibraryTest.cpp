// The renderer borrows the user's libraries and gives them back as it found
// them: the sample it imports and the tape it records go again after a
// render that succeeds, one that fails and one a signal stops (unless
// --keep-sample keeps the sample); what a render killed outright leaves is
// removed by the next one; a kept sample whose entry cannot be saved is an
// error that leaves nothing behind; a tape onto another file system replaces
// the old one whole or not at all.

#include "sys/defaults/SuiteFile.h"
#include "support/ReadOnlyFolder.h"
#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The library as a user could see it: its files, the entries of its lists,
// and the shared defaults as stored.
struct Library {
    std::string listing;
    std::string stored;
};

class RenderLibrary : public lwtest::RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // The libraries of this test are its own.
        ::setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
        // And so is the temporary folder, which is left empty.
        fs::create_directories(Path("tmp"));
        ::setenv("TMPDIR", Path("tmp").c_str(), 1);
        in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 2 * 44100, 0.3), 44100);
        tone = WriteMono("tone.wav", lwtest::Sine(330, 44100, 44100, 0.3), 44100);
        // A fresh library is set up by the first unit that loads it.
        std::string out, err;
        EXPECT_EQ(Run("--list-samples", out, err), 0) << err;
    }

    std::string LibraryFolder() const { return Path("data/larkwell/TarvAppData"); }

    Library Snapshot() const
    {
        Library l;
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(LibraryFolder()))
            files.push_back(fs::relative(e.path(), LibraryFolder()).string()
                + (e.is_regular_file() ? " " + std::to_string(e.file_size()) : "/"));
        std::sort(files.begin(), files.end());
        for (const std::string& f : files)
            l.listing += f + "\n";
        const std::string suite = Path("config/larkwell/group.net.larkwell.plist");
        l.stored = Slurp(suite);
        const lw::SuiteFileContents contents = lw::ReadSuiteFile(suite);
        for (const char* key : {"Presets", "Samples", "Tapes"}) {
            l.listing += std::string(key) + ":";
            const auto it = contents.values.find(key);
            if (it != contents.values.end() && it->second.AsDictionary())
                for (const auto& [id, entry] : *it->second.AsDictionary())
                    l.listing += " " + id;
            l.listing += "\n";
        }
        return l;
    }

    void ExpectUnchanged(const Library& before, const std::string& what) const
    {
        const Library now = Snapshot();
        EXPECT_EQ(now.listing, before.listing) << what;
        EXPECT_TRUE(now.stored == before.stored) << what << ": the shared defaults were written";
        EXPECT_TRUE(fs::is_empty(Path("tmp"))) << what << ": " << fs::directory_iterator(Path("tmp"))->path();
    }

    // Files in the test's folder a render leaves beside its outputs.
    std::vector<std::string> Partials() const
    {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().filename().string().find(".partial-") != std::string::npos)
                found.push_back(e.path().string());
        return found;
    }

    bool LibraryHolds(const std::string& prefix) const
    {
        for (const auto& e : fs::directory_iterator(LibraryFolder()))
            if (e.path().filename().string().starts_with(prefix))
                return true;
        return false;
    }

    // Starts a render in the background.
    pid_t Start(const std::vector<std::string>& args)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<const char*> argv = {LARKWELL_RENDER_EXE};
            for (const std::string& a : args)
                argv.push_back(a.c_str());
            argv.push_back(nullptr);
            (void)!std::freopen("/dev/null", "w", stderr);
            ::execv(LARKWELL_RENDER_EXE, const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        return child;
    }

    // Waits (a minute at most) until it holds.
    template <class Condition>
    static bool Await(Condition condition)
    {
        for (int i = 0; i < 6000; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool AwaitLibraryFile(const std::string& prefix) const
    {
        return Await([&] { return LibraryHolds(prefix); });
    }

    std::string in, tone;
};

} // namespace

TEST_F(RenderLibrary, IsLeftAsFoundAfterASuccessAndAnErrorUnlessASampleIsKept)
{
    const Library before = Snapshot();
    std::string err;
    ASSERT_EQ(Run("-q --sample " + tone + " --tape-out " + Path("tape.wav") + " " + in + " " + Path("out.wav"), err), 0)
        << err;
    EXPECT_TRUE(fs::exists(Path("tape.wav")));
    ExpectUnchanged(before, "after a render");

    // The render fails after the import and the tape began.
    WriteMono("empty.wav", {}, 44100);
    EXPECT_EQ(Run("-q --sample " + tone + " --tape-out " + Path("t2.wav") + " " + Path("empty.wav") + " "
                      + Path("x.wav"),
                  err),
        1);
    EXPECT_NE(err.find("holds no audio"), std::string::npos) << err;
    ExpectUnchanged(before, "after a failed render");
    EXPECT_FALSE(fs::exists(Path("x.wav")));

    // Kept, the sample joins the library (its two files and its entry) and
    // plays by name.
    ASSERT_EQ(Run("-q --keep-sample --sample " + tone + " " + in + " " + Path("kept.wav"), err), 0) << err;
    const Library kept = Snapshot();
    EXPECT_EQ(std::count(kept.listing.begin(), kept.listing.end(), '\n'),
        std::count(before.listing.begin(), before.listing.end(), '\n') + 2);
    std::string out;
    ASSERT_EQ(Run("--list-samples", out, err), 0) << err;
    EXPECT_NE(out.find("TONE"), std::string::npos) << out;
    EXPECT_EQ(Run("-q --sample TONE " + in + " " + Path("by-name.wav"), err), 0) << err;
    ExpectUnchanged(kept, "after playing a library sample");
    EXPECT_EQ(Run("-q --keep-sample " + in + " " + Path("y.wav"), err), 2);
    EXPECT_NE(err.find("--keep-sample needs --sample FILE"), std::string::npos) << err;
}

TEST_F(RenderLibrary, IsLeftAsFoundWhenASignalStopsTheRender)
{
    const std::string sample = WriteMono("long.wav", lwtest::Sine(330, 44100, 60 * 44100, 0.3), 44100);
    const Library before = Snapshot();
    auto encoding = [&] {
        for (const auto& e : fs::recursive_directory_iterator(Path("tmp")))
            if (e.path().extension() == ".m4a")
                return true;
        return false;
    };
    const struct {
        int signal;
        const char* moment;
        std::function<bool()> reached;
        const char* tail;
    } cases[] = {
        {SIGINT, "as the import begins", [&] { return LibraryHolds("Sample "); }, "600"},
        {SIGTERM, "while the tape records", [&] { return LibraryHolds("Tape "); }, "600"},
        {SIGHUP, "while the tape records", [&] { return LibraryHolds("Tape "); }, "600"},
        {SIGTERM, "while the tape is encoded", encoding, "120"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(strsignal(c.signal)) + " " + c.moment;
        const pid_t child = Start(
            {"-q", "--sample", sample, "--tape-out", Path("tape.m4a"), "--tail", c.tail, in, Path("long-out.wav")});
        ASSERT_GT(child, 0);
        ASSERT_TRUE(Await(c.reached)) << what;
        ::kill(child, c.signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << what;
        ExpectUnchanged(before, what);
        EXPECT_EQ(Partials(), std::vector<std::string>{}) << what;
        EXPECT_FALSE(fs::exists(Path("long-out.wav"))) << what;
        EXPECT_FALSE(fs::exists(Path("tape.m4a"))) << what;
    }
}

// kill -9 leaves a partial output beside the output and the render's files
// in the library; the next render there takes the partial away, the first
// unit that loads the library once those files are old the rest.
TEST_F(RenderLibrary, WhatAKilledRenderLeftIsRemovedLater)
{
    const Library before = Snapshot();
    const pid_t child = Start(
        {"-q", "--sample", tone, "--tape-out", Path("tape.wav"), "--tail", "600", in, Path("out.wav")});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(AwaitLibraryFile("Tape ") && Await([&] { return !Partials().empty(); }));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(Partials().size(), 1u);
    EXPECT_TRUE(LibraryHolds("Sample ") && LibraryHolds("Tape "));

    std::string out, err;
    ASSERT_EQ(Run("-q " + in + " " + Path("next.wav"), err), 0) << err;
    EXPECT_EQ(Partials(), std::vector<std::string>{});
    // Young files may be an import or a recording in progress: they stay.
    ASSERT_EQ(Run("--list-samples", out, err), 0) << err;
    EXPECT_NE(Snapshot().listing, before.listing);
    for (const auto& e : fs::directory_iterator(LibraryFolder()))
        if (e.is_regular_file())
            fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::minutes(11));
    ASSERT_EQ(Run("--list-samples", out, err), 0) << err;
    ExpectUnchanged(before, "after the sweep");
}

TEST_F(RenderLibrary, AKeptSampleWhoseEntryCannotBeSavedIsAnErrorThatLeavesNothing)
{
    const Library before = Snapshot();
    const lwtest::ReadOnlyFolder readOnly(Path("config/larkwell"));
    if (!readOnly.ok)
        GTEST_SKIP() << "cannot make the config folder read-only here";
    std::string err;
    EXPECT_EQ(Run("-q --keep-sample --sample " + tone + " " + in + " " + Path("out.wav"), err), 1);
    EXPECT_NE(err.find("--keep-sample: the sample could not be saved in the library"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(Path("out.wav")));
    ExpectUnchanged(before, "a sample that could not be kept");
    // A sample that is not kept needs no entry: the render goes ahead.
    EXPECT_EQ(Run("-q --sample " + tone + " " + in + " " + Path("out.wav"), err), 0) << err;
    ExpectUnchanged(before, "a sample for one render");
}

TEST_F(RenderLibrary, ATapeOntoAnotherFileSystemReplacesTheOldOneWholeOrNotAtAll)
{
    // The export lies in the process's temporary folder: a small file system
    // of its own here makes the rename fail and the copy run out of room.
    const std::string small = Path("small");
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(errno) << ")";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};
    const std::string tape = small + "/tape.wav";
    WriteMono("short.wav", lwtest::Sine(220, 44100, 4410, 0.3), 44100);
    std::string err;
    ASSERT_EQ(Run("-q --tape-out " + tape + " " + Path("short.wav") + " " + Path("short-out.wav"), err), 0) << err;
    const std::string old = Slurp(tape);
    ASSERT_EQ(old.size(), 44u + 4 * 4410);

    // Two seconds of tape (353 KB) do not fit.
    EXPECT_EQ(Run("-q --tape-out " + tape + " " + in + " " + Path("out.wav"), err), 1);
    EXPECT_NE(err.find("--tape-out: cannot write '" + tape + "'"), std::string::npos) << err;
    EXPECT_TRUE(Slurp(tape) == old) << "the old tape was damaged";
    EXPECT_EQ(Partials(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(Path("out.wav")));

    // With room, the new tape takes its place whole.
    ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", MS_REMOUNT, "size=1m"), 0) << std::strerror(errno);
    ASSERT_EQ(Run("-q --tape-out " + tape + " " + in + " " + Path("out.wav"), err), 0) << err;
    EXPECT_EQ(Read(tape).Frames(), Read(Path("out.wav")).Frames());
    EXPECT_EQ(Partials(), std::vector<std::string>{});
}
