#pragma once
// A second real process for tests that need one: this test executable run
// again with only one (disabled) test, under an extra environment variable.

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace lwtest {

// Runs test ("Suite.DISABLED_Name") in a child process with name=value set;
// true when it ran and passed.
inline bool RunTestInChild(const std::string& test, const char* name, const std::string& value)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setenv(name, value.c_str(), 1);
        const std::string filter = "--gtest_filter=" + test;
        ::execl("/proc/self/exe", "child", filter.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace lwtest
