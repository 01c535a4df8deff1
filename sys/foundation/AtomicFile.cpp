#include "sys/foundation/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace lw {

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error, mode_t mode)
{
    const std::filesystem::path target(path);
    // Hidden and never the target's own name, so a folder's watchers take
    // no notice of it until the rename; one name per writer (process and
    // call), made here rather than by mkstemp so that open applies the
    // umask to mode.
    static std::atomic<uint64_t> writes{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = (target.parent_path()
            / ("." + target.filename().string() + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(writes++)))
                        .string();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    // The data is on the disk before the name points at it, or a crash just
    // after the rename could leave an empty file.
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int reason = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        error = "cannot write '" + path + "': " + std::strerror(reason);
        ::unlink(temporary.c_str());
    }
    return ok;
}

} // namespace lw
