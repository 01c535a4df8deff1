// Converting whole files as the tape recorder does: exporting a tape as AAC
// in MPEG-4, importing any file as a 16-bit stereo WAV tape, the types chosen
// by extension or by four-character codes; a cancelled, refused or failed
// conversion leaves no partial file and never harms an existing one.

#include "MediaFiles.h"

#include "media/CReadAudioFile.h"
#include "media/CSound.h"
#include "media/ConvertAudioFile.h"
#include "support/Signals.h"
#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

using namespace lw;
using lwtest::FileKind;

namespace fs = std::filesystem;

namespace {

// The 16-bit PCM WAV kind used to write every source tape.
const FileKind kWav16{"", "wav", false, AudioFileType::Wav, SampleFormat::Pcm16};

// Turns a four-character code into the integer ConvertAudioFile takes for its file type, format
// and flag arguments.
uint32_t Code(const char* s) { return static_cast<uint32_t>(FourCC(s)); }

// A fresh folder for one test, so that leftovers show.
std::string Folder(const std::string& name)
{
    // The folder is removed and created again, so files from an earlier run cannot pass for this
    // run's output.
    const std::string dir = lwtest::MediaPath(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Sorted, so each comparison against a listed set of names does not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

// A 48 kHz stereo tape: a tone at 0.5, two seconds.
std::string MakeTape(const std::string& dir)
{
    const std::string path = dir + "/tape.wav";
    std::string error;
    // Two seconds at 48000 Hz is 96000 stereo frames, the length the export tests expect back.
    EXPECT_TRUE(lwtest::WriteFrames(path, kWav16, 48000, 2, lwtest::ToneFrames(440, 48000, 2, 2.0), error)) << error;
    return path;
}

uint16_t LE16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t LE32(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is widened to uint32_t before the 24-bit shift, because shifting an
    // int-promoted byte of 0x80 or more by 24 would overflow int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
std::string Text(const std::vector<uint8_t>& b, size_t at, size_t n)
{
    // Returns an empty string when the file is too short, so a truncated file fails the comparison
    // instead of reading past its end.
    return b.size() >= at + n ? std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n)) : "";
}

const double kToneRms = 0.5 / std::sqrt(2.0);

} // namespace

TEST(ConvertAudioFile, A48kStereoTapeBecomesAacInMpeg4At48kStereoOfTheSameLengthAndLevel)
{
    const std::string dir = Folder("export");
    const std::string tape = MakeTape(dir), out = dir + "/tape.m4a";
    std::vector<float> progress;
    std::string error;
    // The arguments are, in order: source, destination, bit rate, progress callback, rate,
    // channels, maximum frames, file type code, format code, flags and error. Zeros leave those
    // choices to the destination's extension.
    ASSERT_TRUE(ConvertAudioFile(tape, out, 128000, [&](float p) { progress.push_back(p); return true; }, 0, 0, 0, 0, 0, 0, &error))
        << error;

    const std::vector<uint8_t> bytes = lwtest::FileBytes(out);
    // Bytes 4 to 12 hold the box type and brand of an MPEG-4 audio file.
    EXPECT_EQ(Text(bytes, 4, 8), "ftypM4A ") << "an MPEG-4 audio file";
    const lwtest::ReadBack r = lwtest::ReadAll(out, 0, 0);
    ASSERT_GT(r.length, 0) << r.error;
    EXPECT_EQ(r.fileRate, 48000);
    EXPECT_EQ(r.fileChannels, 2);
    // The edit list gives the length exactly: no priming, no padding.
    EXPECT_EQ(r.length, 96000);
    // Frames are interleaved stereo, so the sample count halves to frames.
    EXPECT_EQ(r.frames.size() / 2, 96000u);
    EXPECT_NEAR(lwtest::Db(lwtest::Rms(r.frames) / kToneRms), 0.0, 0.5);
    // Both channels carry the same tone, and the interleaved samples are measured as one stream at
    // twice the frame rate.
    EXPECT_NEAR(lwtest::Cents(lwtest::ToneFrequency(r.frames.data(), r.frames.size(), 2 * 48000.0), 440), 0.0, 3.0);

    ASSERT_FALSE(progress.empty());
    // Progress must never go back and must end at 1.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_NEAR(progress.back(), 1.0f, 1e-6f);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"tape.m4a", "tape.wav"})) << "no temporary file is left";
}

TEST(ConvertAudioFile, AnExportedM4aIsAacInMpeg4ToFfmpegAndDecodesThereToItsLengthAndLevel)
{
    if (!lwtest::HaveTool("ffprobe") || !lwtest::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffprobe and ffmpeg are not installed (apt-get install ffmpeg)";
    const std::string dir = Folder("export-ffmpeg");
    const std::string tape = MakeTape(dir), out = dir + "/tape.m4a";
    std::string error;
    // An empty progress callback is accepted, and the conversion then runs without reporting.
    ASSERT_TRUE(ConvertAudioFile(tape, out, 128000, {}, 0, 0, 0, 0, 0, 0, &error)) << error;

    int status = 0;
    const std::string probe = lwtest::RunTool("ffprobe -v error -show_entries format=format_name:stream=codec_name,sample_rate,channels "
                                              "-of default=noprint_wrappers=1 '" + out + "'",
        status);
    ASSERT_EQ(status, 0) << probe;
    EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=48000"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
    EXPECT_NE(probe.find("format_name=mov,mp4"), std::string::npos) << probe;

    const std::string pcm = lwtest::RunTool("ffmpeg -v error -i '" + out + "' -f f32le -", status);
    ASSERT_EQ(status, 0);
    // ffmpeg's raw f32le output is 4 bytes a sample, so the byte count divided by sizeof(float)
    // gives the samples.
    std::vector<float> decoded(pcm.size() / sizeof(float));
    std::memcpy(decoded.data(), pcm.data(), decoded.size() * sizeof(float));
    // FFmpeg leaves out the priming but plays the last packet whole.
    EXPECT_NEAR(static_cast<double>(decoded.size() / 2), 96000, 1024);
    EXPECT_NEAR(lwtest::Db(lwtest::Rms(decoded.data(), 2 * 96000) / kToneRms), 0.0, 0.5);
}

TEST(ConvertAudioFile, ACancelLeavesNoDestinationAndAnExistingOneAsItWas)
{
    const std::string dir = Folder("cancel");
    const std::string tape = MakeTape(dir), out = dir + "/tape.m4a";
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing file" : "no file before");
        if (existing)
            lwtest::WriteBytes(out, {'o', 'l', 'd'});
        int calls = 0;
        std::string error;
        // The callback refuses on its first call, which cancels the conversion.
        EXPECT_FALSE(ConvertAudioFile(tape, out, 128000, [&](float) { return ++calls, false; }, 0, 0, 0, 0, 0, 0, &error));
        // One call means the conversion stops at the first refusal and asks no more.
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(error.empty());
        if (existing)
            EXPECT_EQ(lwtest::FileBytes(out), (std::vector<uint8_t>{'o', 'l', 'd'}));
        else
            EXPECT_FALSE(fs::exists(out));
        // Only the tape is left, plus the old file when one was there.
        EXPECT_EQ(Names(dir).size(), existing ? 2u : 1u) << "no temporary file is left";
    }
}

TEST(ConvertAudioFile, AnUnknownTypeOrAMissingSourceFailsAndLeavesTheDestinationAlone)
{
    const std::string dir = Folder("refused");
    const std::string tape = MakeTape(dir);
    const struct {
        std::string dst;
        uint32_t fileType, formatID, flags;
    } refused[] = {
        {"x.ogg", 0, 0, 0},
        {"x.WAV", 0, 0, 0},
        {"x.aif", 0, 0, 0},
        {"x", 0, 0, 0},
        {"x.wav", Code("OggS"), 0, 0},
        {"x.wav", 0, Code("alac"), 0},
        {"x.wav", 0, Code("aac "), 0},
        {"x.m4a", 0, Code("lpcm"), 0},
        {"x.wav", 0, Code("lpcm"), 32}, // non-interleaved
        {"x.wav", 0, Code("lpcm"), 5},  // float and integer at once
        {"x.m4a", 0, Code("aac "), 5},  // HE-AAC
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.dst + " " + std::to_string(c.fileType) + " " + std::to_string(c.formatID) + " " + std::to_string(c.flags));
        std::string error;
        // Each case must fail with a message and must create nothing, including no temporary file.
        EXPECT_FALSE(ConvertAudioFile(tape, dir + "/" + c.dst, 0, {}, 0, 0, 0, c.fileType, c.formatID, c.flags, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"tape.wav"}));
    }

    const std::string existing = dir + "/tape.wav";
    const std::vector<uint8_t> before = lwtest::FileBytes(existing);
    std::string error;
    // The destination is the existing tape. A missing source must fail, name the missing file in
    // the error and leave the tape byte for byte as it was.
    EXPECT_FALSE(ConvertAudioFile(dir + "/missing.wav", existing, 0, {}, 0, 0, 0, 0, 0, 0, &error));
    EXPECT_NE(error.find("missing.wav"), std::string::npos) << error;
    EXPECT_EQ(lwtest::FileBytes(existing), before);
    // A destination folder that does not exist is refused.
    EXPECT_FALSE(ConvertAudioFile(tape, dir + "/no-such-folder/x.wav", 0, {}, 0, 0, 0, 0, 0, 0, &error));
    // A negative bit rate is refused.
    EXPECT_FALSE(ConvertAudioFile(tape, dir + "/y.wav", -1, {}, 0, 0, 0, 0, 0, 0, &error));
    // A negative rate is refused.
    EXPECT_FALSE(ConvertAudioFile(tape, dir + "/y.wav", 0, {}, -44100, 0, 0, 0, 0, 0, &error));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"tape.wav"}));
}

