#pragma once
// A temporary folder per test and helpers to drive larkwell-render as a user
// would: files in, files out, exit codes and printed text.

#include "sys/codec/AudioFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lwtest {

// An environment variable set for a scope, as it was afterwards (a render's
// own library folders, say).
struct ScopedEnv {
    const char* name;
    std::string value;
    bool had;
    ScopedEnv(const char* variable, const std::string& path) : name(variable)
    {
        const char* was = std::getenv(name);
        had = was != nullptr;
        value = had ? was : "";
        ::setenv(name, path.c_str(), 1);
    }
    ~ScopedEnv() { had ? ::setenv(name, value.c_str(), 1) : ::unsetenv(name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
};

class RenderFixture : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps two checkouts' runs of the same test, at the
        // same time on one machine, out of each other's files.
        dir = std::filesystem::path(::testing::TempDir())
            / (std::string("lwrender-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    static std::string Slurp(const std::string& path)
    {
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    std::string WriteMono(const std::string& name, const std::vector<float>& x, int rate)
    {
        lw::CAudioData d;
        d.sampleRate = rate;
        d.channels = 1;
        d.samples = x;
        std::string error;
        EXPECT_TRUE(lw::WriteWavFile(Path(name), d, lw::SampleFormat::Float32, error)) << error;
        return Path(name);
    }

    // Runs the renderer; returns its exit code, stdout in out, stderr in err.
    // Renders start from the unit's built-in settings (--plain), so tests
    // begin from values they know; a test of what a fresh unit does, or one
    // that compares with another host, turns this off.
    bool plainStart = true;
    // Seconds after which a run that has not ended is stopped (and counts as
    // failed); 0: none. Only for a test whose fault is a run that never ends.
    int outerTimeout = 0;

    int Run(const std::string& args, std::string& out, std::string& err)
    {
        const std::string outPath = Path("stdout.txt"), errPath = Path("stderr.txt");
        const std::string stop = outerTimeout > 0 ? "timeout -k 10 " + std::to_string(outerTimeout) + " " : "";
        const std::string cmd = stop + LARKWELL_RENDER_EXE + (plainStart ? " --plain " : " ") + args + " > "
            + outPath + " 2> " + errPath;
        const int status = std::system(cmd.c_str());
        out = Slurp(outPath);
        err = Slurp(errPath);
        std::filesystem::remove(outPath);
        std::filesystem::remove(errPath);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Run(const std::string& args, std::string& err)
    {
        std::string out;
        return Run(args, out, err);
    }

    lw::CAudioData Read(const std::string& path)
    {
        lw::CAudioData d;
        std::string error;
        EXPECT_TRUE(lw::ReadAudioFile(path, d, error)) << error;
        return d;
    }

    static std::vector<float> Channel(const lw::CAudioData& d, int c)
    {
        std::vector<float> x(d.Frames());
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = d.samples[i * static_cast<size_t>(d.channels) + static_cast<size_t>(c)];
        return x;
    }
    std::vector<float> Left(const std::string& path) { return Channel(Read(path), 0); }
};

} // namespace lwtest
