/*
 * Opens the file without following a link and takes a non-blocking exclusive lock, answering InUse
 * while a writer holds it. The file must be a regular one, and only when its first four bytes are
 * zero does it get a header for the whole frames after the 44 zero bytes. The header is written
 * with WavHeader16 and flushed.
 */
#include "media/RepairWav.h"

#include "media/CWavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lw {
namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

WavRepair Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return WavRepair::Failed;
}

} // namespace

WavRepair RepairWavHeader(const std::string& path, int channels, int rate, std::string* error)
{
    Fd f;
    f.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (f.fd < 0)
        return errno == ENOENT ? WavRepair::Missing : Fail(error, std::string("cannot open: ") + std::strerror(errno));
    if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? WavRepair::InUse : Fail(error, std::strerror(errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(error, "not a regular file");

    uint8_t header[CWavWriter::kHeaderBytes] = {};
    const ssize_t got = ::pread(f.fd, header, sizeof header, 0);
    if (got < 0)
        return Fail(error, std::strerror(errno));
    // Only the zero header our writer leaves while recording is ours to fix.
    if (got >= 4 && std::any_of(header, header + 4, [](uint8_t b) { return b != 0; }))
        return WavRepair::Intact;

    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const uint64_t frameBytes = static_cast<uint64_t>(channels) * 2;
    // For example, stereo (4-byte frames) with 44 + 4003 bytes gives dataBytes 4000, leaving the
    // torn frame out.
    uint64_t dataBytes = size > sizeof header ? size - sizeof header : 0;
    dataBytes -= dataBytes % frameBytes;
    // The file becomes exactly the 44-byte header with a data size of 0.
    if (size < sizeof header) {
        // Killed before the zero header was complete: nothing was recorded.
        if (::ftruncate(f.fd, 0) != 0)
            return Fail(error, std::strerror(errno));
    }
    WavHeader16(header, channels, rate, dataBytes);
    if (::pwrite(f.fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return Fail(error, "cannot write the header");
    ::fsync(f.fd);
    return WavRepair::Repaired;
}

} // namespace lw
