#pragma once
// Libraries, presets and tapes in a home of this test process alone. Tests
// that save into the libraries, or measure what the libraries weigh, must not
// meet what other tests running at the same time save into the shared test
// home. The folder is made on first use and removed when the process ends.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace lwtest {

struct ProcessHome {
    ProcessHome()
    {
        static const Folder folder;
        ::setenv("XDG_CONFIG_HOME", (folder.path / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder.path / "data").c_str(), 1);
    }

private:
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("lwhome-" + std::to_string(::getpid()));
        Folder()
        {
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path / "config");
            std::filesystem::create_directories(path / "data");
        }
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
};

} // namespace lwtest
