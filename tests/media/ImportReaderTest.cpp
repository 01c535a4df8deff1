// The sampler's import reader: a value in the file that is no sound (not a
// number, infinite, beyond +40 dBFS) arrives as silence, whatever the file's
// rate; every other value arrives exactly as written.

#include "MediaFiles.h"

#include "media/CImportReader.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using namespace lw;

namespace {

const lwtest::FileKind kFloatWav{"WavFloat", "wav", false, AudioFileType::Wav, SampleFormat::Float32};

// Every frame of the file as the engine pulls it (stereo, 44.1 kHz), waiting
// for the reader thread as an offline host does; an outer time-out only.
std::vector<float> PullAll(CImportReader& reader)
{
    std::vector<float> all;
    float block[2 * 256];
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
        if (!reader.ReadyFor(256)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const int n = reader.Pull(block, 256);
        all.insert(all.end(), block, block + 2 * std::max(n, 0));
        if (n < 256)
            return all;
    }
    ADD_FAILURE() << "the reader never reached the end";
    return all;
}

} // namespace

TEST(ImportReader, ValuesThatAreNoSoundArriveAsSilenceAndTheRestAsWritten)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        size_t index; // into the interleaved stereo frames
        float value;
        bool kept;
    } cases[] = {
        {2 * 1000, nan, false},     {2 * 2000 + 1, inf, false},  {2 * 3000, -inf, false},
        {2 * 4000, 1e30f, false},   {2 * 4000 + 1, 1e30f, false}, {2 * 5000 + 1, -1e30f, false},
        {2 * 6000, 100.5f, false},  {2 * 7000, 100.0f, true},    {2 * 7000 + 1, -100.0f, true},
    };
    auto written = lwtest::ToneFrames(440, 44100, 2, 0.5);
    for (const auto& c : cases)
        written[c.index] = c.value;
    const std::string path = lwtest::MediaPath("bad-values.wav");
    std::string error;
    ASSERT_TRUE(lwtest::WriteFrames(path, kFloatWav, 44100, 2, written, error)) << error;

    CImportReader reader;
    ASSERT_EQ(reader.Open(path), 22050) << reader.Error();
    const std::vector<float> read = PullAll(reader);
    ASSERT_EQ(read.size(), written.size());
    auto expected = written;
    for (const auto& c : cases)
        expected[c.index] = c.kept ? c.value : 0.0f;
    for (size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i], expected[i]) << "value " << i;
    EXPECT_EQ(reader.BadFrames(), 6); // frames 1000 to 6000
}

// Silenced before the rate conversion, a bad value costs a dent the size of
// one file sample; converted first, it would spread over the converter's
// whole filter (or, as a NaN, over everything after it).
TEST(ImportReader, ABadValueInAFileAtAnotherRateCostsOnlyItself)
{
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f}) {
        auto written = lwtest::ToneFrames(440, 48000, 1, 0.5);
        written[12000] = bad;
        const std::string path = lwtest::MediaPath("bad-value-48k.wav");
        std::string error;
        ASSERT_TRUE(lwtest::WriteFrames(path, kFloatWav, 48000, 1, written, error)) << error;

        CImportReader reader;
        ASSERT_GT(reader.Open(path), 0) << reader.Error();
        const std::vector<float> read = PullAll(reader);
        ASSERT_NEAR(static_cast<double>(read.size()) / 2, 22050, 2);
        for (size_t i = 0; i < read.size(); ++i)
            ASSERT_LE(std::fabs(read[i]), 0.6f) << "value " << i << " after " << bad;
        // 5 ms windows from 0.1 s to 0.4 s, the bad value's at 0.25 s among
        // them, all at the tone's level (0.5 / sqrt 2).
        for (size_t w = 4410; w < 17640; w += 220) {
            double sum = 0;
            for (size_t i = w; i < w + 220; ++i)
                sum += static_cast<double>(read[2 * i]) * read[2 * i];
            EXPECT_NEAR(lwtest::Db(std::sqrt(sum / 220) / (0.5 / std::sqrt(2.0))), 0.0, 0.5) << "at " << w << " after " << bad;
        }
        EXPECT_EQ(reader.BadFrames(), 1);
    }
}
