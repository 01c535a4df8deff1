// What larkwell-render costs before it renders: the CPU time and the peak
// resident memory of a render of 10 ms of silence with the defaults, which is
// all start-up (loading the unit, its data and the shared library) and
// shut-down. Each render is a process of its own, as a user runs it, with
// its own fresh settings folder. LARKWELL_BENCH_RENDER names another build's
// binary, to measure two builds in one session.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// 10 ms of 16-bit mono silence at 44.1 kHz.
void WriteShortWav(const fs::path& path)
{
    const uint32_t frames = 441, bytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(std::string(bytes, '\0').data(), bytes);
}

void BM_RenderStartup(benchmark::State& state)
{
    const char* other = std::getenv("LARKWELL_BENCH_RENDER");
    const std::string render = other && *other ? other : LARKWELL_RENDER_FILE;
    const fs::path dir = fs::temp_directory_path() / ("lw-bench-render-" + std::to_string(getpid()));
    fs::create_directories(dir);
    WriteShortWav(dir / "in.wav");
    double cpuMs = 0, peakMB = 0;
    int runs = 0;
    for (auto _ : state) {
        // A first run makes the settings folder; the measured one finds it,
        // as every run after a user's first does.
        for (int pass = 0; pass < 2; ++pass) {
            const pid_t child = fork();
            if (child == 0) {
                setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
                setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
                execl(render.c_str(), render.c_str(), "-q", (dir / "in.wav").c_str(), (dir / "out.wav").c_str(), nullptr);
                _exit(127);
            }
            int status = 0;
            rusage usage{};
            wait4(child, &status, 0, &usage);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                state.SkipWithError("larkwell-render failed");
                break;
            }
            if (pass == 1) {
                cpuMs += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
                peakMB += static_cast<double>(usage.ru_maxrss) / 1e3; // kB
                ++runs;
            }
        }
    }
    fs::remove_all(dir);
    if (runs > 0) {
        state.counters["cpu_ms"] = cpuMs / runs;
        state.counters["peak_MB"] = peakMB / runs;
    }
}

} // namespace

BENCHMARK(BM_RenderStartup)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
