// Reading audio files as the engine imports them: every type we read, at the
// common rates, mono and stereo, arrives at 44.1 kHz mono at its length and
// its pitch; channels are mapped, positions found again, nothing allocated
// while reading; broken, empty and cut-short files are refused or read as far
// as they go, never a crash.

#include "MediaFiles.h"

#include "media/CReadAudioFile.h"
#include "support/CountingNew.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>

using namespace lw;
using lwtest::FileKind;

namespace {

constexpr double kTone = 1000.0;
constexpr double kSeconds = 0.5;

struct TableCase {
    FileKind kind;
    // How far the length read may lie from the length written, in frames at
    // the file's rate: 0 for PCM and for AAC (its edit list gives the length
    // exactly); a codec frame and its priming for the other lossy types.
    long slack;
    // Rates the type cannot carry.
    std::vector<int> notRates;
};

const TableCase kTable[] = {
    {{"Wav16", "wav", false, AudioFileType::Wav, SampleFormat::Pcm16}, 0, {}},
    {{"Wav24", "wav", false, AudioFileType::Wav, SampleFormat::Pcm24}, 0, {}},
    {{"WavFloat", "wav", false, AudioFileType::Wav, SampleFormat::Float32}, 0, {}},
    {{"Aiff16", "aiff", false, AudioFileType::Aiff, SampleFormat::Pcm16}, 0, {}},
    {{"Caf16", "caf", false, AudioFileType::Caf, SampleFormat::Pcm16}, 0, {}},
    {{"Flac16", "flac", false, AudioFileType::Flac, SampleFormat::Pcm16}, 0, {}},
    {{"Vorbis", "ogg", false, AudioFileType::Vorbis, SampleFormat::Float32}, 2048, {}},
    // Opus runs at 48 kHz (and 8 to 24 kHz); it has no 22.05, 44.1 or 96 kHz.
    {{"Opus", "opus", false, AudioFileType::Opus, SampleFormat::Float32}, 960 + 312, {22050, 44100, 96000}},
    {{"M4aAac", "m4a", true, AudioFileType::Wav, SampleFormat::Float32}, 0, {}},
    // MPEG-1 layer III tops out at 48 kHz.
    {{"Mp3", "mp3", false, AudioFileType::Mp3, SampleFormat::Float32}, 1152 + 529, {96000}},
};

// Names the case in test listings (by default the bytes of the struct).
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.kind.name; }

class EveryType : public testing::TestWithParam<TableCase> {};

} // namespace

