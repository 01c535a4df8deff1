/*
 * Writes a file through a descriptor using positional writes. Append adds at m_end and moves it
 * forward. WriteAt writes at any offset and leaves m_end alone. A failed step keeps its reason for
 * Error.
 */
#include "media/CWavSink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lw {
namespace {

class FileWavSink final : public CWavSink {
public:
    ~FileWavSink() override { Close(); }

    bool Create(const std::string& path) override
    {
        Close();
        // O_TRUNC empties a file that is already there, so a new sink starts from byte 0, matching
        // m_end.
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_fd < 0)
            return Fail("cannot create " + path);
        ::flock(m_fd, LOCK_EX | LOCK_NB); // advisory: a failure only means no protection
        m_end = 0;
        return true;
    }

    bool Append(const void* data, size_t bytes) override { return WriteAll(m_end, data, bytes, &m_end); }
    uint64_t Size() const override { return m_end; }
    bool WriteAt(uint64_t offset, const void* data, size_t bytes) override
    {
        uint64_t end = offset;
        return WriteAll(offset, data, bytes, &end);
    }

    void Close() override
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
        m_fd = -1;
    }

    std::string Error() const override { return m_error; }

private:
    // Moves *reached along as bytes land, so a disk that fills half way
    // through still accounts for what it took.
    bool WriteAll(uint64_t offset, const void* data, size_t bytes, uint64_t* reached)
    {
        if (m_fd < 0)
            return Fail("the file is not open");
        const auto* p = static_cast<const char*>(data);
        while (bytes > 0) {
            // pwrite leaves the descriptor's own offset alone, so appends and writes at an offset
            // never move each other.
            const ssize_t n = ::pwrite(m_fd, p, bytes, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes is taken as a failure rather than retried, so the loop cannot
            // spin on it.
            if (n <= 0)
                return Fail(n < 0 ? std::strerror(errno) : "nothing written");
            p += n;
            offset += static_cast<uint64_t>(n);
            *reached = std::max(*reached, offset);
            bytes -= static_cast<size_t>(n);
        }
        return true;
    }

    bool Fail(const std::string& why)
    {
        m_error = why;
        return false;
    }

    int m_fd = -1;
    uint64_t m_end = 0;
    std::string m_error;
};

} // namespace

std::unique_ptr<CWavSink> MakeFileWavSink()
{
    return std::make_unique<FileWavSink>();
}

} // namespace lw
