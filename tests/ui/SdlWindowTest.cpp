// The SDL2 window: opens on the display (a private Xvfb server when none is
// set and Xvfb is installed), shows the tree at scale 2, delivers a mouse
// click as a touch to the view under it, and redraws only what changed.
// Skipped, with the reason, when no display can be had.

#include <gtest/gtest.h>

#include "sys/ui/CSdlWindow.h"
#include "sys/ui/UIPasteboard.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace lw::ui;

namespace {

class Display {
public:
    Display()
    {
        if (const char* d = std::getenv("DISPLAY"); d && *d)
            return; // use the one we are given
        for (int n = 90; n < 110 && m_pid <= 0; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(lock))
                continue;
            const std::string disp = ":" + std::to_string(n);
            const pid_t pid = fork();
            if (pid == 0) {
                execlp("Xvfb", "Xvfb", disp.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr);
                _exit(127);
            }
            if (pid < 0)
                return;
            const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
            for (int i = 0; i < 100 && !std::filesystem::exists(sock); ++i) {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid)
                    break; // Xvfb missing or failed
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Another test (or another checkout's) may have started a server
            // on the same number at the same moment: the display is ours only
            // when the lock names our server.
            if (std::filesystem::exists(sock) && LockPid(lock) == pid) {
                m_pid = pid;
                setenv("DISPLAY", disp.c_str(), 1);
                return;
            }
            const bool lostRace = std::filesystem::exists(sock);
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            if (!lostRace)
                return; // no Xvfb
        }
    }
    ~Display()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    // The server's process id written in a display's lock file, or -1.
    static pid_t LockPid(const std::string& lock)
    {
        for (int i = 0; i < 40; ++i) {
            if (FILE* f = std::fopen(lock.c_str(), "r")) {
                long id = -1;
                const int got = std::fscanf(f, "%ld", &id);
                std::fclose(f);
                if (got == 1)
                    return static_cast<pid_t>(id);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return -1;
    }
    pid_t m_pid = -1;
};

class Counting : public UIView {
public:
    using UIView::UIView;
    int began = 0, ended = 0;
    void TouchesBegan(const UITouchSet&, const UIEvent*) override { ++began; }
    void TouchesEnded(const UITouchSet&, const UIEvent*) override { ++ended; }
};

} // namespace

TEST(SdlWindow, ShowsTheTreeAndDeliversClicks)
{
    Display display;
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display and no Xvfb: the SDL2 window is not tested (install xvfb)";
    auto root = std::make_shared<UIView>(CGRect{0, 0, 100, 60});
    root->SetBackgroundColor({0, 0, 0.5, 1});
    auto button = std::make_shared<Counting>(CGRect{10, 10, 30, 20});
    button->SetBackgroundColor({1, 0, 0, 1});
    root->AddSubview(button);
    CSdlWindow w;
    if (!w.Open("Larkwell test", {100, 60}, 2, root))
        GTEST_SKIP() << w.Error();
    EXPECT_GE(w.ScaleFactor(), 2);
    int ww = 0, wh = 0;
    w.WindowSize(ww, wh);
    ASSERT_GT(ww, 0);
    const double k = ww / 100.0; // window units per point
    w.PushMouseEvent(UITouchPhase::Began, static_cast<int>(20 * k), static_cast<int>(20 * k));
    w.PushMouseEvent(UITouchPhase::Ended, static_cast<int>(20 * k), static_cast<int>(20 * k));
    for (int i = 0; i < 10 && button->ended == 0; ++i)
        w.Pump();
    EXPECT_EQ(button->began, 1);
    EXPECT_EQ(button->ended, 1);
    // A click outside the button reaches the root, not the button.
    w.PushMouseEvent(UITouchPhase::Began, static_cast<int>(80 * k), static_cast<int>(50 * k));
    w.PushMouseEvent(UITouchPhase::Ended, static_cast<int>(80 * k), static_cast<int>(50 * k));
    for (int i = 0; i < 5; ++i)
        w.Pump();
    EXPECT_EQ(button->began, 1);

    auto shot = w.Snapshot();
    ASSERT_TRUE(shot);
    const auto px = shot->SubImage(static_cast<int>(20 * w.ScaleFactor()), static_cast<int>(20 * w.ScaleFactor()), 1, 1)->RGBA();
    EXPECT_EQ(px[0], 255);
    button->SetBackgroundColor({0, 1, 0, 1});
    const auto st = w.Present();
    EXPECT_FALSE(st.full);
    EXPECT_EQ(st.rects, 1);
}

namespace {
class Typing : public UIView {
public:
    using UIView::UIView;
    std::string text, marked;
    std::vector<UIKey> keys;
    void InsertText(const std::string& t) override { text += t, marked.clear(); }
    void SetMarkedText(const std::string& t) override { marked = t; }
    bool KeyDown(const UIKeyPress& k) override
    {
        keys.push_back(k.key);
        return true;
    }
};
} // namespace

TEST(SdlWindow, TypedTextKeysAndTheClipboardReachTheFocusedView)
{
    Display display;
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display and no Xvfb: the SDL2 window is not tested (install xvfb)";
    auto root = std::make_shared<UIView>(CGRect{0, 0, 100, 60});
    auto field = std::make_shared<Typing>(CGRect{10, 10, 80, 20});
    root->AddSubview(field);
    CSdlWindow w;
    if (!w.Open("Larkwell test", {100, 60}, 1, root))
        GTEST_SKIP() << w.Error();
    // Nothing is typed into a view without the focus.
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "lost");
    SDL_PushEvent(&e);
    w.Pump();
    EXPECT_EQ(field->text, "");

