// On a machine without FFmpeg: reading an M4A and writing one each fail
// with one line that names the missing library, and every other type still
// reads and writes. FFmpeg is opened when first used, so the process runs.

#include "MediaFiles.h"
#include "support/ChildTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

void ExpectOneLineNamingFfmpeg(const std::string& error, const char* what)
{
    EXPECT_NE(error.find("FFmpeg"), std::string::npos) << what << ": " << error;
    EXPECT_NE(error.find("libavformat.so."), std::string::npos) << what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << what << ": " << error;
}

} // namespace

TEST(WithoutFfmpeg, M4aReadingAndWritingSayWhatIsMissingAndOtherTypesStillWork)
{
    // The loader finds this libavformat first and refuses it, as it would
    // refuse to find none: FFmpeg is not there for this process.
    const std::string folder = lwtest::MediaPath("no-ffmpeg");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" LARKWELL_AVFORMAT_SONAME) << "not a library";
    EXPECT_TRUE(lwtest::RunTestInChild("WithoutFfmpeg.DISABLED_InThisProcess", "LD_LIBRARY_PATH", folder));
}

TEST(WithoutFfmpeg, DISABLED_InThisProcess)
{
    const lwtest::ReadBack m4a = lwtest::ReadAll(LARKWELL_SOURCE_DIR "/fuzz/corpus/audio_file/tiny.m4a", 44100, 1);
    EXPECT_EQ(m4a.length, 0);
    ExpectOneLineNamingFfmpeg(m4a.error, "reading an M4A");

    const std::vector<float> tone = lwtest::ToneFrames(440, 44100, 1, 0.5);
    std::string error;
    EXPECT_FALSE(lwtest::WriteFrames(lwtest::MediaPath("tone.m4a"), {"", "m4a", true, lw::AudioFileType::Wav, lw::SampleFormat::Pcm16},
        44100, 1, tone, error));
    ExpectOneLineNamingFfmpeg(error, "writing an M4A");

    for (const lwtest::FileKind& kind : {lwtest::FileKind{"", "wav", false, lw::AudioFileType::Wav, lw::SampleFormat::Pcm16},
             lwtest::FileKind{"", "flac", false, lw::AudioFileType::Flac, lw::SampleFormat::Pcm16}}) {
        const std::string path = lwtest::MediaPath(std::string("tone.") + kind.extension);
        ASSERT_TRUE(lwtest::WriteFrames(path, kind, 44100, 1, tone, error)) << error;
        const lwtest::ReadBack back = lwtest::ReadAll(path, 44100, 1);
        EXPECT_EQ(back.length, static_cast<long long>(tone.size())) << path << ": " << back.error;
    }
}
