// Links, mails and shared files go to the desktop's opener as one argument
// each, never through a shell: a stand-in opener writes down exactly what it
// was given.

#include "platform/CDesktopLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace lw;

namespace {

// What the stand-in opener received, once it has run; "" after 5 s without.
std::string Received(const std::string& file)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().ends_with("\n"))
            return text.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

} // namespace

TEST(DesktopLauncher, TheOpenerGetsTheAddressAsItIs)
{
    const auto dir = std::filesystem::temp_directory_path() / ("lw-launcher-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string record = (dir / "opened").string();
    // The stand-in: its one argument, written to the record file.
    CDesktopLauncher launcher({"/bin/sh", "-c", "printf '%s\\n' \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0\"", record});

    struct Case {
        std::function<bool()> call;
        std::string opened; // "" when nothing may be opened
    };
    const std::string shared = (dir / "MY VOICE.lwp").string();
    const Case cases[] = {
        {[&] { return launcher.OpenURL("https://larkwell.net/x?a=$(touch${IFS}/tmp/lw-pwned);`id`"); },
            "https://larkwell.net/x?a=$(touch${IFS}/tmp/lw-pwned);`id`"},
        {[&] { return launcher.ComposeMail("hello@larkwell.net", "Larkwell V5.0 & more", ""); },
            "mailto:hello@larkwell.net?subject=Larkwell%20V5.0%20%26%20more&body="},
        {[&] { return launcher.Reveal(shared); }, dir.string()},
        {[&] { return launcher.OpenURL("file:///etc/passwd"); }, ""},
        {[&] { return launcher.OpenURL("--help"); }, ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(record);
        EXPECT_EQ(c.call(), !c.opened.empty()) << c.opened;
        if (!c.opened.empty()) {
            EXPECT_EQ(Received(record), c.opened + "\n");
        }
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/lw-pwned")) << "nothing in an address runs";
    EXPECT_FALSE(CDesktopLauncher({"/nonexistent/opener"}).OpenURL("https://larkwell.net"));
    std::filesystem::remove_all(dir);
}
