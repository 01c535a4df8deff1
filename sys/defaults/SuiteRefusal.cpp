#include "sys/defaults/SuiteRefusal.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lw {

namespace {

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Chunk by chunk: a refused file may be far larger than any suite.
constexpr size_t kChunk = 64 * 1024;

ssize_t ReadSome(int fd, uint8_t* into, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Fills the buffer unless the file ends first; the count read, -1 on error.
ssize_t ReadFull(int fd, uint8_t* into, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ReadSome(fd, into + got, size - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool SameBytes(int a, int b)
{
    if (::lseek(a, 0, SEEK_SET) != 0 || ::lseek(b, 0, SEEK_SET) != 0)
        return false;
    std::vector<uint8_t> x(kChunk), y(kChunk);
    for (;;) {
        const ssize_t n = ReadFull(a, x.data(), kChunk);
        const ssize_t m = ReadFull(b, y.data(), kChunk);
        if (n < 0 || n != m || std::memcmp(x.data(), y.data(), static_cast<size_t>(n)) != 0)
            return false;
        if (n == 0)
            return true;
    }
}

bool CopyBytes(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) != 0)
        return false;
    std::vector<uint8_t> chunk(kChunk);
    for (;;) {
        const ssize_t n = ReadSome(from, chunk.data(), kChunk);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t at = 0; at < n;) {
            const ssize_t w = ::write(to, chunk.data() + at, static_cast<size_t>(n - at));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return false;
            at += w;
        }
    }
}

// An existing copy of the file open as source, or empty.
std::string ExistingCopy(const std::filesystem::path& folder, const std::string& prefix, int source, off_t size)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(".plist"))
            continue;
        const std::string candidate = (folder / name).string();
        const Fd fd(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (fd.fd >= 0 && ::fstat(fd.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == size
            && SameBytes(source, fd.fd)) {
            found = candidate;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string Stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

std::string KeepSuiteCopy(const std::string& path, std::string& error)
{
    const std::filesystem::path file(path);
    std::string stem = file.filename().string();
    if (stem.ends_with(".plist"))
        stem.resize(stem.size() - 6);
    const std::string prefix = stem + ".damaged-";

    const Fd source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (source.fd < 0 || ::fstat(source.fd, &info) != 0) {
        error = std::string("cannot read it: ") + std::strerror(errno);
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        error = "it is no plain file";
        return {};
    }
    if (std::string existing = ExistingCopy(file.parent_path(), prefix, source.fd, info.st_size); !existing.empty())
        return existing;

    const std::string stamp = Stamp();
    for (int n = 1; n < 100; ++n) {
        const std::string copy
            = (file.parent_path() / (prefix + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".plist")).string();
        const Fd to(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (to.fd < 0 && errno == EEXIST)
            continue;
        if (to.fd < 0) {
            error = "cannot write '" + copy + "': " + std::strerror(errno);
            return {};
        }
        // The permissions last, so that a read-only original's copy can
        // still be written.
        if (!CopyBytes(source.fd, to.fd) || ::fchmod(to.fd, info.st_mode & 07777) != 0 || ::fsync(to.fd) != 0) {
            error = "cannot write '" + copy + "': " + std::strerror(errno);
            ::unlink(copy.c_str());
            return {};
        }
        return copy;
    }
    error = "too many copies made this second";
    return {};
}

std::string SuiteRefusal(const std::string& path, const SuiteFileContents& contents)
{
    if (contents.damage.empty())
        return SuiteFileKeptAsIs(path);
    std::string why;
    const std::string copy = KeepSuiteCopy(path, why);
    return contents.damage + "; it is kept as it is"
        + (copy.empty() ? " (no copy could be made: " + why + ")" : ", with a copy in '" + copy + "'")
        + ", and nothing is saved to it until it is repaired or moved away";
}

} // namespace lw
