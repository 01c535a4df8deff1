// The WAV writer: the exact file it writes, its conversion to 16 bits, the
// render thread's side of a streamed writer (no allocation, no file call,
// never blocked), a disk that fails or stalls, and the header repair after
// a recording that was cut short.

#include "media/CWavWriter.h"
#include "media/RepairWav.h"
#include "support/CountingNew.h"
#include "support/WatchedWavSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lw;

namespace {

// Each test process gets its own folder under the system temp directory, keyed by its pid, so runs
// at the same time never share a file. The same name always gives the same path, so a later loop
// pass overwrites the earlier file.
std::string TempFile(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("lw-wav-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Assembles a little-endian 32-bit value. The top byte is widened to uint32_t before its shift, so
// a byte of 0x80 or more does not overflow int. For example, bytes 44 AC 00 00 give 44100.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Reads a 16-bit little-endian sample after the 44-byte header. The index counts samples, not
// frames, so in stereo sample 2*i is the left channel of frame i and 2*i+1 is the right.
int16_t Sample(const std::vector<uint8_t>& b, size_t index)
{
    return static_cast<int16_t>(b[44 + 2 * index] | b[44 + 2 * index + 1] << 8);
}

using lwtest::WatchedWavSink;

} // namespace

TEST(WavWriter, OneSecondOfStereoGivesTheExactFile)
{
    // Both feeds must produce the same bytes, so every check below applies to each of them.
    for (const CWavWriter::Feed feed : {CWavWriter::Feed::Direct, CWavWriter::Feed::Streamed}) {
        const std::string path = TempFile("second.wav");
        // 88200 floats make 44100 stereo frames, which is one second at 44100 Hz.
        std::vector<float> stereo(88200);
        for (size_t i = 0; i < stereo.size(); ++i)
            stereo[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)) * 0.5);
        CWavWriter w(feed);
        ASSERT_TRUE(w.open(path, 44100.0f, 2));
        // 128 floats are 64 stereo frames. 88200 = 689*128 + 8, so the last call carries only 8
        // floats and the loop also covers a short final piece.
        for (size_t i = 0; i < stereo.size(); i += 128) // in render-sized pieces
            ASSERT_TRUE(w.writeDataFltNoClip(stereo.data() + i, static_cast<int>(std::min<size_t>(128, stereo.size() - i))));
        w.close();
        const std::vector<uint8_t> b = ReadBytes(path);
        // The size is the 44-byte header plus 88200 samples at 2 bytes each.
        ASSERT_EQ(b.size(), 176444u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        // The RIFF size is the file size less its first 8 bytes: 176444 - 8.
        EXPECT_EQ(LE32(b, 4), 176436u);
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(LE32(b, 16), 16u);
        EXPECT_EQ(b[20] | b[21] << 8, 1);     // integer PCM
        EXPECT_EQ(b[22] | b[23] << 8, 2);     // channels
        EXPECT_EQ(LE32(b, 24), 44100u);
        // 44100 frames per second times 4 bytes per stereo frame.
        EXPECT_EQ(LE32(b, 28), 176400u);      // bytes per second
        EXPECT_EQ(b[32] | b[33] << 8, 4);     // block align
        EXPECT_EQ(b[34] | b[35] << 8, 16);
        EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
        // The data size is 88200 samples times 2 bytes.
        EXPECT_EQ(LE32(b, 40), 176400u);
        // Checks the first sample, the right channel of frame 0, one mid-file sample and the last
        // sample. The expected value truncates x*32767.
        for (size_t i : {size_t{0}, size_t{1}, size_t{777}, size_t{88199}})
            EXPECT_EQ(Sample(b, i), static_cast<int16_t>(stereo[i] * 32767.0f)) << i;
    }
}

TEST(WavWriter, SamplesTruncateTowardsZeroAndSaturate)
{
    const std::string path = TempFile("values.wav");
    // Values beyond full scale saturate in both variants: a wrapped value
    // would be a full-scale click in the recording.
    const float in[] = {1.5f, -1.0f, 0.5f, -0.5f, 0.99999f, 2.0f, -7.0f, NAN, 1e-6f};
    // Worked values: 0.5*32767 = 16383.5 truncates to 16383, and 0.99999*32767 ≈ 32766.7 gives
    // 32766. -1.0 maps to -32767, not -32768, because the scale is 32767. NaN and 1e-6 (≈0.03)
    // both give 0.
    const int16_t want[] = {32767, -32767, 16383, -16383, 32766, 32767, -32767, 0, 0};
    CWavWriter w;
    ASSERT_TRUE(w.open(path, 44100.0f, 1));
    // The first five values go through the clipping call and the last four through the NoClip
    // call, appended in order to the same mono file.
    w.writeDataFlt(in, 5);
    w.writeDataFltNoClip(in + 5, 4);
    w.close();
    const std::vector<uint8_t> b = ReadBytes(path);
    // Nine mono samples at 2 bytes each after the header: 44 + 18 = 62 bytes.
    ASSERT_EQ(b.size(), 44u + 2 * std::size(in));
    for (size_t i = 0; i < std::size(in); ++i)
        EXPECT_EQ(Sample(b, i), want[i]) << "input " << in[i];
}

TEST(WavWriter, ClosingTwiceWritesOneHeaderAndAnEmptyFileIsValid)
{
    const std::string path = TempFile("empty.wav");
    auto sink = std::make_unique<WatchedWavSink>();
    WatchedWavSink* watched = sink.get();
    CWavWriter w(CWavWriter::Feed::Direct, std::move(sink));
    // The fractional rate 22050.4 must appear in the header as the integer 22050.
    ASSERT_TRUE(w.open(path, 22050.4f, 1));
    w.close();
    w.close();
    // The sink counts header writes, so this shows the second close rewrote nothing.
    EXPECT_EQ(watched->headerWrites, 1);
    const std::vector<uint8_t> b = ReadBytes(path);
    ASSERT_EQ(b.size(), 44u);
    // An empty recording still has a full header: the RIFF size is 44 - 8 = 36 and the data size
    // is 0.
    EXPECT_EQ(LE32(b, 4), 36u);
    EXPECT_EQ(LE32(b, 24), 22050u);
    EXPECT_EQ(LE32(b, 40), 0u);
    // A write after close, or to a file that could not be created, is ignored.
    const float x[2] = {0.1f, 0.2f};
    // A write after close reports success but adds no bytes.
    EXPECT_TRUE(w.writeDataFlt(x, 2));
    EXPECT_EQ(ReadBytes(path).size(), 44u);
    CWavWriter nowhere;
    // Opening in a folder that does not exist returns false and leaves a non-empty error text.
    EXPECT_FALSE(nowhere.open("/nonexistent-folder/x.wav", 44100.0f, 2));
    EXPECT_FALSE(nowhere.error().empty());
    EXPECT_TRUE(nowhere.writeDataFlt(x, 2));
}

TEST(WavWriter, LeftAndRightInterleaveInLongPieces)
{
    const std::string path = TempFile("lr.wav");
    std::vector<float> left(10000), right(10000);
    for (size_t i = 0; i < left.size(); ++i) {
        // The left channel ramps 0, 0.005, … 0.495 and repeats every 100 frames; the right channel
        // is its negative, so the two sides can be told apart.
        left[i] = static_cast<float>(i % 100) / 200.0f;
        right[i] = -left[i];
    }
    CWavWriter w;
    ASSERT_TRUE(w.open(path, 44100.0f, 2));
    // All 10000 frames go in one call, as two separate channel arrays that the writer interleaves.
    w.writeDataFltNoClipLeft(left.data(), right.data(), static_cast<int>(left.size()));
    w.close();
    const std::vector<uint8_t> b = ReadBytes(path);
    // 10000 frames × 2 channels × 2 bytes = 40000.
    ASSERT_EQ(LE32(b, 40), 40000u);
    for (size_t i : {size_t{0}, size_t{4099}, size_t{4100}, size_t{9999}}) {
        EXPECT_EQ(Sample(b, 2 * i), static_cast<int16_t>(left[i] * 32767.0f));
        EXPECT_EQ(Sample(b, 2 * i + 1), static_cast<int16_t>(right[i] * 32767.0f));
    }
}

// The render thread's side of a streamed writer: no allocation and no file
// call, ever; a stalled disk costs dropped blocks (counted), not waiting.
TEST(WavWriter, StreamedFeedingNeverAllocatesCallsTheDiskOrWaits)
{
    const std::string path = TempFile("stream.wav");
    auto sink = std::make_unique<WatchedWavSink>();
    WatchedWavSink* watched = sink.get();
    // The watched sink records which threads call it and can be told to stall.
    CWavWriter w(CWavWriter::Feed::Streamed, std::move(sink));
    ASSERT_TRUE(w.open(path, 44100.0f, 2));
    std::vector<float> block(128, 0.25f);
    long allocations = 0;
    int64_t fed = 0;
    std::thread::id renderThread;
    std::thread render([&] {
        renderThread = std::this_thread::get_id();
        // Two seconds at full speed, with the disk stalled in the middle for
        // longer than the ring holds.
        for (int i = 0; i < 40000; ++i) {
            // The disk stalls from block 5000 through block 30000; during that time the render
            // thread must keep going and drop frames instead.
            if (i == 5000)
                watched->stalled = true;
            // Counting wraps only the write call, so the test's own bookkeeping is not counted.
            lwtest::StartCountingAllocations();
            const bool ok = w.writeDataFltNoClip(block.data(), 128);
            allocations += lwtest::StopCountingAllocations();
            ASSERT_TRUE(ok);
            // A block of 128 floats is 64 stereo frames.
            fed += 64;
            if (i == 30000)
                watched->stalled = false;
        }
    });
    render.join();
    // Close runs on the test thread after the render thread has ended, so any disk work it does
    // stays off the render thread.
    w.close();
    EXPECT_EQ(allocations, 0);
    EXPECT_FALSE(watched->CalledOn(renderThread));
    EXPECT_GT(w.droppedFrames(), 0);
    // Every frame fed is accounted for exactly once: it is either written or counted as dropped.
    EXPECT_EQ(w.numsamples() + w.droppedFrames(), fed) << "every frame is either in the file or counted as dropped";
    // The header's data size is numsamples times 4 bytes, so numsamples counts stereo frames.
    EXPECT_EQ(LE32(ReadBytes(path), 40), static_cast<uint32_t>(w.numsamples() * 4));
}

TEST(WavWriter, AFullDiskFailsTheNextWriteAndKeepsWhatWasWritten)
{
    const std::string path = TempFile("full.wav");
    auto sink = std::make_unique<WatchedWavSink>();
    // 40046 bytes hold the header, 10000 whole 4-byte frames and 2 bytes of an eleventh frame.
    sink->capacity = 44 + 4 * 10000 + 2; // room for 10000 frames and a torn one
    CWavWriter w(CWavWriter::Feed::Streamed, std::move(sink));
    ASSERT_TRUE(w.open(path, 44100.0f, 2));
    // Each call carries 1000 stereo frames, so ten calls reach the limit.
    std::vector<float> block(2 * 1000, 0.5f);
    bool failed = false;
    // The failure shows up on a later call than the one whose data hit the limit, so the loop
    // keeps feeding and sleeps to give the disk side time to fail.
    for (int i = 0; i < 2000 && !failed; ++i) {
        failed = !w.writeDataFltNoClip(block.data(), static_cast<int>(block.size()));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(failed) << "the writer never reported the full disk";
    w.close();
    EXPECT_TRUE(w.failed());
    // The error text is the standard system message for a full device.
    EXPECT_EQ(w.error(), "No space left on device");
    const std::vector<uint8_t> b = ReadBytes(path);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The 2 bytes of the torn frame are on disk but are left out of the data size.
    EXPECT_EQ(LE32(b, 40), 40000u) << "every whole frame that reached the disk counts, the torn one not";
    // 0.5*32767 truncates to 16383.
    EXPECT_EQ(Sample(b, 0), 16383);
}

TEST(WavWriter, ACutShortRecordingGetsItsHeaderBack)
{
    struct Case {
        const char* name;
        size_t dataBytes;   // after the 44 zero bytes
        uint32_t expected;  // data size in the repaired header
    } cases[] = {
        {"whole frames", 4000, 4000},
        {"a torn last frame", 4003, 4000},
        {"nothing recorded", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = TempFile("cut.wav");
        {
            // Writes 44 zero bytes where the header should be, then data bytes that each hold the
            // low byte of their position.
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            std::vector<char> bytes(44 + c.dataBytes, 0);
            for (size_t i = 44; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>(i);
            f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        // A zeroed header is repaired. A torn size is rounded down to whole 4-byte stereo frames,
        // so 4003 becomes 4000.
        EXPECT_EQ(RepairWavHeader(path, 2, 44100), WavRepair::Repaired) << c.name;
        const std::vector<uint8_t> b = ReadBytes(path);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF") << c.name;
        EXPECT_EQ(LE32(b, 40), c.expected) << c.name;
        // The repaired RIFF size is the 36 header bytes after it plus the data size.
        EXPECT_EQ(LE32(b, 4), 36 + c.expected) << c.name;
        // A second repair finds a valid header and changes nothing.
        EXPECT_EQ(RepairWavHeader(path, 2, 44100), WavRepair::Intact) << c.name;
    }
    // A writer that still records holds its file: it is left alone.
    const std::string open = TempFile("recording.wav");
    CWavWriter w(CWavWriter::Feed::Direct);
    ASSERT_TRUE(w.open(open, 44100.0f, 2));
    // While a writer has the file open, repair reports it as in use and leaves it alone.
    EXPECT_EQ(RepairWavHeader(open, 2, 44100), WavRepair::InUse);
    w.close();
    // A path with no file gives Missing.
    EXPECT_EQ(RepairWavHeader(TempFile("absent.wav"), 2, 44100), WavRepair::Missing);
}