TEST_P(EveryType, ArrivesAt44100MonoWithItsLengthLevelAndPitch)
{
    const TableCase& c = GetParam();
    for (const int rate : {22050, 44100, 48000, 96000}) {
        if (std::find(c.notRates.begin(), c.notRates.end(), rate) != c.notRates.end())
            continue;
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channel(s)");
            const std::string path = lwtest::MediaPath(std::string(c.kind.name) + "-" + std::to_string(rate) + "-"
                + std::to_string(channels) + "." + c.kind.extension);
            const std::vector<float> tone = lwtest::ToneFrames(kTone, rate, channels, kSeconds);
            std::string error;
            ASSERT_TRUE(lwtest::WriteFrames(path, c.kind, rate, channels, tone, error)) << error;

            const lwtest::ReadBack r = lwtest::ReadAll(path, 44100, 1);
            ASSERT_GT(r.length, 0) << r.error;
            EXPECT_TRUE(r.error.empty()) << r.error;
            EXPECT_EQ(r.fileRate, rate);
            EXPECT_EQ(r.fileChannels, channels);
            const long long written = std::lround(kSeconds * rate);
            EXPECT_NEAR(r.length, written, c.slack);
            // At 44.1 kHz: the written length converted, give or take the
            // converter's rounding.
            const double expected = kSeconds * 44100;
            EXPECT_NEAR(static_cast<double>(r.frames.size()), expected, 2 + c.slack * 44100.0 / rate);
            EXPECT_NEAR(lwtest::Cents(lwtest::ToneFrequency(r.frames.data(), r.frames.size(), 44100), kTone), 0.0, 3.0);
            const size_t middle = r.frames.size() / 4;
            EXPECT_NEAR(lwtest::Db(lwtest::Rms(r.frames.data() + middle, r.frames.size() / 2) / (0.5 / std::sqrt(2.0))), 0.0, 0.5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EveryType, testing::ValuesIn(kTable),
    [](const testing::TestParamInfo<TableCase>& param) { return std::string(param.param.kind.name); });

TEST(ReadAudioFile, AnM4aFromAnotherEncoderReadsAtTheLengthItWasMadeWithOrAsFarAsItIsThere)
{
    if (!lwtest::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (apt-get install ffmpeg)";
    const std::string path = lwtest::MediaPath("from-ffmpeg.m4a");
    int status = 0;
    const std::string said = lwtest::RunTool("ffmpeg -v error -y -f lavfi -i sine=frequency=1000:sample_rate=44100 -af atrim=end_sample=22050 "
                                             "-ac 2 -c:a aac '" + path + "' 2>&1", status);
    ASSERT_EQ(status, 0) << said;
    const lwtest::ReadBack r = lwtest::ReadAll(path, 44100, 1);
    ASSERT_EQ(r.length, 22050) << r.error;
    EXPECT_EQ(r.frames.size(), 22050u) << "the priming left out, the last packet cut";
    EXPECT_NEAR(lwtest::Cents(lwtest::ToneFrequency(r.frames.data(), r.frames.size(), 44100), 1000), 0.0, 3.0);

    // With its index moved to the front, half of the file still announces
    // the whole length and delivers what it holds.
    const std::string front = lwtest::MediaPath("index-first.m4a"), half = lwtest::MediaPath("index-first-half.m4a");
    lwtest::RunTool("ffmpeg -v error -y -i '" + path + "' -c copy -movflags faststart '" + front + "' 2>&1", status);
    ASSERT_EQ(status, 0);
    std::vector<uint8_t> bytes = lwtest::FileBytes(front);
    bytes.resize(bytes.size() / 2);
    lwtest::WriteBytes(half, bytes);
    const lwtest::ReadBack cut = lwtest::ReadAll(half, 44100, 1);
    EXPECT_EQ(cut.length, 22050) << cut.error;
    EXPECT_TRUE(cut.error.empty()) << cut.error;
    EXPECT_GT(cut.frames.size(), 4096u);
    EXPECT_LT(cut.frames.size(), 22050u - 4096);
}

TEST(ReadAudioFile, RateAndChannelsZeroDeliverTheFilesOwnSampleForSample)
{
    const std::string path = lwtest::MediaPath("own.wav");
    std::vector<float> frames(2 * 4800);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<float>(std::sin(0.001 * static_cast<double>(i * i % 7919)));
    std::string error;
    ASSERT_TRUE(lwtest::WriteFrames(path, {"", "wav", false, AudioFileType::Wav, SampleFormat::Float32}, 48000, 2, frames, error));
    CReadAudioFile f;
    ASSERT_EQ(f.Open(path, 0, 0), 4800);
    EXPECT_EQ(f.Channels(), 2);
    EXPECT_EQ(f.SampleRate(), 48000);
    std::vector<float> got(frames.size() + 200);
    EXPECT_EQ(f.Read(got.data(), 4900), 4800);
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), got.begin()));
    EXPECT_EQ(f.Read(got.data(), 100), 0) << "the end";
    f.Close();
    EXPECT_EQ(f.Read(got.data(), 100), 0) << "closed";
}

