// The defaults messenger: who hears a message (the sender with "IS", only
// the others with "ES"), every send heard even when the text repeats,
// foreign values ignored, and a message from another process.

#include "messaging/CInterProcessMessenger.h"
#include "support/ChildTest.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace lw;

namespace {

struct Heard {
    std::vector<std::string> messages;
    CInterProcessMessenger::Receiver Receiver()
    {
        return [this](const std::string& m, bool fromSelf) { messages.push_back(m + (fromSelf ? " (self)" : "")); };
    }
};

// Runs the main queue for a while: reports come from the watcher thread.
void Settle(double seconds = 0.3)
{
    const double end = CHostClock::Seconds() + seconds;
    while (CHostClock::Seconds() < end) {
        CMainQueue::Get().Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string Folder()
{
    const auto dir = std::filesystem::temp_directory_path() / ("lw-messenger-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace

TEST(Messenger, TheSenderHearsOnlyWhatItAsksToAndEverySendArrives)
{
    CMainQueue::Get().AttachToCurrentThread();
    auto defaults = std::make_shared<CUserDefaults>("messages", Folder());
    Heard a, b;
    CInterProcessMessenger ma(defaults, a.Receiver()), mb(defaults, b.Receiver());
    ASSERT_NE(ma.Identity(), mb.Identity());

    ASSERT_TRUE(ma.Send("Presets", true));
    Settle();
    ASSERT_TRUE(ma.Send("Presets", false));
    Settle();
    EXPECT_EQ(a.messages, std::vector<std::string>{"Presets (self)"}) << "\"ES\" is not heard by its sender";
    EXPECT_EQ(b.messages, (std::vector<std::string>{"Presets", "Presets"})) << "the same text twice arrives twice";

    // Values that are no message of ours are ignored.
    defaults->SetObject(CInterProcessMessenger::kKey, CPlist("too short"));
    defaults->SetObject(CInterProcessMessenger::kKey, CPlist(int64_t{7}));
    Settle();
    EXPECT_EQ(b.messages.size(), 2u);
}

// Reports of the key's change read the value as it is when they arrive: two
// changes before the first report is delivered give two reports of the
// second value, which must still be heard once (the first is overtaken).
TEST(Messenger, AMessageTwoReportsFindIsHeardOnce)
{
    CMainQueue::Get().AttachToCurrentThread();
    auto defaults = std::make_shared<CUserDefaults>("overtaken", Folder());
    Heard a, b;
    CInterProcessMessenger ma(defaults, a.Receiver()), mb(defaults, b.Receiver());
    ASSERT_TRUE(mb.Send("Presets", false));
    ASSERT_TRUE(ma.Send("Contact ", false));
    Settle();
    EXPECT_EQ(b.messages, std::vector<std::string>{"Contact "});
    EXPECT_EQ(a.messages, std::vector<std::string>{}) << "overtaken before it was delivered";
}

// Run only by the next test, in a process of its own.
TEST(Messenger, DISABLED_SendOneAndLeave)
{
    CMainQueue::Get().AttachToCurrentThread();
    const char* folder = std::getenv("LW_MESSENGER_FOLDER");
    ASSERT_NE(folder, nullptr);
    auto defaults = std::make_shared<CUserDefaults>("messages", folder);
    CInterProcessMessenger m(defaults, nullptr);
    ASSERT_TRUE(m.Send("Samples Tapes", false));
}

TEST(Messenger, AMessageFromAnotherProcessArrives)
{
    CMainQueue::Get().AttachToCurrentThread();
    const std::string folder = Folder();
    auto defaults = std::make_shared<CUserDefaults>("messages", folder);
    Heard heard;
    CInterProcessMessenger m(defaults, heard.Receiver());
    ASSERT_TRUE(lwtest::RunTestInChild("Messenger.DISABLED_SendOneAndLeave", "LW_MESSENGER_FOLDER", folder));
    const double end = CHostClock::Seconds() + 5;
    while (heard.messages.empty() && CHostClock::Seconds() < end)
        Settle(0.05);
    EXPECT_EQ(heard.messages, std::vector<std::string>{"Samples Tapes"});
    std::error_code ignored; // the watcher may still hold the folder
    std::filesystem::remove_all(folder, ignored);
}
