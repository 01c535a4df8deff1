#include "tools/render/FileSafety.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lw::render {

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code ec1, ec2;
    const auto pa = fs::weakly_canonical(a, ec1), pb = fs::weakly_canonical(b, ec2);
    return !ec1 && !ec2 && pa == pb;
}

std::string PartialPathFor(const std::string& path)
{
    const fs::path p(path);
    const std::string name = "." + p.filename().string() + ".partial-" + std::to_string(getpid());
    return (p.parent_path() / name).string();
}

std::vector<std::string> RemoveDeadPartials(const std::string& path)
{
    std::vector<std::string> removed;
    const fs::path parent = fs::path(path).parent_path();
    const fs::path folder = parent.empty() ? fs::path(".") : parent;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t mark = name.rfind(".partial-");
        if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark == 0)
            continue;
        const std::string digits = name.substr(mark + 9);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto pid = static_cast<pid_t>(std::strtol(digits.c_str(), nullptr, 10));
        struct stat s {};
        if (pid <= 0 || pid == getpid() || lstat(it->path().c_str(), &s) != 0 || !S_ISREG(s.st_mode)
            || s.st_uid != getuid())
            continue;
        // A process of that number that still runs may be writing it.
        if (kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        if (unlink(it->path().c_str()) == 0)
            removed.push_back(name);
    }
    return removed;
}

namespace {

// Written by the main thread before a slot is armed, read only by the
// handler after: fixed buffers, because a handler may not allocate.
constexpr int kSlots = 16;
struct Slot {
    char path[4096];
    std::atomic<bool> armed{false};
};
Slot g_slots[kSlots];
std::atomic<bool> g_installed{false};
std::atomic<int> g_held{0};    // SignalsHeld alive
std::atomic<int> g_pending{0}; // a signal that came while held
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveAndEnd(int signal)
{
    for (Slot& slot : g_slots)
        if (slot.armed.load())
            unlink(slot.path);
    // Folders after the files in them, and only when nothing else is left.
    for (Slot& slot : g_slots)
        if (slot.armed.load())
            rmdir(slot.path);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

// The signal is noted first and taken by whoever sees it unheld, so that
// exactly one of the handler and ~SignalsHeld acts on it.
void OnSignal(int signal)
{
    g_pending.store(signal);
    if (g_held.load() == 0)
        if (const int s = g_pending.exchange(0))
            RemoveAndEnd(s);
}

void InstallHandlers()
{
    if (!g_installed.exchange(true))
        for (int s : kSignals)
            std::signal(s, &OnSignal);
}

bool CopyFile(const std::string& from, const std::string& to, std::string& error)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        error = std::strerror(errno);
        close(in);
        return false;
    }
    static char buffer[1 << 20];
    bool ok = true;
    for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        for (ssize_t at = 0; ok && at < n;) {
            const ssize_t w = write(out, buffer + at, static_cast<size_t>(n - at));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            at += ok ? w : 0;
        }
    }
    // A full disk may only show when the data reaches it.
    ok = ok && fsync(out) == 0;
    if (!ok)
        error = std::strerror(errno);
    if (close(out) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    close(in);
    return ok;
}

} // namespace

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error)
{
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
    // Another file system: a copy beside the target, renamed over it whole.
    std::string partial;
    {
        const SignalsHeld held;
        partial = PartialPathFor(to);
        RemoveOnSignal(partial);
    }
    bool ok = CopyFile(from, partial, error);
    if (ok && rename(partial.c_str(), to.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok)
        unlink(partial.c_str());
    KeepOnSignal(partial);
    unlink(from.c_str());
    return ok;
}

void RemoveOnSignal(const std::string& path)
{
    if (path.empty() || path.size() >= sizeof g_slots[0].path)
        return;
    InstallHandlers();
    Slot* free = nullptr;
    for (Slot& slot : g_slots) {
        if (slot.armed.load() && path == slot.path)
            return;
        if (!slot.armed.load() && !free)
            free = &slot;
    }
    if (!free)
        return;
    std::memcpy(free->path, path.c_str(), path.size() + 1);
    free->armed.store(true);
}

void KeepOnSignal(const std::string& path)
{
    for (Slot& slot : g_slots)
        if (slot.armed.load() && path == slot.path)
            slot.armed.store(false);
}

bool SignalWaiting()
{
    return g_pending.load() != 0;
}

SignalsHeld::SignalsHeld()
{
    InstallHandlers();
    g_held.fetch_add(1);
}

SignalsHeld::~SignalsHeld()
{
    if (g_held.fetch_sub(1) == 1)
        if (const int s = g_pending.exchange(0))
            RemoveAndEnd(s);
}

} // namespace lw::render
