// A unit whose shared library cannot be saved tells its screen once, with
// the reason (and the copy kept of a file that cannot be read), and leaves
// the file as it was however often the user saves.

#include "plugin/CUnitController.h"
#include "support/AUTestHost.h"
#include "support/ChildTest.h"
#include "support/RecordingScreen.h"
#include "sys/archive/PlistBinary.h"
#include "sys/foundation/CMainQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace

// Run by the next test in a process of its own, whose library folder is the
// damaged one.
TEST(LibraryNotSaved, DISABLED_SaveTwoPresetsIntoADamagedLibrary)
{
    lwtest::AUTestHost h;
    ASSERT_TRUE(h.controller);
    lwtest::RecordingScreen screen;
    h.controller->SetScreen(&screen);
    ASSERT_EQ(screen.alerts.size(), 1u);
    EXPECT_TRUE(screen.alerts[0].starts_with("Your library cannot be saved|")) << screen.alerts[0];
    EXPECT_NE(screen.alerts[0].find("group.net.larkwell.damaged-"), std::string::npos) << screen.alerts[0];
    for (const char* name : {"FIRST", "SECOND"}) {
        h.controller->Settings.Preset_Name = std::string(name);
        h.controller->PresetLibrary.cursetSaveAsNew(true);
        lw::CMainQueue::Get().Pump();
    }
    EXPECT_EQ(screen.alerts.size(), 1u) << "said once: " << screen.alerts.back();
    h.controller->SetScreen(nullptr);
}

TEST(LibraryNotSaved, ADamagedLibraryIsSaidOnceAndKeptAsItWas)
{
    const std::string config = (fs::temp_directory_path() / ("lw-not-saved-" + std::to_string(::getpid()))).string();
    const std::string suite = config + "/larkwell/group.net.larkwell.plist";
    fs::remove_all(config);
    fs::create_directories(config + "/larkwell");
    lw::CPlist library;
    library.Set("Presets", lw::CPlist(lw::CPlist::Dictionary{{"0123456789ABCDEF0123456789ABCDEF", lw::CPlist("MINE")}}));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(lw::PlistToBinary(library, bytes, error)) << error;
    bytes.resize(bytes.size() - 20); // cut short
    std::ofstream(suite, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    EXPECT_TRUE(lwtest::RunTestInChild("LibraryNotSaved.DISABLED_SaveTwoPresetsIntoADamagedLibrary", "XDG_CONFIG_HOME", config));
    EXPECT_EQ(Bytes(suite), bytes) << "the library file was replaced";
    fs::remove_all(config);
}
