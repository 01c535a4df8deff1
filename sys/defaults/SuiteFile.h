#pragma once
// A defaults suite on disk: one binary property list whose root is a
// dictionary of key -> value, replaced whole on every change, with a lock file
// beside it. Writers hold the lock exclusively from reading the file to
// renaming its replacement into place; readers hold it shared, so that a
// reader never adopts an older file after a newer one arrived.
//
// Whatever lies in the file came from outside (another program, a crash, a
// user's editor): every reader here gives an answer and a reason, never a
// crash.

#include "sys/foundation/CPlist.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lw {

// Larger suite files are refused unread.
inline constexpr uint64_t kMaxSuiteFileBytes = 32u << 20;

// A suite's values from a file's bytes; nothing, with a one-line reason,
// when the bytes are no binary property list or its root is no dictionary.
std::optional<CPlist::Dictionary> SuiteFromBytes(std::span<const uint8_t> bytes, std::string& error);

struct SuiteFileContents {
    CPlist::Dictionary values; // empty when the file is missing or damaged
    bool exists = false;
    std::string damage; // why a file that exists was read as empty; empty when sound
};
SuiteFileContents ReadSuiteFile(const std::string& path);

// Writes values to a new file in the same folder, flushes it to the disk and
// renames it over path, so a reader finds the old file or the whole new one.
// On failure the old file is left as it was and the new one removed.
bool WriteSuiteFile(const std::string& path, const CPlist::Dictionary& values, std::string& error);

// The keys whose values differ between two suites (added, changed or
// removed), in key order. Reals compare by their bits, so a key holding NaN
// does not count as changed on every reload.
std::vector<std::string> ChangedKeys(const CPlist::Dictionary& before, const CPlist::Dictionary& after);
bool SameStoredValue(const CPlist& a, const CPlist& b);

// flock(2) on the lock file, held for the object's life. The file is created
// when missing and never removed: a writer that removed it could leave
// another locking a file nobody else sees.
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
