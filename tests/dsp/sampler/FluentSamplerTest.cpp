// The fluent sampler on a recorded sung tone: the files it writes, their
// level rows, and playback at other speeds, backwards, frozen and looped,
// all from memory the streaming thread keeps filled.

#include "dsp/pitch/CBaseSegmenter.h"
#include "dsp/sampler/CFluentSampler.h"
#include "dsp/filters/FilterBanks.h"
#include "dsp/sampler/LevelRows.h"
#include "support/CountingNew.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace lw;
namespace fs = std::filesystem;

namespace {

// Record and Play both step in blocks of this many frames, so every output length is a multiple of
// 64 and can pass the true end by up to 63 frames.
constexpr int kBlock = 64;
constexpr double kFs = 44100;
constexpr double kPitch = 220;

// A sung vowel stand-in: a 220 Hz buzz with harmonics falling 4.5 dB per
// octave and a vibrato of +-0.03 semitone at 5 Hz, peak about 0.5.
std::vector<float> SungTone(size_t n)
{
    std::vector<float> x(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kFs;
        double s = 0;
        // Amplitude 1/k^0.75 falls by 2^0.75, about 1.68, per octave; the sum stops at harmonic 40
        // (8.8 kHz).
        for (int k = 1; k <= 40; ++k)
            s += std::sin(k * phase) / std::pow(k, 0.75);
        x[i] = static_cast<float>(0.15 * s);
        // The phase is accumulated from the momentary frequency, 220 Hz times 2^(0.03/12 sin(2π 5
        // t)), so the vibrato bends the pitch without jumps in the waveform.
        phase += 2 * std::numbers::pi * kPitch * std::exp2(0.03 / 12 * std::sin(2 * std::numbers::pi * 5 * t)) / kFs;
    }
    return x;
}

// Example: f = 221.27 Hz against 220 Hz gives 1200 log2(1.00577), about +10 cents, the limit the
// pitch checks allow.
double Cents(double f, double ref) { return 1200 * std::log2(f / ref); }

class FluentSampler : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name keep concurrent runs and separate tests out of each other's
        // files.
        m_dir = fs::temp_directory_path() / ("lw-fluent-" + std::to_string(::getpid()) + "-" + info->name());
        fs::create_directories(m_dir);
        m_wav = (m_dir / "Sample 1.fls").string();
        m_vol = (m_dir / "Sample 1.vol").string();
        m_sampler = std::make_unique<CFluentSampler>();
        m_sampler->Init(kFs, m_wav, m_vol, CConst::FilterBank(), 256, 1024);
    }
    void TearDown() override
    {
        // The sampler is released before the directory holding its files is removed.
        m_sampler.reset();
        // The error_code overload makes a failed removal silent instead of throwing during
        // teardown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Records x in render blocks; returns the allocations the render thread made.
    long Record(const std::vector<float>& x)
    {
        m_sampler->SetMode(CFluentSampler::kModeRec);
        long allocations = 0;
        for (size_t p = 0; p < x.size(); p += kBlock) {
            // The last block may be short: 441000 frames are 6890 full blocks and one of 40.
            const int n = static_cast<int>(std::min<size_t>(kBlock, x.size() - p));
            // Counting brackets RecData alone, so the total is what the render call itself
            // allocated.
            lwtest::StartCountingAllocations();
            const bool ok = m_sampler->RecData(x.data() + p, n);
            allocations += lwtest::StopCountingAllocations();
            EXPECT_TRUE(ok);
        }
        // RecTime must equal the frames given divided by the rate, so no block was dropped.
        EXPECT_NEAR(m_sampler->RecTime(), static_cast<double>(x.size()) / kFs, 1e-6);
        m_sampler->SetMode(CFluentSampler::kModeOff);
        return allocations;
    }

    struct Played {
        std::vector<float> out;
        long allocations = 0;
        int loops = 0;
        bool stopped = false;
    };

    // Plays from the start (the end, backwards) until playback stops or
    // maxFrames have passed, waiting before each block until the streamer
    // has it in memory, as an offline host does.
    Played Play(double speed, size_t maxFrames)
    {
        m_sampler->SetMode(CFluentSampler::kModePlay);
        m_sampler->PlayStart(speed, false);
        Played p;
        float block[kBlock];
        // The frame limit ends playback that never stops by itself, as with a loop or speed zero.
        while (p.out.size() < maxFrames) {
            // Waits at most about 5 s per block; after that the block is played anyway.
            for (int wait = 0; !m_sampler->ReadyFor(kBlock) && wait < 5000; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lwtest::StartCountingAllocations();
            m_sampler->PlayData(block, kBlock, speed);
            p.allocations += lwtest::StopCountingAllocations();
            // Counts blocks in which DidLoop reports a wrap.
            p.loops += m_sampler->DidLoop() ? 1 : 0;
            // Whole blocks are kept, the last one included, so the tail after the end of the take
            // is visible to the tests.
            p.out.insert(p.out.end(), block, block + kBlock);
            // The block in which playback ended is kept before leaving.
            if (!m_sampler->Playing()) {
                p.stopped = true;
                break;
            }
        }
        return p;
    }

    double FileBytes(const std::string& path) { return static_cast<double>(fs::file_size(path)); }

    fs::path m_dir;
    std::string m_wav, m_vol;
    std::unique_ptr<CFluentSampler> m_sampler;
};

} // namespace

