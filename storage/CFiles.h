#pragma once
// Where the unit's files live and the small file operations the libraries
// use. The library folder is $XDG_DATA_HOME/larkwell/<data path> (the data
// path from the built-in table, "TarvAppData"), with "Temp" inside it for
// files handed between our app and the unit; the temporary folder is the
// process's own (a private folder made in the system's temporary folder at
// first use, left for the user's exports to stay where they were handed out).
//
// Writes are atomic: a temporary file beside the target is written, flushed
// to disk and renamed over it, so a failed or interrupted write leaves the
// old file as it was, never a part of the new one.
//
// [any thread] The folders are computed once per process; file operations
// run on the calling thread and report failure by their result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

struct CFiles {
    using Bytes = std::vector<uint8_t>;

    static std::string LibraryPath(std::string_view name);
    static std::string LibrarySharedTempPath(std::string_view name);
    static std::string TempPath(std::string_view name);

    // With intermediate folders; true when the folder exists afterwards.
    static bool CreateFolder(const std::string& path);
    // Errors (a missing file included) are ignored.
    static void Delete(const std::string& path);
    static std::optional<Bytes> Read(const std::string& path);
    // Atomic; with createFolder the parent folder is made first when the
    // path has one and it is missing.
    static bool Write(const std::string& path, const Bytes& data, bool createFolder);
    static bool Exists(const std::string& path);
    // Linux has no backup flag of the system's own; the mark is an extended
    // attribute ("user.larkwell.nobackup") backup tools can be told to honour.
    // False where the file system takes no attributes.
    static bool ExcludeFromBackup(const std::string& path);
    // The same path succeeds at once; otherwise the target is replaced and
    // its modification time set to now.
    static bool Copy(const std::string& from, const std::string& to);
    // Bytes available to us on the volume of the library folder; 0 if unknown.
    static uint64_t FreeDiskSpace();
    // By extension, as written (".WAV" is not audio).
    static bool isAudio(std::string_view path);

    // A regular file directly in the library folder, and how many seconds
    // ago it last changed (negative when its time lies in the future).
    struct LibraryFile {
        std::string name;
        double ageSeconds = 0;
    };
    // Links, folders and anything else that is not a plain file are left out:
    // nothing but our own writes makes a plain file there.
    static std::vector<LibraryFile> LibraryFiles();

    // Tests point the library somewhere else before first use (the
    // environment's XDG_DATA_HOME is read at that first use).
    static std::string LibraryFolder();
};

} // namespace lw
