// A sample of 30 minutes: played at render pace in 64-frame blocks, no read
// is late; played through to its end, the process's peak memory grows by
// the cache's pages, not by the sample (which is 318 MB). Run in a child
// process of its own, whose peak memory is this test's alone.

#include "dsp/filters/FilterBanks.h"
#include "dsp/sampler/CFluentSampler.h"
#include "support/ChildTest.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

using namespace lw;
namespace fs = std::filesystem;

namespace {

constexpr int kBlock = 64;
constexpr int64_t kSamples = int64_t{30} * 60 * 44100;

long PeakKilobytes()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A 220 Hz tone as the recorder stores it: floats with the lowest bit set
// on the first sample of every period.
bool WriteLongSample(const std::string& wav, const std::string& vol)
{
    std::FILE* f = std::fopen(wav.c_str(), "wb");
    if (!f)
        return false;
    std::vector<float> chunk(1 << 18);
    double phase = 0;
    const double step = 220.0 / 44100.0;
    bool ok = true;
    for (int64_t done = 0; ok && done < kSamples;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk.size()), kSamples - done));
        for (size_t i = 0; i < n; ++i) {
            float v = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * phase));
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            bits &= ~uint32_t{1};
            phase += step;
            if (phase >= 1.0) {
                phase -= 1.0;
                bits |= 1u;
            }
            std::memcpy(&chunk[i], &bits, sizeof bits);
        }
        ok = std::fwrite(chunk.data(), sizeof(float), n, f) == n;
        done += static_cast<int64_t>(n);
    }
    ok = std::fclose(f) == 0 && ok;
    // The level file only matters to the editor: a sparse one of the right size.
    std::FILE* v = std::fopen(vol.c_str(), "wb");
    ok = v && ::ftruncate(::fileno(v), static_cast<off_t>(kSamples / 256 * 24)) == 0 && ok;
    if (v)
        std::fclose(v);
    return ok;
}

} // namespace

TEST(FluentSamplerLong, DISABLED_ThirtyMinutesInConstantMemory)
{
    const fs::path dir = fs::temp_directory_path() / ("lw-long-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string wav = (dir / "Sample L.fls").string(), vol = (dir / "Sample L.vol").string();
    ASSERT_TRUE(WriteLongSample(wav, vol));
    const long before = PeakKilobytes();
    {
        CFluentSampler sampler;
        sampler.Init(44100, wav, vol, CConst::FilterBank(), 256, 1024);
        ASSERT_EQ(sampler.Size(), kSamples);
        sampler.SetMode(CFluentSampler::kModePlay);

        // Three seconds from the middle at render pace: blocks every 1.45 ms,
        // never waiting for the streamer.
        sampler.PlaySetPointersLoop(0.5f, 1.0f, 0.6f, 0.7f, false);
        sampler.PlayStart(1.0, false);
        // The markers were moved just now: the streamer has one refresh to
        // bring their pages in, as it has after any change on the screen.
        for (int wait = 0; !sampler.ReadyFor(kBlock) && wait < 5000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        float block[kBlock];
        const auto period = std::chrono::microseconds(1451);
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < 3 * 44100 / kBlock; ++b) {
            sampler.PlayData(block, kBlock, 1.0);
            next += period;
            std::this_thread::sleep_until(next);
        }
        EXPECT_EQ(sampler.LateReads(), 0);

        // Then through to the end, fast, as an offline host plays.
        sampler.PlaySetPointersLoop(0.0f, 1.0f, 0.3f, 0.6f, false);
        sampler.PlayStart(16.0, false);
        int64_t blocks = 0;
        while (sampler.Playing() && blocks < kSamples / 16 / kBlock * 2) {
            for (int wait = 0; !sampler.ReadyFor(kBlock) && wait < 5000; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sampler.PlayData(block, kBlock, 16.0);
            ++blocks;
        }
        EXPECT_FALSE(sampler.Playing()) << "playback reached the end of the sample";
        EXPECT_NEAR(static_cast<double>(blocks * kBlock), static_cast<double>(kSamples) / 16, 0.02 * kSamples / 16);
    }
    const long grown = PeakKilobytes() - before;
    std::printf("peak memory grew by %ld KB while playing a %lld MB sample\n", grown,
        static_cast<long long>(kSamples * 4 / 1000000));
    EXPECT_LT(grown, 32 * 1024);
    fs::remove_all(dir);
}

TEST(FluentSamplerLong, ThirtyMinutesPlayInConstantMemoryWithoutLateReads)
{
    EXPECT_TRUE(lwtest::RunTestInChild("FluentSamplerLong.DISABLED_ThirtyMinutesInConstantMemory", "LW_CHILD", "1"));
}
