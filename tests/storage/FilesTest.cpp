// Library files: atomic writes that survive a killed writer, copies,
// audio names, free space.

#include "storage/CFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using lw::CFiles;

namespace {

std::string Scratch(const char* name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("larkwell-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

} // namespace

TEST(Files, AKilledWriterLeavesTheOldFileWhole)
{
    const std::string path = Scratch("preset.bin");
    const CFiles::Bytes old(1000, 0x11);
    ASSERT_TRUE(CFiles::Write(path, old, false));
    const CFiles::Bytes fresh(64u << 20, 0x22);
    for (int delayMs : {0, 5, 20, 60}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;)
                CFiles::Write(path, fresh, false);
        }
        ::usleep(static_cast<useconds_t>(delayMs * 1000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const auto now = CFiles::Read(path);
        ASSERT_TRUE(now);
        EXPECT_TRUE(*now == old || *now == fresh) << "a part of a file after " << delayMs << " ms: " << now->size();
    }
    // The killed writer's temporary files are its own leftovers.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST(Files, WriteCopyAndNames)
{
    const std::string nested = Scratch("a/b/c.bin");
    EXPECT_FALSE(CFiles::Write(nested + "x/y", {1}, false)) << "no folder, no file";
    ASSERT_TRUE(CFiles::Write(nested, {1, 2, 3}, true)) << "the folders are made";
    EXPECT_EQ(CFiles::Read(nested), (CFiles::Bytes{1, 2, 3}));
    EXPECT_FALSE(CFiles::Write(nested + "/below", {1}, true)) << "a file cannot be a folder";
    EXPECT_EQ(CFiles::Read(nested), (CFiles::Bytes{1, 2, 3})) << "and it stays as it was";

    const auto before = std::filesystem::last_write_time(nested);
    EXPECT_TRUE(CFiles::Copy(nested, nested)) << "onto itself";
    EXPECT_EQ(std::filesystem::last_write_time(nested), before) << "without touching the file";
    const std::string copy = Scratch("copy.bin");
    ASSERT_TRUE(CFiles::Copy(nested, copy));
    EXPECT_EQ(CFiles::Read(copy), (CFiles::Bytes{1, 2, 3}));
    EXPECT_FALSE(CFiles::Copy(Scratch("missing"), copy));
    CFiles::Delete(copy);
    EXPECT_FALSE(CFiles::Exists(copy));
    CFiles::Delete(copy); // a missing file is no error

    for (const char* name : {"a.wav", "b.m4a", "c.mp3", "d.caff", "e.aiff", "f.caf", "g.aif"})
        EXPECT_TRUE(CFiles::isAudio(name)) << name;
    for (const char* name : {"a.WAV", "b.lwp", "wav", "c.wav.txt"})
        EXPECT_FALSE(CFiles::isAudio(name)) << name;

    EXPECT_GT(CFiles::FreeDiskSpace(), 0u);
    EXPECT_NE(CFiles::LibraryPath("x").find("/larkwell/TarvAppData/x"), std::string::npos);
    EXPECT_EQ(CFiles::LibrarySharedTempPath("f.lwp"), CFiles::LibraryPath("Temp/f.lwp"));
    EXPECT_TRUE(std::filesystem::is_directory(CFiles::LibraryPath("Temp")));
    std::filesystem::remove_all(std::filesystem::path(Scratch("x")).parent_path());
}
