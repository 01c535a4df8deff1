// The renderer keeps users' files whole: no output replaces an input, a file
// cut short or empty is said so, and a render stopped by a signal leaves
// nothing behind.

#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

using RenderFiles = lwtest::RenderFixture;

TEST_F(RenderFiles, NoOutputReplacesAFileTheRenderReads)
{
    // Separate 220 Hz voice and 330 Hz sample files, so each clash below involves two distinct
    // files.
    const std::string in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 8000, 0.3f), 44100);
    const std::string sample = WriteMono("sample.wav", lwtest::Sine(330, 44100, 8000, 0.3f), 44100);
    // One note: a format-0 file of one track.
    const std::string midi = Path("song.mid");
    {
        // A note on at delta 0 and its release 96 ticks later, then end of track; the 12 in the
        // track header counts those event bytes.
        const unsigned char song[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 12,
            0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
        std::ofstream(midi, std::ios::binary).write(reinterpret_cast<const char*>(song), sizeof song);
    }
    // Snapshots of each file's bytes, compared after every refused run.
    const std::string before = Slurp(in), sampleBefore = Slurp(sample), midiBefore = Slurp(midi);
    // A symlink gives the input a second name; the renderer must still see it as the same file.
    fs::create_symlink(in, Path("other-name.wav"));
    std::string err;
    // This successful run writes p.plist, so the --preset cases have a real preset to read.
    ASSERT_EQ(Run("-q --export-preset " + Path("p.plist") + " " + in + " " + Path("o.wav"), err), 0) << err;
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {in + " " + in, "is the input"},
        {in + " " + Path("other-name.wav"), "is the input"},
        {"--export-preset " + in + " " + in + " " + Path("x.wav"), "is the input"},
        {"--export-preset " + Path("x.wav") + " " + in + " " + Path("x.wav"), "same file"},
        {"--preset " + Path("p.plist") + " " + in + " " + Path("p.plist"), "is --preset"},
        {"--sample " + sample + " " + in + " " + sample, "is --sample"},
        {"--sample " + sample + " " + sample, "is the input"},
        {"--sample " + sample + " --tape-out " + sample + " " + in + " " + Path("x.wav"), "is --sample"},
        {"--sample " + sample + " --export-preset " + sample + " " + in + " " + Path("x.wav"), "is --sample"},
        {"--midi " + midi + " " + in + " " + midi, "is --midi"},
        {"--midi " + midi + " --export-preset " + midi + " " + in + " " + Path("x.wav"), "is --midi"},
    };
    // Each refused run must exit 1, name the clash, and leave the input, sample and MIDI file byte
    // for byte as they were.
    for (const auto& c : cases) {
        EXPECT_EQ(Run("-q " + c.args, err), 1) << c.args;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(Slurp(in), before) << "the input was touched: " << c.args;
        EXPECT_EQ(Slurp(sample), sampleBefore) << "the sample was touched: " << c.args;
        EXPECT_EQ(Slurp(midi), midiBefore) << "the MIDI file was touched: " << c.args;
    }
    // x.wav was named as an output only in refused runs, so it must not exist; p.plist must
    // survive the case that named it as output.
    EXPECT_FALSE(fs::exists(Path("x.wav")));
    EXPECT_TRUE(fs::exists(Path("p.plist")));
}

TEST_F(RenderFiles, ACutShortInputIsSaidSoAndAnEmptyOneRefused)
{
    const std::string in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 44100, 0.3f), 44100);
    const std::string whole = Slurp(in);
    // Keeps the first third of the bytes, so the WAV header promises more audio than follows.
    std::ofstream(Path("cut.wav"), std::ios::binary) << whole.substr(0, whole.size() / 3);
    std::string err;
    EXPECT_EQ(Run("-q " + Path("cut.wav") + " " + Path("cut-out.wav"), err), 0) << err;
    EXPECT_NE(err.find("cut short"), std::string::npos) << err;
    // The expected count treats the first 80 bytes as header and every 4 bytes after as one frame:
    // the renderer renders what is there instead of failing.
    EXPECT_EQ(Read(Path("cut-out.wav")).Frames(), (whole.size() / 3 - 80) / 4) << "what the file holds is rendered";

    WriteMono("empty.wav", {}, 44100);
    // An empty input fails with exit 1 before any output file is made.
    EXPECT_EQ(Run("-q " + Path("empty.wav") + " " + Path("empty-out.wav"), err), 1);
    EXPECT_NE(err.find("holds no audio"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(Path("empty-out.wav")));
}

TEST_F(RenderFiles, ARenderStoppedByASignalLeavesNothingBehind)
{
    const std::string in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 44100, 0.3f), 44100);
    for (int signal : {SIGTERM, SIGINT}) {
        // The renderer runs in a forked child so the test can signal it and read how it ended;
        // exit 127 marks an execl that failed.
        const pid_t child = fork();
        if (child == 0) {
            // Minutes of tail: the render is still running when the signal comes.
            execl(LARKWELL_RENDER_EXE, LARKWELL_RENDER_EXE, "-q", "--tail", "600", in.c_str(), Path("long.wav").c_str(),
                static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(child, 0);
        // Wait until the partial file exists, then stop the render.
        bool started = false;
        // Polls every 10 ms for at most 500 rounds, about 5 s, for a name containing ".partial-",
        // the renderer's working file.
        for (int i = 0; i < 500 && !started; ++i) {
            for (const auto& e : fs::directory_iterator(dir))
                started |= e.path().filename().string().find(".partial-") != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(started);
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        // WIFSIGNALED shows the child died of the signal rather than exiting; its working file
        // must be gone and no final output made.
        EXPECT_TRUE(WIFSIGNALED(status));
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << e.path();
        EXPECT_FALSE(fs::exists(Path("long.wav")));
    }
}

TEST_F(RenderFiles, TheOutputLastsAsLongAsTheInputAtAnyHostRate)
{
    const std::string in = WriteMono("voice.wav", lwtest::Sine(220, 44100, 132300, 0.3f), 44100);
    for (int rate : {8000, 22050, 48000, 96000}) {
        std::string err;
        const std::string out = Path("out-" + std::to_string(rate) + ".wav");
        ASSERT_EQ(Run("-q --host-rate " + std::to_string(rate) + " --tail 0.25 " + in + " " + out, err), 0) << err;
        // The input's length converted to the host rate plus the tail, each rounded: at 48000 Hz,
        // 132300 × 48000 / 44100 = 144000 plus 0.25 × 48000 = 12000, so 156000 frames.
        const auto expected = static_cast<size_t>(std::llround(132300.0 * rate / 44100.0) + std::llround(0.25 * rate));
        EXPECT_EQ(Read(out).Frames(), expected) << rate << " Hz";
    }
}