TEST(ConvertAudioFile, EveryTypeWeWriteIsWhatItsExtensionOrCodeSaysAndReadsBack)
{
    const std::string dir = Folder("types");
    const std::string tape = MakeTape(dir);
    const struct {
        std::string dst;
        uint32_t fileType, formatID, flags;
        std::string magic; // the file's first bytes, or bytes 4 to 8 for MPEG-4
        long slack;        // frames a lossy type may add or lose
    } cases[] = {
        {"a.wav", 0, 0, 0, "RIFF", 0},
        {"a.aiff", 0, 0, 0, "FORM", 0},
        {"a.caf", 0, 0, 0, "caff", 0},
        {"a.m4a", 0, 0, 0, "ftyp", 0},
        {"a.mp3", 0, 0, 0, "\xff\xfb", 1152 + 529}, // a frame, no tag
        // Codes override the extension.
        {"b.data", Code("WAVE"), Code("lpcm"), 12, "RIFF", 0},
        {"b.wav", Code("AIFF"), 0, 0, "FORM", 0},
        {"b.tmp", Code("caff"), Code("lpcm"), 1, "caff", 0},
        {"b.tape", Code("m4af"), Code("aac "), 1, "ftyp", 0},
        {"b.m4a", Code("MPG3"), Code(".mp3"), 0, "\xff\xfb", 1152 + 529},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dst);
        const std::string out = dir + "/" + c.dst;
        std::string error;
        ASSERT_TRUE(ConvertAudioFile(tape, out, 0, {}, 0, 0, 0, c.fileType, c.formatID, c.flags, &error)) << error;
        const std::vector<uint8_t> bytes = lwtest::FileBytes(out);
        // For MPEG-4 files the magic is read at byte 4, after the box size; every other type is
        // checked from byte 0.
        EXPECT_EQ(c.magic == "ftyp" ? Text(bytes, 4, 4) : Text(bytes, 0, c.magic.size()), c.magic);
        const lwtest::ReadBack r = lwtest::ReadAll(out, 0, 1);
        ASSERT_GT(r.length, 0) << r.error;
        EXPECT_EQ(r.fileRate, 48000);
        EXPECT_EQ(r.fileChannels, 2);
        // Lossless types must give back exactly 96000 frames. The MP3 cases may differ by up to
        // 1152 + 529 frames.
        EXPECT_NEAR(static_cast<double>(r.frames.size()), 96000, c.slack);
        EXPECT_NEAR(lwtest::Cents(lwtest::ToneFrequency(r.frames.data(), r.frames.size(), 48000), 440), 0.0, 3.0);
    }
    // MP3 at a constant 128 kbit/s: two seconds take 32 kB.
    std::string error;
    ASSERT_TRUE(ConvertAudioFile(tape, dir + "/c.mp3", 128000, {}, 0, 0, 0, 0, 0, 0, &error)) << error;
    // 128000 bit/s for 2 s is 256000 bits, or 32000 bytes, with 1500 bytes allowed for headers and
    // frame rounding.
    EXPECT_NEAR(static_cast<double>(fs::file_size(dir + "/c.mp3")), 32000, 1500);
}

