// The library folder keeps what the libraries name and what is still being
// written: when the libraries first load, sample and tape files that no
// entry names and that have not changed for minutes are removed, and nothing
// at all while the shared defaults cannot be read. A new sample whose entry
// cannot be saved is not kept, and the user is told why.
//
// The sweep runs once per process, so each start is a child process on a
// home folder of its own that the test prepares.

#include "media/CWavWriter.h"
#include "plugin/CGlobals.h"
#include "storage/CFiles.h"
#include "storage/Identifiers.h"
#include "support/AppUnit.h"
#include "support/ChildTest.h"
#include "support/ReadOnlyFolder.h"
#include "sys/defaults/CUserDefaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace lw;
namespace fs = std::filesystem;

namespace {

constexpr const char* kHome = "LW_CHILD_HOME";

// In the child, before anything reads them: the libraries of the home the
// test prepared.
std::string UseChildHome()
{
    const std::string home = std::getenv(kHome);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    return home;
}

struct Home {
    fs::path root;
    explicit Home(const char* name)
        : root(fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid())))
    {
        fs::remove_all(root);
        fs::create_directories(Config());
        fs::create_directories(Library());
    }
    ~Home() { fs::remove_all(root); }
    fs::path Config() const { return root / "config/larkwell"; }
    fs::path Library() const { return root / "data/larkwell/TarvAppData"; }
    bool Start(const char* test) const { return lwtest::RunTestInChild(test, kHome, root.string()); }
};

void Plant(const fs::path& path, std::chrono::minutes age)
{
    std::ofstream(path) << "audio";
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

} // namespace

TEST(LibraryDebris, DISABLED_LoadTheLibraries)
{
    UseChildHome();
    lwtest::AUTestHost host;
    ASSERT_TRUE(host.controller);
}

TEST(LibraryDebris, UnnamedOldFilesGoYoungAndNamedOnesStay)
{
    CMainQueue::Get().AttachToCurrentThread();
    const std::string sample = RandomID_Hex128(), tape = RandomID_Hex128();
    for (const bool damaged : {false, true}) {
        const Home home("lw-sweep");
        {
            CUserDefaults defaults(*CGlobals::Info("Defaults").AsString(), home.Config().string());
            // The running version: the factory content is not brought in again.
            ASSERT_TRUE(defaults.SetObject("Version", CPlist(CGlobals::AppVersion)));
            CPlist samples{CPlist::Dictionary{}}, tapes{CPlist::Dictionary{}}, settings{CPlist::Dictionary{}};
            settings.Set("Name", CPlist("KEPT"));
            CPlist entry{CPlist::Dictionary{}};
            entry.Set("Sample Settings", settings);
            samples.Set(sample, entry);
            tapes.Set(tape, CPlist("KEPT|2024-01-01 10:00:00.00|1 JAN 2024 - 10:00:00"));
            ASSERT_TRUE(defaults.SetObject("Samples", samples));
            ASSERT_TRUE(defaults.SetObject("Tapes", tapes));
        }
        if (damaged)
            std::ofstream(home.Config() / "group.net.larkwell.plist") << "not a property list";
        const std::string a = RandomID_Hex128(), b = RandomID_Hex128(), c = RandomID_Hex128(), d = RandomID_Hex128();
        const struct {
            std::string name;
            int minutes;
            bool stays;
        } files[] = {
            {"Sample " + sample + ".fls", 60, true}, // named
            {"Sample " + sample + ".vol", 60, true},
            {"Tape " + tape + ".wav", 60, true},
            {"Sample " + a + ".fls", 11, false}, // a killed import
            {"Sample " + a + ".vol", 11, false},
            {"Tape " + b + ".wav", 11, false}, // a killed recording
            {"Tape " + c + ".wav", 0, true},   // recording now
            {"Sample " + d + ".fls", 0, true}, // importing now: the audio grows,
            {"Sample " + d + ".vol", 30, true}, // the levels are written at the end
            {"Sample 0123.fls", 60, true}, // not a name of ours
            {"notes.txt", 60, true},
        };
        for (const auto& f : files)
            Plant(home.Library() / f.name, std::chrono::minutes(f.minutes));
        // A link is no file of ours, whatever its name.
        fs::create_symlink(home.Library() / "notes.txt", home.Library() / ("Tape " + RandomID_Hex128() + ".wav"));
        std::vector<fs::path> planted;
        for (const auto& e : fs::directory_iterator(home.Library()))
            planted.push_back(e.path());

        ASSERT_TRUE(home.Start("LibraryDebris.DISABLED_LoadTheLibraries"));
        for (const auto& f : files)
            EXPECT_EQ(fs::exists(home.Library() / f.name), f.stays || damaged)
                << f.name << (damaged ? " (the defaults are damaged)" : "");
        for (const fs::path& p : planted) {
            EXPECT_TRUE(!damaged || fs::exists(fs::symlink_status(p))) << p << " went while the defaults were damaged";
        }
    }
}

// The child imports a file while the config folder is read-only.
TEST(LibraryDebris, DISABLED_ImportWhereTheEntryCannotBeSaved)
{
    const std::string home = UseChildHome();
    lwtest::AppUnit u;
    u.c().setEffectivePlayMode(FourCC("samp"), false);
    const std::string path = home + "/tone.wav";
    {
        CWavWriter wav;
        ASSERT_TRUE(wav.open(path, 44100, 1));
        const std::vector<float> tone = lwtest::Sine(220, 44100, 44100, 0.3);
        ASSERT_TRUE(wav.writeDataFlt(tone.data(), static_cast<int>(tone.size())));
        wav.close();
    }
    const size_t before = u.c().Samples.Count();
    const std::string ID = RandomID_Hex128();
    ASSERT_TRUE(u.c().samplerImportFile(path, "TONE.WAV", ID));
    const std::vector<float> block(256, 0.0f);
    while (u.c().State.Sampler == FourCC("impo")) {
        while (!u.c().sampleImportReader().ReadyFor(256))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        u.Render(block);
    }
    ASSERT_TRUE(lwtest::PumpUntil([&] { return u.c().State.Sampler == FourCC("off"); }));
    ASSERT_FALSE(u.screen.alerts.empty());
    EXPECT_TRUE(u.screen.alerts.back().starts_with("The new sample could not be saved in the library, so it was not kept.|"))
        << u.screen.alerts.back();
    EXPECT_EQ(u.c().Samples.Count(), before);
    EXPECT_FALSE(u.c().Settings.Sample_ID);
    EXPECT_FALSE(CFiles::Exists(CUnitController::FLS_Path(ID)));
    EXPECT_FALSE(CFiles::Exists(CUnitController::VOL_Path(ID)));
}

TEST(LibraryDebris, ANewSampleWhoseEntryCannotBeSavedIsNotKeptAndTheUserIsTold)
{
    const Home home("lw-readonly");
    ASSERT_TRUE(home.Start("LibraryDebris.DISABLED_LoadTheLibraries")); // a library set up
    const lwtest::ReadOnlyFolder readOnly(home.Config().string());
    if (!readOnly.ok)
        GTEST_SKIP() << "cannot make the config folder read-only here";
    EXPECT_TRUE(home.Start("LibraryDebris.DISABLED_ImportWhereTheEntryCannotBeSaved"));
}
