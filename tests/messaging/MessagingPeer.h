#pragma once
// Runs the messaging peer (tests/messaging/peer) as a second real process
// while this one keeps its main queue running, so that the messages the peer
// sends arrive here one by one; and gives this test process and the peer
// shared defaults and a library folder of their own, so that the other suites
// running at the same time neither hear nor send our messages.

#include "sys/foundation/CMainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lwtest {

// [main thread, before the first use of the defaults or the library folder]
inline void UsePrivateAppGroup()
{
    static const bool done = [] {
        const auto home = std::filesystem::path(LARKWELL_BINARY_DIR) / "test-home" / ("messaging-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home / "config");
        std::filesystem::create_directories(home / "data");
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        static std::filesystem::path folder = home;
        std::atexit([] {
            std::error_code ignored; // a watcher may still hold the folder
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)done;
    lw::CMainQueue::Get().AttachToCurrentThread();
}

struct PeerRun {
    int exitCode = -1;
    std::string output;
};

inline PeerRun RunPeer(const std::vector<std::string>& args)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv{const_cast<char*>(LARKWELL_MESSAGING_PEER)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(LARKWELL_MESSAGING_PEER, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    PeerRun run;
    std::atomic<bool> finished{false};
    std::thread reader([&] {
        char buffer[512];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            run.output.append(buffer, static_cast<size_t>(n));
        int status = 0;
        ::waitpid(child, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        finished = true;
    });
    while (!finished) {
        lw::CMainQueue::Get().Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader.join();
    ::close(out[0]);
    lw::CMainQueue::Get().Pump();
    return run;
}

} // namespace lwtest
