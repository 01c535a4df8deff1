/*
 * Works out the unit's folders from the environment and wraps std::filesystem and C stdio for
 * small file jobs that report failure by their result instead of throwing. The library folder and
 * its Temp folder are function-local statics, built and created on first use, and Temp is made
 * inside the library folder. The private temporary folder is made by mkdtemp on the first TempPath
 * call. Write delegates to WriteFileAtomically, Copy is built on Read and Write, and FreeDiskSpace
 * and LibraryFiles both look at the library folder.
 */
#include "storage/CFiles.h"

#include "sys/foundation/AtomicFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

namespace fs = std::filesystem;

namespace lw {

namespace {

std::string DataHome()
{
    // Only an absolute XDG_DATA_HOME is taken. A relative or empty one falls back to
    // $HOME/.local/share, and with no HOME set to a folder in the system temporary folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share";
    return (fs::temp_directory_path() / "larkwell-data").string();
}

const std::string& Library()
{
    // The lambda runs once per process; if CreateFolder fails here, it is not tried again and
    // later calls still get the path.
    static const std::string folder = [] {
        const std::string path = DataHome() + "/larkwell/TarvAppData";
        CFiles::CreateFolder(path);
        return path;
    }();
    return folder;
}

const std::string& SharedTemp()
{
    static const std::string folder = [] {
        const std::string path = Library() + "/Temp";
        CFiles::CreateFolder(path);
        return path;
    }();
    return folder;
}

std::string Join(const std::string& folder, std::string_view name)
{
    // An empty name gives the folder itself, with no trailing slash.
    return name.empty() ? folder : folder + "/" + std::string(name);
}

} // namespace

std::string CFiles::LibraryFolder() { return Library(); }

std::string CFiles::LibraryPath(std::string_view name) { return Join(Library(), name); }

std::string CFiles::LibrarySharedTempPath(std::string_view name) { return Join(SharedTemp(), name); }

std::string CFiles::TempPath(std::string_view name)
{
    // A folder of this process's own, readable by this user alone: the
    // system's temporary folder is shared, so fixed names there ("tmp.m4a")
    // would meet another process's files, or a link someone else left there.
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "larkwell-XXXXXX").string();
        // mkdtemp rewrites the X's of pattern in place, so on success pattern holds the new
        // folder's path.
        if (::mkdtemp(pattern.data()))
            return pattern;
        return fs::temp_directory_path().string(); // no room for a folder: nothing better to offer
    }();
    return Join(folder, name);
}

bool CFiles::CreateFolder(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // The error code is not consulted; the final directory check decides, so a folder that already
    // existed counts as success.
    return fs::is_directory(path, ec);
}

void CFiles::Delete(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

std::optional<CFiles::Bytes> CFiles::Read(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    Bytes data;
    uint8_t buffer[65536];
    size_t n;
    // Reads in 64 KiB chunks until fread returns 0, then uses ferror to tell a read error from the
    // end of the file.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return data;
}

bool CFiles::Write(const std::string& path, const Bytes& data, bool createFolder)
{
    const fs::path target(path);
    if (createFolder && target.has_parent_path() && !CreateFolder(target.parent_path().string()))
        return false;
    std::string error;
    return WriteFileAtomically(path, data, error);
}

bool CFiles::Exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool CFiles::ExcludeFromBackup(const std::string& path)
{
    return ::setxattr(path.c_str(), "user.larkwell.nobackup", "1", 1, 0) == 0;
}

bool CFiles::Copy(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // fs::equivalent also catches two different paths to one file; when it fails (for example, the
    // target is missing) it returns false and the copy goes ahead.
    if (from == to || fs::equivalent(from, to, ec))
        return true;
    const std::optional<Bytes> data = Read(from);
    if (!data || !Write(to, *data, false))
        return false;
    // A failure to set the time is ignored; the copy still reports success.
    fs::last_write_time(to, fs::file_time_type::clock::now(), ec);
    return true;
}

uint64_t CFiles::FreeDiskSpace()
{
    struct statvfs s {};
    if (::statvfs(Library().c_str(), &s) != 0)
        return 0;
    // f_bavail counts blocks free to unprivileged users; multiplying by the fragment size f_frsize
    // gives bytes.
    return static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
}

std::vector<CFiles::LibraryFile> CFiles::LibraryFiles()
{
    std::vector<LibraryFile> files;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    // Iteration stops without throwing at the first error and returns the files found so far.
    for (fs::directory_iterator it(Library(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        // is_regular_file follows links, so the is_symlink test is what leaves out links to
        // regular files.
        if (!it->is_regular_file(e) || it->is_symlink(e))
            continue;
        const fs::file_time_type changed = fs::last_write_time(it->path(), e);
        if (e)
            continue;
        files.push_back({it->path().filename().string(), std::chrono::duration<double>(now - changed).count()});
    }
    return files;
}

bool CFiles::isAudio(std::string_view path)
{
    // A plain suffix test: "x.caf" matches, "x.CAF" does not.
    for (std::string_view ext : {".wav", ".m4a", ".mp3", ".caff", ".aiff", ".caf", ".aif"})
        if (path.ends_with(ext))
            return true;
    return false;
}

} // namespace lw
