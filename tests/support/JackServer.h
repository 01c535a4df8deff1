#pragma once
// A JACK server of the test's own: jackd with its dummy driver, under a name
// no other test process uses, for the tests of our MIDI and audio clients
// and of what a plug-in opens in its host.

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lwtest {

// jackd with the dummy driver, named for this process; JACK_DEFAULT_SERVER
// points every client of the process (and of the processes it starts) at it. Started() is false where no
// server can run.
class JackServer {
public:
    explicit JackServer(int rate = 44100) : m_name("lwmidi" + std::to_string(getpid()))
    {
        const std::string rateText = std::to_string(rate);
        setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // a test killed half-way takes its server with it
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            // Synchronous, with a generous client timeout: the server waits
            // for every client each cycle, so a loaded machine (or a
            // sanitizer) delays what a client sends instead of dropping it.
            execlp("jackd", "jackd", "--no-realtime", "--sync", "-t", "5000", "-n", m_name.c_str(), "-d", "dummy", "-r",
                rateText.c_str(), "-p", "256", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && m_pid > 0 && !m_started; ++i) {
            jack_status_t status{};
            if (jack_client_t* probe = jack_client_open("lwprobe", JackNoStartServer, &status)) {
                jack_client_close(probe);
                m_started = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~JackServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
    bool Started() const { return m_started; }

private:
    std::string m_name;
    pid_t m_pid = -1;
    bool m_started = false;
};

} // namespace lwtest
