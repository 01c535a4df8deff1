#include "tools/render/FileSafety.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lw::render {

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code ec1, ec2;
    const auto pa = std::filesystem::weakly_canonical(a, ec1), pb = std::filesystem::weakly_canonical(b, ec2);
    return !ec1 && !ec2 && pa == pb;
}

namespace {

// Written before the handlers are installed, read only by them: a fixed
// buffer, because a handler may not allocate.
char g_partial[4096];

void RemovePartialAndEnd(int signal)
{
    if (g_partial[0] != '\0')
        unlink(g_partial);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

} // namespace

void RemoveOnSignal(const std::string& path)
{
    if (path.size() >= sizeof g_partial)
        return;
    std::memcpy(g_partial, path.c_str(), path.size() + 1);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, path.empty() ? SIG_DFL : &RemovePartialAndEnd);
}

} // namespace lw::render
