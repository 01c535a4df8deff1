#pragma once
// A folder made read-only for a while, as a user's locked or read-only
// mounted folder is. Root ignores permission bits, so where we may mount the
// folder is bound onto itself read-only; elsewhere its permissions do it.

#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace lwtest {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : m_path(std::move(path))
    {
        if (::geteuid() == 0) {
            m_mounted = ::mount(m_path.c_str(), m_path.c_str(), nullptr, MS_BIND, nullptr) == 0;
            if (m_mounted && ::mount(nullptr, m_path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                ::umount2(m_path.c_str(), MNT_DETACH);
                m_mounted = false;
            }
            ok = m_mounted;
        } else {
            std::error_code ec;
            std::filesystem::permissions(m_path,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec, ec);
            ok = !ec;
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted) {
            ::umount2(m_path.c_str(), MNT_DETACH);
        } else if (ok) {
            std::error_code ec;
            std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool ok = false;

private:
    std::string m_path;
    bool m_mounted = false;
};

} // namespace lwtest
