// MIDI latency from another program to the unit: a second process with a
// JACK MIDI output sends 1000 notes at uneven times; the unit's MIDI input
// (CMidiReceiver on a jackd -d dummy server at 48 kHz, 256-frame periods)
// hands each to the engine's event queue. Reported: median, 95th percentile
// and worst time from the sender's call to that hand-over, in ms and in
// frames at 48 kHz. The engine then plays the event in the block it
// renders next.
//
//   build/bench/bench_midi_latency

#include "midi/CMidiReceiver.h"
#include "storage/Identifiers.h"
#include "sys/foundation/CHostClock.h"
#include "tests/midi/MidiPeers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace lw;

namespace {

constexpr int kNotes = 1000;

struct Arrivals final : CMidiReceiverListener {
    std::vector<double> times = std::vector<double>(kNotes);
    std::atomic<int> count{0};
    void midiReceive(double hostSeconds, int n, const uint32_t* words) override
    {
        for (int i = 0; i < n; ++i) {
            const int at = count.load(std::memory_order_relaxed);
            if ((words[i] >> 16 & 0xF0) == 0x90 && (words[i] & 0x7F) != 0 && at < kNotes) {
                times[static_cast<size_t>(at)] = CHostClock::Seconds();
                count.store(at + 1, std::memory_order_release);
            }
        }
    }
    void midiSetupChanged() override {}
};

// The sending program: waits for the go byte, sends, then writes its send
// times to the pipe.
[[noreturn]] void Sender(int go, int report)
{
    lwtest::JackPeer peer;
    if (!peer.Open() || !peer.AddPort("keys"))
        _exit(2);
    char byte = 0;
    if (read(go, &byte, 1) != 1)
        _exit(3);
    std::vector<double> sent(kNotes);
    for (int i = 0; i < kNotes; ++i) {
        // 3.1 to 4.9 ms apart: notes land anywhere within a period.
        std::this_thread::sleep_for(std::chrono::microseconds(3100 + (i * 7919) % 1800));
        sent[static_cast<size_t>(i)] = CHostClock::Seconds();
        peer.Send({0x90, static_cast<uint8_t>(36 + i % 48), 100});
        peer.Send({0x80, static_cast<uint8_t>(36 + i % 48), 0});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto bytes = static_cast<ssize_t>(sent.size() * sizeof(double));
    _exit(write(report, sent.data(), static_cast<size_t>(bytes)) == bytes ? 0 : 4);
}

void BM_MidiLatencyFromAnotherProcess(benchmark::State& state)
{
    CMainQueue::Get().AttachToCurrentThread();
    lwtest::JackServer server(48000);
    if (!server.Started()) {
        state.SkipWithError("no JACK server could be started here (jackd -d dummy)");
        return;
    }
    for (auto _ : state) {
        int go[2], report[2];
        if (pipe(go) != 0 || pipe(report) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0)
            Sender(go[0], report[1]);
        Arrivals arrivals;
        CMidiReceiver receiver;
        CMidiReceiver::SetDevicesAllowed(true); // as our app does
        receiver.Init(&arrivals, "Larkwell", lwtest::OnlyOn(CMidiSystemKind::Jack));
        const std::string name = "lwpeer:keys";
        const bool seen = lwtest::WaitFor([&] {
            for (const CMidiSourceEntry& s : receiver.SourceEntries())
                if (s.name == name)
                    return true;
            return false;
        });
        if (!seen) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            state.SkipWithError("the sending program's port was not seen");
            return;
        }
        receiver.SetConnection(static_cast<int>(StringHash32(name)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const char byte = 1;
        if (write(go[1], &byte, 1) != 1) {
            state.SkipWithError("the sender did not start");
            return;
        }
        std::vector<double> sent(kNotes);
        size_t got = 0;
        while (got < sent.size() * sizeof(double)) {
            const ssize_t n = read(report[0], reinterpret_cast<char*>(sent.data()) + got, sent.size() * sizeof(double) - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        waitpid(child, nullptr, 0);
        lwtest::WaitFor([&] { return arrivals.count.load() >= kNotes; }, 2.0);
        const int arrived = arrivals.count.load(std::memory_order_acquire);
        receiver.Exit();
        std::vector<double> ms;
        for (int i = 0; i < arrived && got == sent.size() * sizeof(double); ++i)
            ms.push_back(1000.0 * (arrivals.times[static_cast<size_t>(i)] - sent[static_cast<size_t>(i)]));
        std::sort(ms.begin(), ms.end());
        if (ms.empty()) {
            state.SkipWithError("no note arrived");
            return;
        }
        const double median = ms[ms.size() / 2], p95 = ms[ms.size() * 95 / 100], worst = ms.back();
        state.counters["notes"] = static_cast<double>(arrived);
        state.counters["median_ms"] = median;
        state.counters["p95_ms"] = p95;
        state.counters["worst_ms"] = worst;
        state.counters["median_frames_48k"] = median * 48.0;
        state.counters["worst_frames_48k"] = worst * 48.0;
        for (int fd : {go[0], go[1], report[0], report[1]})
            close(fd);
    }
}
BENCHMARK(BM_MidiLatencyFromAnotherProcess)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