TEST(ReadAudioFile, ChannelsAreDuplicatedAveragedOrTakenFirst)
{
    // Channel c of the file holds the constant 0.1 * (c + 1).
    struct {
        int fileChannels;
        unsigned channels;
        std::vector<float> frame;
    } const cases[] = {
        {1, 2, {0.1f, 0.1f}},
        {2, 1, {0.15f}},
        {4, 2, {0.1f, 0.2f}},
        {4, 1, {0.15f}},
        {2, 3, {0.1f, 0.2f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileChannels) + " -> " + std::to_string(c.channels));
        std::vector<float> frames(100 * static_cast<size_t>(c.fileChannels));
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = 0.1f * static_cast<float>(i % static_cast<size_t>(c.fileChannels) + 1);
        const std::string path = lwtest::MediaPath("map-" + std::to_string(c.fileChannels) + ".wav");
        std::string error;
        ASSERT_TRUE(lwtest::WriteFrames(path, {"", "wav", false, AudioFileType::Wav, SampleFormat::Float32}, 44100,
            c.fileChannels, frames, error));
        const lwtest::ReadBack r = lwtest::ReadAll(path, 0, c.channels);
        ASSERT_EQ(r.frames.size(), 100 * c.channels);
        for (size_t i = 0; i < r.frames.size(); ++i)
            ASSERT_FLOAT_EQ(r.frames[i], c.frame[i % c.channels]) << i;
    }
}

