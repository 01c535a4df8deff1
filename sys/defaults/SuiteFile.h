#pragma once
// A defaults suite on disk: one binary property list whose root is a
// dictionary of key -> value, replaced whole on every change, with a lock file
// beside it. Writers hold the lock exclusively from reading the file to
// renaming its replacement into place; readers hold it shared, so that a
// reader never adopts an older file after a newer one arrived.
//
// Whatever lies in the file came from outside (another program, a crash, a
// user's editor): every reader here gives an answer and a reason, never a
// crash, and a file that gives a reason is never replaced (SuiteRefusal.h).

#include "sys/archive/PlistLimits.h"
#include "sys/foundation/CPlist.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lw {

// Larger suite files are refused unread (the shared limits' bytes).
inline constexpr uint64_t kMaxSuiteFileBytes = kPlistLimits.bytes;

// A suite's values from a file's bytes, a binary property list or the same
// in XML; nothing, with a one-line reason, when the bytes are neither, the
// root is no dictionary, or the tree exceeds kPlistLimits.
std::optional<CPlist::Dictionary> SuiteFromBytes(std::span<const uint8_t> bytes, std::string& error);

// The binary file of a suite; false, with a reason a person can act on, when
// it would exceed kPlistLimits, which would make every later read refuse it.
bool SuiteToBytes(const CPlist::Dictionary& values, std::vector<uint8_t>& bytes, std::string& error);

struct SuiteFileContents {
    CPlist::Dictionary values; // empty when the file is missing, empty or damaged
    bool exists = false;
    std::string damage; // "'<path>' cannot be read: <why>"; empty when sound
};
SuiteFileContents ReadSuiteFile(const std::string& path);

// Why the file at path must not be replaced even though it reads: it is a
// symbolic link, or read-only. Empty when it may be (or is missing).
std::string SuiteFileKeptAsIs(const std::string& path);

// Writes bytes to a new file in the same folder, flushes it to the disk and
// renames it over path, so a reader finds the old file or the whole new one;
// refused when SuiteFileKeptAsIs says so. On failure the old file is left as
// it was and the new one removed.
bool WriteSuiteFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// The keys whose values differ between two suites (added, changed or
// removed), in key order. Reals compare by their bits, so a key holding NaN
// does not count as changed on every reload.
std::vector<std::string> ChangedKeys(const CPlist::Dictionary& before, const CPlist::Dictionary& after);
bool SameStoredValue(const CPlist& a, const CPlist& b);

// flock(2) on the lock file, held for the object's life. The file is created
// when missing and never removed: a writer that removed it could leave
// another locking a file nobody else sees. A symbolic link in its place is
// refused, not followed.
class CSuiteLock {
public:
    CSuiteLock(const std::string& lockPath, bool exclusive);
    ~CSuiteLock();
    CSuiteLock(const CSuiteLock&) = delete;
    CSuiteLock& operator=(const CSuiteLock&) = delete;

    bool Held() const { return m_fd >= 0; }
    const std::string& Error() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_error;
};

} // namespace lw