TEST(ConvertAudioFile, AMonoImportBecomesA16BitStereo44100WavTape)
{
    const std::string dir = Folder("import");
    const struct {
        const char* name;
        FileKind kind;
        int rate;
    } sources[] = {
        {"voice.mp3", {"", "mp3", false, AudioFileType::Mp3, SampleFormat::Float32}, 48000},
        {"voice.flac", {"", "flac", false, AudioFileType::Flac, SampleFormat::Pcm16}, 22050},
    };
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        const std::string src = dir + "/" + s.name, tape = dir + "/" + s.name + ".wav";
        std::string error;
        // A one-second mono 1000 Hz tone at the source's own rate.
        ASSERT_TRUE(lwtest::WriteFrames(src, s.kind, s.rate, 1, lwtest::ToneFrames(1000, s.rate, 1, 1.0), error)) << error;
        // Asks for 44100 Hz and 2 channels, so the mono source is resampled and copied to both
        // channels.
        ASSERT_TRUE(ConvertAudioFile(src, tape, 0, {}, 44100, 2, 0, 0, 0, 0, &error)) << error;

        // The header the tape recorder writes: 44 bytes, PCM, 2 channels,
        // 44100 Hz, 16 bits.
        const std::vector<uint8_t> b = lwtest::FileBytes(tape);
        ASSERT_GE(b.size(), 44u);
        // Compares bytes 0 to 4 and 8 to 16 together; bytes 4 to 8 hold the RIFF size and are
        // skipped.
        EXPECT_EQ(Text(b, 0, 4) + Text(b, 8, 8), "RIFFWAVEfmt ");
        EXPECT_EQ(LE16(b, 20), 1);
        EXPECT_EQ(LE16(b, 22), 2);
        EXPECT_EQ(LE32(b, 24), 44100u);
        EXPECT_EQ(LE16(b, 34), 16);
        EXPECT_EQ(Text(b, 36, 4), "data");
        // Each frame is 2 channels of 2 bytes, so the data size at offset 40 divided by 4 gives
        // the frames.
        const size_t frames = LE32(b, 40) / 4;
        // The file is exactly the 44-byte header plus the data, with nothing after it.
        EXPECT_EQ(b.size(), 44 + 4 * frames);
        // The tolerance is 1152 source frames scaled to 44100 Hz, plus 2. For the 22050 Hz source
        // that is 2304 + 2 frames; for the 48000 Hz source it is about 1058 + 2.
        EXPECT_NEAR(static_cast<double>(frames), 44100, 1152 * 44100.0 / s.rate + 2);
        // Every frame's left and right samples must match, because the single source channel is
        // duplicated.
        for (size_t i = 0; i < frames; ++i)
            ASSERT_EQ(LE16(b, 44 + 4 * i), LE16(b, 46 + 4 * i)) << "left and right alike at " << i;

        const std::string cut = dir + "/" + s.name + ".cut.wav";
        // The maximum-frame argument of 1000 cuts the tape short.
        ASSERT_TRUE(ConvertAudioFile(src, cut, 0, {}, 44100, 2, 1000, 0, 0, 0, &error)) << error;
        // 1000 frames of 4 bytes give a data size of 4000.
        EXPECT_EQ(LE32(lwtest::FileBytes(cut), 40), 4000u) << "maxFrames";
    }
}

