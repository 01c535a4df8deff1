// What our plug-ins bring into a host's process: the libraries they need to
// load at all (no FFmpeg, no libjack, no libasound: each of those is opened
// only when a feature that needs it is first used), and no client of their
// own on the JACK server the host runs beside.

#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Libraries the plug-ins may use, but only by opening them on first use.
const char* const kOpenedOnUse[] = {"libavformat", "libavcodec", "libavutil", "libjack", "libasound"};

std::vector<std::string> OpenedOnUseIn(const std::vector<std::string>& libraries)
{
    std::vector<std::string> found;
    for (const std::string& library : libraries)
        for (const char* name : kOpenedOnUse)
            if (library.find(name) != std::string::npos)
                found.push_back(library);
    return found;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A process whose standard input and output are ours to write and read.
struct Peer {
    pid_t pid = -1;
    FILE* out = nullptr; // its standard output
    int in = -1;         // its standard input

    explicit Peer(const char* program)
    {
        int toPeer[2], fromPeer[2];
        if (pipe(toPeer) != 0 || pipe(fromPeer) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(toPeer[0], 0);
            dup2(fromPeer[1], 1);
            close(toPeer[1]);
            close(fromPeer[0]);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toPeer[0]);
        close(fromPeer[1]);
        in = toPeer[1];
        out = fdopen(fromPeer[0], "r");
    }
    // Its lines up to "ready"; false when it ended first.
    bool ReadUntilReady(std::vector<std::string>& lines)
    {
        char buffer[4096];
        while (out && std::fgets(buffer, sizeof buffer, out)) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            if (line == "ready")
                return true;
            lines.push_back(line);
        }
        return false;
    }
    // Closes its input, which lets it end; its exit status.
    int Finish()
    {
        if (in >= 0)
            close(in);
        in = -1;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            pid = -1;
        if (out)
            std::fclose(out);
        out = nullptr;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Peer()
    {
        if (pid > 0)
            kill(pid, SIGKILL);
        Finish();
    }
};

} // namespace

TEST(PluginLibraries, NeitherPluginLinksFfmpegJackOrAlsa)
{
    if (std::system("command -v readelf > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "readelf (Debian package binutils) is not installed";
    for (const std::string& plugin : {std::string(LARKWELL_LV2_PATH) + "/larkwell.lv2/larkwell.so", std::string(LARKWELL_CLAP_FILE)}) {
        FILE* pipe = popen(("readelf -d '" + plugin + "'").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<std::string> needed;
        char line[1024];
        while (std::fgets(line, sizeof line, pipe))
            if (const std::string text = line; text.find("(NEEDED)") != std::string::npos) {
                const size_t from = text.find('['), to = text.find(']');
                needed.push_back(from < to && to != std::string::npos ? text.substr(from + 1, to - from - 1) : text);
            }
        ASSERT_EQ(pclose(pipe), 0) << "readelf could not read " << plugin;
        ASSERT_FALSE(needed.empty()) << plugin;
        EXPECT_EQ(Joined(OpenedOnUseIn(needed)), "") << plugin << " needs these to load at all";
    }
}

// A host that has instantiated and run every kind of both plug-ins, with a
// JACK server running beside it: no JACK client or port of ours appears,
// and neither JACK nor FFmpeg nor ALSA's library is in the host's memory.
TEST(PluginLibraries, AHostRunningThePluginsGetsNoJackClientAndNoLibraryTheyOpenOnUse)
{
    lwtest::JackServer server;
    if (!server.Started())
        GTEST_SKIP() << "no JACK server could be started here (jackd -d dummy)";

    Peer host(LARKWELL_PLUGIN_HOST_PEER);
    std::vector<std::string> mapped;
    ASSERT_TRUE(host.ReadUntilReady(mapped)) << "the host could not load and run the plug-ins";

    jack_status_t status{};
    jack_client_t* probe = jack_client_open("lwprobe", JackNoStartServer, &status);
    ASSERT_NE(probe, nullptr);
    std::vector<std::string> ours;
    if (const char** ports = jack_get_ports(probe, "^Larkwell", nullptr, 0)) {
        for (const char** p = ports; *p; ++p)
            ours.emplace_back(*p);
        jack_free(ports);
    }
    jack_client_close(probe);

    EXPECT_EQ(Joined(ours), "") << "the plug-ins opened JACK ports of their own";
    EXPECT_EQ(Joined(OpenedOnUseIn(mapped)), "") << "in the host's memory after the plug-ins ran";
    EXPECT_EQ(host.Finish(), 0);
}
