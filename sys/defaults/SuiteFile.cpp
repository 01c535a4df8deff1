#include "sys/defaults/SuiteFile.h"

#include "sys/archive/PlistBinary.h"
#include "sys/archive/PlistLimits.h"
#include "sys/archive/PlistXml.h"
#include "sys/foundation/AtomicFile.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lw {

namespace {

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

} // namespace

std::optional<CPlist::Dictionary> SuiteFromBytes(std::span<const uint8_t> bytes, std::string& error)
{
    if (bytes.empty()) {
        error = "the file is empty";
        return std::nullopt;
    }
    if (bytes.size() > kPlistLimits.bytes) {
        error = "it is larger than " + std::to_string(kPlistLimits.bytes >> 20) + " MB";
        return std::nullopt;
    }
    // The same values saved in the XML form (by a person's editor, or a tool
    // that converts) are the same suite. A byte-order mark is no part of it.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const size_t first = text.find_first_not_of(" \t\r\n");
    std::optional<CPlist> root;
    if (first != std::string_view::npos && text[first] == '<') {
        root = PlistFromXml(text, error);
        // The XML reader has caps of its own; the suite's are these.
        if (root && !WithinPlistLimits(*root, kPlistLimits, error))
            root.reset();
    } else {
        root = PlistFromBinary(bytes, error);
    }
    if (!root)
        return std::nullopt;
    CPlist::Dictionary* values = root->AsDictionary();
    if (!values) {
        error = "not a dictionary at its root";
        return std::nullopt;
    }
    return std::move(*values);
}

bool SuiteToBytes(const CPlist::Dictionary& values, std::vector<uint8_t>& bytes, std::string& error)
{
    const CPlist root(values);
    std::string why;
    if (!WithinPlistLimits(root, kPlistLimits, why)) {
        error = "the suite's file would be refused when read: it " + why;
        return false;
    }
    if (!PlistToBinary(root, bytes, error))
        return false;
    if (bytes.size() > kPlistLimits.bytes) {
        error = "the suite's file would be refused when read: it would take " + std::to_string(bytes.size() >> 20)
            + " MB, more than " + std::to_string(kPlistLimits.bytes >> 20) + " MB";
        return false;
    }
    return true;
}

SuiteFileContents ReadSuiteFile(const std::string& path)
{
    SuiteFileContents contents;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int reason = errno;
        contents.exists = reason != ENOENT && reason != ENOTDIR;
        if (contents.exists)
            contents.damage = Quoted(path) + " cannot be read: cannot open it: " + std::strerror(reason);
        return contents;
    }
    contents.exists = true;
    std::vector<uint8_t> bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        contents.damage = Quoted(path) + " cannot be read: it is a folder";
        ::close(fd);
        return contents;
    }
    // Read to the end rather than trusting the size: someone may still be
    // writing the file in place.
    uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            contents.damage = Quoted(path) + " cannot be read: cannot read it: " + std::strerror(errno);
            break;
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > kPlistLimits.bytes) {
            contents.damage = Quoted(path) + " cannot be read: it is larger than " + std::to_string(kPlistLimits.bytes >> 20) + " MB";
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    // Nothing is lost by replacing an empty file (one cut short before its
    // first byte): it is an empty suite, not a damaged one.
    if (!contents.damage.empty() || bytes.empty())
        return contents;
    std::string reason;
    if (std::optional<CPlist::Dictionary> values = SuiteFromBytes(bytes, reason))
        contents.values = std::move(*values);
    else
        contents.damage = Quoted(path) + " cannot be read: " + reason;
    return contents;
}

std::string SuiteFileKeptAsIs(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return {};
    // Replacing a link would leave the file it points to stale, and writing
    // through it would reach outside the folder that the other processes
    // watch (and wherever a planted link points).
    if (S_ISLNK(info.st_mode))
        return Quoted(path) + " is a symbolic link: the suite is saved only as a plain file; put the file it points to"
                              " in its place";
    // The owner's write bit, not access(2): a person who made the file
    // read-only meant it for every program, ours under root too.
    if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
        return Quoted(path) + " is read-only: nothing is saved to it until it is made writable";
    return {};
}

bool WriteSuiteFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    if (std::string why = SuiteFileKeptAsIs(path); !why.empty()) {
        error = std::move(why);
        return false;
    }
    // The folder itself is not synced: after a crash the newest change may
    // be missing, but the file is whole either way. The user's library is
    // theirs alone.
    return WriteFileAtomically(path, bytes, error, 0600);
}

bool SameStoredValue(const CPlist& a, const CPlist& b)
{
    if (a.GetKind() != b.GetKind())
        return false;
    switch (a.GetKind()) {
    case CPlist::Kind::Dictionary: {
        const auto& da = *a.AsDictionary();
        const auto& db = *b.AsDictionary();
        if (da.size() != db.size())
            return false;
        for (auto i = da.begin(), j = db.begin(); i != da.end(); ++i, ++j)
            if (i->first != j->first || !SameStoredValue(i->second, j->second))
                return false;
        return true;
    }
    case CPlist::Kind::Array: {
        const auto& aa = *a.AsArray();
        const auto& ab = *b.AsArray();
        if (aa.size() != ab.size())
            return false;
        for (size_t i = 0; i < aa.size(); ++i)
            if (!SameStoredValue(aa[i], ab[i]))
                return false;
        return true;
    }
    case CPlist::Kind::Float:
    case CPlist::Kind::Double:
        return std::bit_cast<uint64_t>(a.DoubleValue()) == std::bit_cast<uint64_t>(b.DoubleValue());
    case CPlist::Kind::Date:
        return std::bit_cast<uint64_t>(a.AsDate()->seconds) == std::bit_cast<uint64_t>(b.AsDate()->seconds);
    default:
        return a == b;
    }
}

std::vector<std::string> ChangedKeys(const CPlist::Dictionary& before, const CPlist::Dictionary& after)
{
    std::vector<std::string> changed;
    auto i = before.begin();
    auto j = after.begin();
    while (i != before.end() || j != after.end()) {
        if (j == after.end() || (i != before.end() && i->first < j->first)) {
            changed.push_back(i->first); // removed
            ++i;
        } else if (i == before.end() || j->first < i->first) {
            changed.push_back(j->first); // added
            ++j;
        } else {
            if (!SameStoredValue(i->second, j->second))
                changed.push_back(i->first);
            ++i;
            ++j;
        }
    }
    return changed;
}

CSuiteLock::CSuiteLock(const std::string& lockPath, bool exclusive)
{
    // Opened for reading only: closing a file opened for writing would wake
    // every watcher of the folder for nothing.
    // Never through a link: one planted there would have us create a file
    // wherever it points.
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = errno == ELOOP
            ? "the lock file '" + lockPath + "' is a symbolic link: nothing is saved until it is removed"
            : "cannot open the lock file '" + lockPath + "': " + std::strerror(errno);
        return;
    }
    int result;
    do
        result = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        m_error = "cannot lock '" + lockPath + "': " + std::strerror(errno);
        ::close(fd);
        return;
    }
    m_fd = fd;
}

CSuiteLock::~CSuiteLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

} // namespace lw