TEST(ReadAudioFile, SeekFindsThePlaceAgain)
{
    // The same stretch read straight through and after a seek, with and
    // without rate conversion, from PCM and from AAC.
    const struct {
        const char* file;
        FileKind kind;
        int fileRate;
        float rate;
        float tolerance; // rounding, and a decoder restarted with a different history
    } cases[] = {
        {"seek.wav", {"", "wav", false, AudioFileType::Wav, SampleFormat::Float32}, 44100, 0, 0},
        {"seek48.wav", {"", "wav", false, AudioFileType::Wav, SampleFormat::Float32}, 48000, 44100, 1e-5f},
        {"seek22.wav", {"", "wav", false, AudioFileType::Wav, SampleFormat::Float32}, 22050, 44100, 1e-5f},
        {"seek.m4a", {"", "m4a", true, AudioFileType::Wav, SampleFormat::Float32}, 44100, 0, 1e-3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = lwtest::MediaPath(c.file);
        std::string error;
        ASSERT_TRUE(lwtest::WriteFrames(path, c.kind, c.fileRate, 1, lwtest::ToneFrames(441, c.fileRate, 1, 1.0), error)) << error;
        const lwtest::ReadBack whole = lwtest::ReadAll(path, c.rate, 1);
        CReadAudioFile f;
        ASSERT_GT(f.Open(path, c.rate, 1), 0);
        constexpr long long kAt = 20000;
        std::vector<float> piece(4096);
        ASSERT_TRUE(f.Seek(kAt));
        ASSERT_EQ(f.Read(piece.data(), 4096), 4096);
        for (size_t i = 0; i < piece.size(); ++i)
            ASSERT_NEAR(piece[i], whole.frames[kAt + i], c.tolerance) << i;
        EXPECT_FALSE(f.Seek(-1));
        EXPECT_FALSE(f.Seek(100 * 44100LL)) << "beyond the end";
    }
}

TEST(ReadAudioFile, ReadAllocatesNothingAfterOpen)
{
    std::string error;
    const std::string wav = lwtest::MediaPath("alloc.wav"), m4a = lwtest::MediaPath("alloc.m4a");
    ASSERT_TRUE(lwtest::WriteFrames(wav, {"", "wav", false, AudioFileType::Wav, SampleFormat::Pcm16}, 48000, 2,
        lwtest::ToneFrames(440, 48000, 2, 1.0), error));
    ASSERT_TRUE(lwtest::WriteFrames(m4a, {"", "m4a", true, AudioFileType::Wav, SampleFormat::Pcm16}, 48000, 1,
        lwtest::ToneFrames(440, 48000, 1, 1.0), error));
    for (const std::string& path : {wav, m4a}) {
        CReadAudioFile f;
        ASSERT_GT(f.Open(path, 44100, 2), 0);
        std::vector<float> block(2 * 512);
        lwtest::StartCountingAllocations();
        long frames = 0;
        for (int n; (n = f.Read(block.data(), 512)) > 0;)
            frames += n;
        f.Seek(0);
        frames += f.Read(block.data(), 512);
        EXPECT_EQ(lwtest::StopCountingAllocations(), 0) << path;
        EXPECT_GT(frames, 44100);
    }
}

TEST(ReadAudioFile, BrokenEmptyAndCutShortFilesAreRefusedOrReadAsFarAsTheyGo)
{
    std::string error;
    const std::vector<float> tone = lwtest::ToneFrames(kTone, 44100, 1, 1.0);
    const FileKind wav{"", "wav", false, AudioFileType::Wav, SampleFormat::Pcm16};
    const FileKind flac{"", "flac", false, AudioFileType::Flac, SampleFormat::Pcm16};
    const FileKind m4a{"", "m4a", true, AudioFileType::Wav, SampleFormat::Pcm16};
    for (const FileKind* kind : {&wav, &flac, &m4a}) {
        const std::string path = lwtest::MediaPath(std::string("whole.") + kind->extension);
        ASSERT_TRUE(lwtest::WriteFrames(path, *kind, 44100, 1, tone, error)) << error;
        std::vector<uint8_t> bytes = lwtest::FileBytes(path);
        bytes.resize(bytes.size() / 2);
        lwtest::WriteBytes(lwtest::MediaPath(std::string("half.") + kind->extension), bytes);
    }
    std::mt19937 random(7);
    std::vector<uint8_t> noise(3000);
    for (auto& b : noise)
        b = static_cast<uint8_t>(random());
    lwtest::WriteBytes(lwtest::MediaPath("noise.wav"), noise);
    lwtest::WriteBytes(lwtest::MediaPath("noise.m4a"), noise);
    lwtest::WriteBytes(lwtest::MediaPath("empty.wav"), {});
    lwtest::WriteBytes(lwtest::MediaPath("empty.m4a"), {});
    std::vector<uint8_t> header = lwtest::FileBytes(lwtest::MediaPath("whole.wav"));
    header.resize(44);
    lwtest::WriteBytes(lwtest::MediaPath("header-only.wav"), header);

    // Readable: at most what was written, at least what the piece holds.
    // Noise is refused, or (should a decoder take it for a stream) read
    // without harm.
    enum Expect { Refused, Reads, RefusedOrReads };
    const struct {
        const char* file;
        Expect expect;
        size_t atLeast;
    } cases[] = {
        {"half.wav", Reads, 22000},
        // The second half of the stream is gone: FLAC reads its whole blocks.
        {"half.flac", Reads, 16000},
        // An MPEG-4 file keeps its index at the end: half of one is no file.
        {"half.m4a", Refused, 0},
        {"noise.wav", RefusedOrReads, 0},
        {"noise.m4a", RefusedOrReads, 0},
        {"empty.wav", Refused, 0},
        {"empty.m4a", Refused, 0},
        {"header-only.wav", Refused, 0},
        {"missing.wav", Refused, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const lwtest::ReadBack r = lwtest::ReadAll(lwtest::MediaPath(c.file), 44100, 1);
        if (r.length == 0) {
            EXPECT_NE(c.expect, Reads) << r.error;
            EXPECT_FALSE(r.error.empty());
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line";
            continue;
        }
        EXPECT_NE(c.expect, Refused);
        if (c.expect != Reads)
            continue;
        EXPECT_GE(r.frames.size(), c.atLeast);
        EXPECT_LE(r.frames.size(), tone.size());
        EXPECT_NEAR(lwtest::Cents(lwtest::ToneFrequency(r.frames.data(), r.frames.size(), 44100), kTone), 0.0, 3.0)
            << "what is there is the tone";
    }
}