    field->BecomeFirstResponder();
    w.Pump();
    EXPECT_TRUE(SDL_IsTextInputActive());
    // An input method composes (shown, not committed), then commits.
    e = {};
    e.type = SDL_TEXTEDITING;
    std::snprintf(e.edit.text, sizeof e.edit.text, "%s", "にほ");
    SDL_PushEvent(&e);
    w.Pump();
    EXPECT_EQ(field->marked, "にほ");
    EXPECT_EQ(field->text, "");
    e = {};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "日本");
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_c;
    e.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&e);
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.mod = 0;
    SDL_PushEvent(&e);
    w.Pump();
    EXPECT_EQ(field->text, "日本");
    EXPECT_EQ(field->marked, "");
    EXPECT_EQ(field->keys, (std::vector<UIKey>{UIKey::Copy, UIKey::Return}));

    // The pasteboard is the desktop's clipboard while the window is open.
    EXPECT_TRUE(UIPasteboard::IsSystem());
    UIPasteboard::SetString("MY VOICE");
    EXPECT_EQ(UIPasteboard::String(), "MY VOICE");
    char* raw = SDL_GetClipboardText();
    EXPECT_STREQ(raw, "MY VOICE");
    SDL_free(raw);

    // A click elsewhere takes the focus away and text input stops.
    w.PushMouseEvent(UITouchPhase::Began, 5, 55);
    w.PushMouseEvent(UITouchPhase::Ended, 5, 55);
    w.Pump();
    EXPECT_FALSE(field->IsFirstResponder());
    w.Pump();
    EXPECT_FALSE(SDL_IsTextInputActive());
}

namespace {
// Keeps the physical keys it hears and takes no typed text.
class Pressing : public UIView {
public:
    using UIView::UIView;
    std::vector<std::pair<int, UIPressPhase>> presses;
    bool Presses(const UIPress& p) override
    {
        presses.emplace_back(p.usage, p.phase);
        return true;
    }
    bool TakesText() const override { return false; }
};
} // namespace

TEST(SdlWindow, KeysArePressesByTheirPlaceDownRepeatAndUp)
{
    Display display;
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display and no Xvfb: the SDL2 window is not tested (install xvfb)";
    auto root = std::make_shared<Pressing>(CGRect{0, 0, 100, 60});
    CSdlWindow w;
    if (!w.Open("Larkwell test", {100, 60}, 1, root))
        GTEST_SKIP() << w.Error();
    root->BecomeFirstResponder();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_Z;
    e.key.keysym.sym = SDLK_y; // another layout's letter on the same key
    SDL_PushEvent(&e);
    e.key.repeat = 1;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    SDL_PushEvent(&e);
    w.Pump();
    const std::vector<std::pair<int, UIPressPhase>> expected = {
        {29, UIPressPhase::Began}, {29, UIPressPhase::Changed}, {29, UIPressPhase::Ended}};
    EXPECT_EQ(root->presses, expected);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "a view that takes no text opens no input method";
    // A key still down when the window loses the focus is let go.
    root->presses.clear();
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_X;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    for (Uint32 id = 1; id < 64 && !e.window.windowID; ++id)
        if (SDL_GetWindowFromID(id))
            e.window.windowID = id; // the one window open
    w.Pump();
    EXPECT_EQ(SDL_PushEvent(&e), 1);
    w.Pump();
    const std::vector<std::pair<int, UIPressPhase>> letGo = {{27, UIPressPhase::Began}, {27, UIPressPhase::Cancelled}};
    EXPECT_EQ(root->presses, letGo);
    root->ResignFirstResponder();
}