TEST(Sound, A1044ByteWavWithItsHeaderSkippedHolds500Samples)
{
    // 1044 bytes in total: after a 44-byte header skip, 1000 bytes remain, which is 500 16-bit
    // samples.
    std::vector<uint8_t> wav(1044, 0);
    // The first sample, stored little-endian, reads back as 0x1234.
    wav[44] = 0x34;
    wav[45] = 0x12;
    // The last sample's bytes are both 0xff, which reads back as -1.
    wav[1042] = 0xff;
    wav[1043] = 0xff;
    CSound sound;
    // Skips the header and sets the sound to loop; start, end, loop and gain are checked below.
    sound.Init(wav.data(), wav.size(), true, true);
    EXPECT_EQ(sound.Count(), 500);
    EXPECT_EQ(sound.Start(), 0);
    EXPECT_EQ(sound.End(), 500);
    EXPECT_TRUE(sound.Loop());
    EXPECT_EQ(sound.Gain(), 1.0f);
    EXPECT_EQ(sound.Samples()[0], 0x1234);
    EXPECT_EQ(sound.Samples()[499], -1);
    // Without the header skip, all 1044 bytes count as samples: 1044 / 2 = 522.
    sound.Init(wav.data(), wav.size(), false, false);
    EXPECT_EQ(sound.Count(), 522);
    // Exit empties the sound: the count drops to 0 and the samples pointer becomes null.
    sound.Exit();
    EXPECT_EQ(sound.Count(), 0);
    EXPECT_EQ(sound.Samples(), nullptr);
}
