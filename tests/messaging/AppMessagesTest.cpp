// Our app's side of the defaults messenger: what each message asks of the
// app, the mail's exact subject, and the messages it refuses (files outside
// the shared folder, addresses that are no web or mail address).

#include "messaging/CAppMessageReceiver.h"
#include "messaging/MessagingPeer.h"
#include "storage/CFiles.h"

#include <gtest/gtest.h>

using namespace lw;

namespace {

// Records each hook call as one string, "kind args". ShareFile reads the file's bytes at the
// moment of the call, writing "?" when it cannot read them, and keeps the finished callback so the
// test decides when the share ends.
struct RecordingApp : CAppHooks {
    std::vector<std::string> calls;
    std::function<void()> finishShare;
    void ComposeMail(const std::string& to, const std::string& subject, const std::string& body) override
    {
        calls.push_back("mail " + to + "|" + subject + "|" + body);
    }
    void ShowStoreProduct(int64_t id) override { calls.push_back("store " + std::to_string(id)); }
    void ShareFile(const std::string& path, std::function<void()> finished) override
    {
        const auto bytes = CFiles::Read(path);
        calls.push_back("share-file " + path + "|" + (bytes ? std::string(bytes->begin(), bytes->end()) : "?"));
        finishShare = std::move(finished);
    }
    void ShareText(const std::string& text) override { calls.push_back("share-text " + text); }
    void OpenURL(const std::string& url) override { calls.push_back("url " + url); }
    void SyncAll() override { calls.push_back("sync"); }
};

// Supplies the contact address, brand, name and version. The mail subject is built as brand, name
// and "V" plus version, with any text after "Contact " appended.
const CAppIdentity kUs{"hello@larkwell.net", "Lark", "Larkwell", "5.0"};

} // namespace

TEST(AppMessages, EachMessageCallsItsServiceAndBadOnesNone)
{
    lwtest::UsePrivateAppGroup();
    struct Case {
        std::string message;
        std::string call; // "" when refused
    };
    // "Contact" without its trailing space, and unknown text, only trigger a sync. Refusals cover
    // a missing or non-numeric store id, a file URL, a URL with a trailing argument, a dash, a
    // scheme with no host, paths leaving the folder, an empty name and a file that does not exist.
    const Case cases[] = {
        {"Contact ", "mail hello@larkwell.net|Lark Larkwell V5.0|"},
        {"Contact  (from the manual)", "mail hello@larkwell.net|Lark Larkwell V5.0 (from the manual)|"},
        {"OpenAppStore 1234567", "store 1234567"},
        {"ShareText Sing along!", "share-text Sing along!"},
        {"OpenURL https://larkwell.net/manual.html#midi", "url https://larkwell.net/manual.html#midi"},
        {"OpenURL HTTP://larkwell.net", "url HTTP://larkwell.net"},
        {"OpenURL mailto:hello@larkwell.net", "url mailto:hello@larkwell.net"},
        {"Presets Samples", "sync"},
        {"Contact", "sync"}, // not the contact message: only a library change
        {"anything else", "sync"},
        {"OpenAppStore ", ""},
        {"OpenAppStore 12x", ""},
        {"OpenURL file:///etc/passwd", ""},
        {"OpenURL https://a.net --new-window", ""},
        {"OpenURL -n", ""},
        {"OpenURL https://", ""},
        {"ShareFile ../../.bashrc", ""},
        {"ShareFile ..", ""},
        {"ShareFile ", ""},
        {"ShareFile nothing-there-" + std::to_string(::getpid()), ""},
    };
    for (const Case& c : cases) {
        // A fresh app and receiver for each case keep calls and rejections from carrying over
        // between cases.
        RecordingApp app;
        CAppMessageReceiver receiver(app, kUs);
        // The false flag marks the message as heard from another sender, not from this process
        // itself.
        receiver.Receive(c.message, false);
        if (c.call.empty()) {
            EXPECT_TRUE(app.calls.empty()) << c.message;
            EXPECT_FALSE(receiver.Rejected().empty()) << c.message << ": a refusal says why";
        } else {
            EXPECT_EQ(app.calls, std::vector<std::string>{c.call}) << c.message;
            EXPECT_TRUE(receiver.Rejected().empty()) << c.message;
        }
    }
}

TEST(AppMessages, AFileToShareMovesOutOfTheSharedFolderAndGoesWhenTheShareIsOver)
{
    lwtest::UsePrivateAppGroup();
    const std::string name = "TAKE " + std::to_string(::getpid()) + ".lwp";
    // The shared file's name is the full message text, "ShareFile " plus the name.
    const std::string shared = CFiles::LibrarySharedTempPath("ShareFile " + name);
    ASSERT_TRUE(CFiles::Write(shared, {'l', 'w'}, true));
    RecordingApp app;
    CAppMessageReceiver receiver(app, kUs);
    receiver.Receive("ShareFile " + name, false);
    // The file moves to the app's own temp folder under the bare name, and the share hook receives
    // that path with its contents "lw".
    const std::string own = CFiles::TempPath(name);
    EXPECT_EQ(app.calls, std::vector<std::string>{"share-file " + own + "|lw"});
    EXPECT_FALSE(CFiles::Exists(shared));
    ASSERT_TRUE(app.finishShare);
    // Calling the kept callback ends the share, and the moved copy must then be deleted.
    app.finishShare();
    EXPECT_FALSE(CFiles::Exists(own));

    // A link in the shared folder is not followed.
    const std::string target = CFiles::LibraryPath("secret-" + std::to_string(::getpid()));
    ASSERT_TRUE(CFiles::Write(target, {'s'}, true));
    // A symlink in the shared folder points at a library file. The receiver must not share it or
    // copy it into the temp folder.
    std::filesystem::create_symlink(target, CFiles::LibrarySharedTempPath("ShareFile link"));
    app.calls.clear();
    receiver.Receive("ShareFile link", false);
    EXPECT_TRUE(app.calls.empty());
    EXPECT_FALSE(CFiles::Exists(CFiles::TempPath("link")));
    CFiles::Delete(CFiles::LibrarySharedTempPath("ShareFile link"));
    CFiles::Delete(target);
}