TEST_F(FluentSampler, TenSecondsMakeFilesOfTheExpectedSizesAndAPyramidOfMeans)
{
    EXPECT_EQ(Record(SungTone(441000)), 0);
    EXPECT_EQ(m_sampler->Size(), 441000);
    // 441000 floats of 4 bytes each.
    EXPECT_EQ(FileBytes(m_wav), 1764000.0);
    // 441000 / 256 gives 1722 rows at level 0, each coarser level holds half as many, rounded
    // down, to 1; 3437 rows of 24 bytes are 82488 bytes.
    EXPECT_EQ(FileBytes(m_vol), (1722 + 861 + 430 + 215 + 107 + 53 + 26 + 13 + 6 + 3 + 1) * 24.0);

    const auto counts = LevelCounts(1722);
    ASSERT_EQ(counts.size(), 11u);
    auto finer = m_sampler->LevelRows(0, 0, counts[0]);
    ASSERT_EQ(finer.size(), 1722u * 24);
    for (size_t l = 1; l < counts.size(); ++l) {
        const auto coarse = m_sampler->LevelRows(static_cast<int>(l), 0, counts[l]);
        ASSERT_EQ(coarse.size(), static_cast<size_t>(counts[l]) * 24);
        // Each coarse row is the mean of two finer rows, rounded down, band by band; an odd last
        // finer row (as in 861 to 430) takes no part.
        for (size_t k = 0; k < static_cast<size_t>(counts[l]); ++k)
            for (size_t b = 0; b < 24; ++b)
                ASSERT_EQ(coarse[k * 24 + b], (finer[2 * k * 24 + b] + finer[(2 * k + 1) * 24 + b]) >> 1)
                    << "level " << l << " row " << k << " band " << b;
        // Each level is checked against the one just checked, not against level 0.
        finer = coarse;
    }
}

TEST_F(FluentSampler, LevelRowsCarryAToneInItsOwnBandOnly)
{
    const int band = 12;
    // Midway between the band's two edges.
    const double f = 0.5 * (CConst::FilterBankEdge(band - 1) + CConst::FilterBankEdge(band));
    Record(lwtest::Sine(f, kFs, 44100, 0.5));
    // Rows 100 to 149 leave out the first 25600 frames of the recording.
    const auto rows = m_sampler->LevelRows(0, 100, 50);
    ASSERT_EQ(rows.size(), 50u * 24);
    int worstFar = 255, worstNeighbour = 255;
    for (int k = 0; k < 50; ++k) {
        const uint8_t* row = rows.data() + k * 24;
        EXPECT_EQ(std::max_element(row, row + 24) - row, band);
        EXPECT_NEAR(row[band], LevelByte(0.5f), 30) << "row " << k;
        for (int b = 0; b < 24; ++b) {
            const int drop = row[band] - row[b];
            if (std::abs(b - band) >= 2)
                worstFar = std::min(worstFar, row[b] == 0 ? 255 : drop);
            else if (b != band)
                worstNeighbour = std::min(worstNeighbour, row[b] == 0 ? 255 : drop);
        }
    }
    // 30 dB is ln(10^1.5) = 3.45 natural-log units, 177 steps of 256/5.
    EXPECT_GE(worstFar, 177);
    // Steps turn into dB as steps x 5/256 natural-log units x 20/ln 10: 177 steps give 3.46 units,
    // about 30 dB.
    std::printf("level of the tone's band %d, neighbours at least %d steps (%.1f dB) lower, others %d (%.1f dB)\n",
                rows[band], worstNeighbour, worstNeighbour * 5.0 / 256 * 20 / std::log(10.0), worstFar,
                worstFar * 5.0 / 256 * 20 / std::log(10.0));
}

TEST_F(FluentSampler, SpeedScalesTheDurationAndKeepsThePitch)
{
    const auto x = SungTone(2 * 44100);
    EXPECT_EQ(Record(x), 0);
    const auto size = static_cast<double>(m_sampler->Size());
    struct Case {
        double speed;
    };
    // Speed -1 plays the take backwards from its end.
    for (const Case c : {Case{0.5}, Case{1}, Case{2}, Case{-1}}) {
        SCOPED_TRACE(c.speed);
        m_sampler->SetMode(CFluentSampler::kModeOff);
        // LateReads accumulates, so each case measures against its own starting count.
        const auto late = m_sampler->LateReads();
        // A limit of three times the expected length makes a stop necessary for the check below.
        const auto p = Play(c.speed, static_cast<size_t>(3 * size / std::fabs(c.speed)));
        ASSERT_TRUE(p.stopped);
        const double duration = static_cast<double>(p.out.size());
        const double expected = size / std::fabs(c.speed);
        // Example: at speed 0.5 the 88200-frame take must last 176400 frames within 2%.
        EXPECT_NEAR(duration / expected, 1.0, 0.02);
        // A whole number of vibrato cycles in the middle of the take.
        const size_t window = 17640;
        const double pitch = lwtest::EstimatePitch(p.out.data() + p.out.size() / 2 - window / 2, window, kFs, 100, 500);
        EXPECT_NEAR(Cents(pitch, kPitch), 0, 10);
        EXPECT_EQ(p.allocations, 0);
        EXPECT_EQ(m_sampler->LateReads() - late, 0);
        std::printf("speed %+.1f: %.0f samples for %.0f expected (%+.2f %%), pitch %+.2f cents\n", c.speed, duration,
                    expected, 100 * (duration / expected - 1), Cents(pitch, kPitch));
    }
}

TEST_F(FluentSampler, ForwardsAtSpeedOneReproducesTheRecording)
{
    const auto x = SungTone(44100);
    Record(x);
    const auto p = Play(1, 2 * x.size());
    ASSERT_GE(p.out.size(), x.size());
    size_t differ = 0, marks = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        // Values are compared with the mark bit cleared on both sides; the marks are counted
        // separately.
        differ += CBaseSegmenter::WithMark(p.out[i], false) != CBaseSegmenter::WithMark(x[i], false);
        marks += CBaseSegmenter::IsMarked(p.out[i]);
    }
    EXPECT_EQ(differ, 0u);
    // One mark a period (about 200 in a second of 220 Hz).
    EXPECT_NEAR(static_cast<double>(marks), kPitch, 30);
    // Past the end of the take, the rest of the last block is silence.
    for (size_t i = x.size(); i < p.out.size(); ++i)
        ASSERT_EQ(p.out[i], 0.0f);
}

TEST_F(FluentSampler, SpeedZeroHoldsASteadyTone)
{
    Record(SungTone(44100));
    m_sampler->SetMode(CFluentSampler::kModePlay);
    m_sampler->PlaySetPointersLoop(0.5f, 1, 0, 1, false);
    const auto p = Play(0, 2 * 44100);
    EXPECT_FALSE(p.stopped);
    const size_t window = 4410;
    // The level reference is the second 0.1 s window, past the start of playback.
    const double first = lwtest::Rms(p.out.data() + window, window);
    for (size_t at = window; at + window <= p.out.size(); at += window)
        EXPECT_NEAR(lwtest::Db(lwtest::Rms(p.out.data() + at, window) / first), 0, 0.5) << "at " << at;
    // 8820 frames from one second in cover one vibrato cycle.
    const double pitch = lwtest::EstimatePitch(p.out.data() + 44100, 8820, kFs, 100, 500);
    EXPECT_NEAR(Cents(pitch, kPitch), 0, 10);
}

TEST_F(FluentSampler, ALoopRepeatsWithoutAClick)
{
    const auto x = SungTone(2 * 44100);
    Record(x);
    float steepest = 0;
    // The tone's own largest step between neighbouring samples bounds what any loop seam may add.
    for (size_t i = 1; i < x.size(); ++i)
        steepest = std::max(steepest, std::fabs(x[i] - x[i - 1]));
    m_sampler->SetMode(CFluentSampler::kModePlay);
    m_sampler->PlaySetPointersLoop(0, 1, 0.3f, 0.6f, true);
    const auto p = Play(1, 3 * 44100);
    EXPECT_FALSE(p.stopped);
    // The loop runs from 0.6 s to 1.2 s of the take: wraps at 1.2, 1.8 and
    // 2.4 s of playback, each back to the loop start.
    EXPECT_EQ(p.loops, 3);
    // Progress stays within the loop's 0.3 to 0.6 of the take.
    EXPECT_GT(m_sampler->PlayProgress(), 0.29);
    EXPECT_LT(m_sampler->PlayProgress(), 0.61);
    float jump = 0;
    for (size_t i = 1; i < p.out.size(); ++i)
        jump = std::max(jump, std::fabs(p.out[i] - p.out[i - 1]));
    // A 5% margin over the tone's steepest step.
    EXPECT_LE(jump, 1.05f * steepest);
    EXPECT_EQ(m_sampler->LateReads(), 0);
    std::printf("loop: %d wraps, steepest step %.4f (the tone's own %.4f)\n", p.loops, jump, steepest);
}

TEST_F(FluentSampler, BackwardsStopsAtTheStartMarker)
{
    Record(SungTone(44100));
    m_sampler->SetMode(CFluentSampler::kModePlay);
    m_sampler->PlaySetPointersLoop(0.25f, 0.75f, 0, 1, false);
    const auto p = Play(-1, 2 * 44100);
    ASSERT_TRUE(p.stopped);
    // Half the take, 22050 frames, with room for the whole last block and 800 frames more.
    EXPECT_NEAR(static_cast<double>(p.out.size()), 0.5 * 44100, kBlock + 800);
}
