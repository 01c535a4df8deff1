// larkwell-render with presets, MIDI files and automation, driven as a user
// would: files in, files out, exit codes, the printed event schedule.

#include "dsp/effects/CPeakLimiter.h"
#include "support/RenderFixture.h"
#include "support/Signals.h"
#include "sys/archive/PlistXml.h"
#include "sys/codec/AudioFile.h"
#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace lw;

namespace {

class RenderEvents : public lwtest::RenderFixture {
protected:
    std::vector<float> input;
    std::string source;

    void SetUp() override
    {
        RenderFixture::SetUp();
        input = lwtest::Sine(440, 44100, 44100, 0.4);
        source = WriteMono("in.wav", input, 44100);
    }

    int Run(const std::string& args, std::string& out, std::string& err)
    {
        return RenderFixture::Run("-q " + args, out, err);
    }

    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream f(Path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// A format 1 file at 480 ticks per quarter: 120 bpm, 60 bpm from the second
// beat; a note at beat 1 (0.5 s), its release by running status and a pitch
// bend at beat 2 (1.0 s), a controller at beat 3 (2.0 s).
std::vector<uint8_t> SmallSong()
{
    return {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
        'M', 'T', 'r', 'k', 0, 0, 0, 19,
        0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,
        0x87, 0x40, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40,
        0x00, 0xFF, 0x2F, 0,
        'M', 'T', 'r', 'k', 0, 0, 0, 22,
        0x83, 0x60, 0x93, 57, 90,
        0x83, 0x60, 57, 0,
        0x00, 0xE3, 0x00, 0x50,
        0x83, 0x60, 0xB3, 1, 64,
        0x00, 0xFF, 0x2F, 0,
    };
}

} // namespace

// In arpeggio mode with no key latched the arpeggiator's gate stays closed
// and the voice is silent, so the output is the dry share
// (1 - VoiceVocoderMix) of the input: the automated mix shows exactly when it
// lands. The centred pan holds everything 20 samples back, the output
// limiter's look-ahead 64 more.
constexpr size_t kOutputDelay = 20 + CPeakLimiter::kLatency;

TEST_F(RenderEvents, AutomationAppliesAtItsTime)
{
    std::string out, err;
    ASSERT_EQ(Run("--set KeyMode=arp --keys '' --automate VoMi=0@0.5 --automate VoMi=1@0.75 " + source + " " + Path("out.wav"), out, err), 0) << err;
    const auto x = Left(Path("out.wav"));
    ASSERT_EQ(x.size(), input.size());
    size_t first = x.size(), last = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f) {
            first = std::min(first, i);
            last = i;
        }
    // The engine applies an event before the 128-frame sub-block that ends
    // at or after it.
    EXPECT_GT(first, 22050u - 128 + kOutputDelay);
    EXPECT_LE(first, 22050u + kOutputDelay);
    EXPECT_GE(last, 33075u - 128 + kOutputDelay);
    EXPECT_LT(last, 33075u + kOutputDelay);
    for (size_t i = 22050 + kOutputDelay; i < 33075 - 128; ++i)
        ASSERT_EQ(x[i], input[i - kOutputDelay]) << i;
}

TEST_F(RenderEvents, ExportedPresetRestoresTheRender)
{
    std::string out, err;
    const std::string preset = Path("start.plist");
    ASSERT_EQ(Run("--set VoiceVocoderMix=0 --set Output_Gain=0.25 --set Panel_Top=scop --export-preset " + preset + " "
                  + source + " " + Path("a.wav"), out, err), 0) << err;
    const auto tree = ReadPlistXmlFile(preset, err);
    ASSERT_TRUE(tree) << err;
    const CPlist* p = tree->Find("Preset");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Find("VoiceVocoderMix")->DoubleValue(), 0.0);
    EXPECT_EQ(p->Find("OutputGain")->DoubleValue(), 0.25);
    EXPECT_EQ(tree->Find("Globals")->Find("Panel Top")->Int32Value(), FourCC("scop"));
    for (const char* section : {"Version", "Globals", "Sample Select", "Sample Transport"})
        EXPECT_NE(tree->Find(section), nullptr) << section;

    // The preset alone renders the same; --set after it still wins; and it
    // exports again unchanged.
    ASSERT_EQ(Run("--preset " + preset + " --export-preset " + Path("again.plist") + " " + source + " " + Path("b.wav"), out, err), 0) << err;
    EXPECT_EQ(Left(Path("b.wav")), Left(Path("a.wav")));
    EXPECT_EQ(Slurp(Path("again.plist")), Slurp(preset));
    ASSERT_EQ(Run("--preset " + preset + " --set Output_Gain=0.5 " + source + " " + Path("c.wav"), out, err), 0) << err;
    const auto c = Left(Path("c.wav"));
    ASSERT_EQ(c.size(), input.size());
    for (size_t i = 22050; i < c.size(); ++i) // the dry input, once gate and auto gain have settled
        ASSERT_EQ(c[i], input[i - kOutputDelay]) << i;

    // A hand-written preset needs only the version and its sections.
    CPlist handmade;
    CPlist version, globals;
    version.Set("TarvData", CPlist("LW4.0"));
    globals.Set("Panel Bottom", CPlist("1935896432")); // a number as text reads as the number
    handmade.Set("Version", version);
    handmade.Set("Globals", globals);
    ASSERT_TRUE(WritePlistXmlFile(Path("hand.plist"), handmade, err)) << err;
    ASSERT_EQ(Run("--preset " + Path("hand.plist") + " --export-preset " + Path("hand-out.plist") + " " + source + " "
                  + Path("d.wav"), out, err), 0) << err;
    const auto handOut = ReadPlistXmlFile(Path("hand-out.plist"), err);
    ASSERT_TRUE(handOut) << err;
    EXPECT_EQ(handOut->Find("Globals")->Find("Panel Bottom")->Int32Value(), FourCC("scop"));
}

TEST_F(RenderEvents, MidiFileEventsAreScheduledAtTheirSampleTimes)
{
    WriteBytes("song.mid", SmallSong());
    std::string out, err;
    ASSERT_EQ(Run("--list-events --tail 0.5 --midi " + Path("song.mid") + " --automate DeMi=0.5@0.25 " + source + " " + Path("out.wav"), out, err), 0)
        << err;
    EXPECT_EQ(out, "11025 para DeMi 0.5\n"
                   "22050 midi 93 57 90\n"
                   "44100 midi 93 57 0\n"
                   "44100 midi E3 0 80\n")
        << "the controller at 2 s lies beyond the render";

    // A host at 48 kHz counts in its own samples.
    ASSERT_EQ(Run("--list-events --host-rate 48000 --midi " + Path("song.mid") + " --tail 1.5 " + source + " " + Path("out.wav"), out, err), 0)
        << err;
    EXPECT_EQ(out, "24000 midi 93 57 90\n"
                   "48000 midi 93 57 0\n"
                   "48000 midi E3 0 80\n"
                   "96000 midi B3 1 64\n");
}

// A program change in the MIDI file picks a preset from the library in the
// middle of the render, as it does in a host: what plays before it stays as
// it was, what follows it is the preset's.
TEST_F(RenderEvents, AProgramChangeSelectsItsPresetAtItsTime)
{
    const std::vector<uint8_t> programChange = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
        'M', 'T', 'r', 'k', 0, 0, 0, 8,
        0x83, 0x60, 0xC0, 3, // at 0.5 s
        0x00, 0xFF, 0x2F, 0,
    };
    WriteBytes("program.mid", programChange);
    std::string out, err;
    ASSERT_EQ(Run(source + " " + Path("plain.wav"), out, err), 0) << err;
    ASSERT_EQ(Run("--midi " + Path("program.mid") + " " + source + " " + Path("changed.wav"), out, err), 0) << err;
    const auto plain = Left(Path("plain.wav"));
    const auto changed = Left(Path("changed.wav"));
    ASSERT_EQ(plain.size(), changed.size());
    size_t first = plain.size();
    for (size_t i = 0; i < plain.size() && first == plain.size(); ++i)
        if (plain[i] != changed[i])
            first = i;
    EXPECT_GT(first, 22050u - 128) << "nothing changes before the program change";
    EXPECT_LT(first, 22050u + 2048) << "the preset lands within a few blocks of its time";
    double difference = 0.0, level = 0.0;
    for (size_t i = 33075; i < plain.size(); ++i) {
        difference += (plain[i] - changed[i]) * (plain[i] - changed[i]);
        level += plain[i] * plain[i];
    }
    EXPECT_GT(difference, 0.01 * level) << "the preset sounds different from the defaults";
}

TEST_F(RenderEvents, BrokenPresetsAndMidiFilesAreRefused)
{
    std::string error;
    {
        std::ofstream text(Path("notes.txt"));
        text << "not a property list\n";
    }
    CPlist noVersion;
    noVersion.Set("Preset", CPlist());
    ASSERT_TRUE(WritePlistXmlFile(Path("old.plist"), noVersion, error));
    CPlist wrongVersion;
    CPlist v;
    v.Set("TarvData", CPlist("LW3.0"));
    wrongVersion.Set("Version", v);
    ASSERT_TRUE(WritePlistXmlFile(Path("v3.plist"), wrongVersion, error));
    {
        std::ofstream nul(Path("nul.plist"), std::ios::binary);
        nul << std::string("<?xml version=\"1.0\"?><plist><dict><key>Name</key><string>a\0b</string></dict></plist>", 84);
    }
    std::vector<uint8_t> song = SmallSong();
    WriteBytes("cut.mid", std::vector<uint8_t>(song.begin(), song.end() - 6));
    std::vector<uint8_t> format2 = song;
    format2[9] = 2;
    WriteBytes("format2.mid", format2);

    const std::string out = Path("out.wav");
    const struct {
        std::string args;
        std::string mentions;
    } cases[] = {
        {"--preset " + Path("notes.txt"), "notes.txt"},
        {"--preset " + Path("missing.plist"), "missing.plist"},
        {"--preset " + Path("old.plist"), "old.plist"},
        {"--preset " + Path("v3.plist"), "v3.plist"},
        {"--preset " + Path("nul.plist"), "NUL"},
        {"--midi " + Path("cut.mid"), "cut.mid"},
        {"--midi " + Path("format2.mid"), "format 2"},
        {"--midi " + Path("notes.txt"), "notes.txt"},
        {"--export-preset /nonexistent-folder/x.plist", "/nonexistent-folder/x.plist"},
        {"--automate VoMi=0.5", "ADDRESS=VALUE@SECONDS"},
        {"--automate Eq24=0.5@1", "Eq24"},
        {"--automate Delay_Mix=0.5@1", "Delay_Mix"},
        {"--automate DeMi=x@1", "DeMi=x@1"},
        {"--automate DeMi=1@-2", "DeMi=1@-2"},
    };
    for (const auto& c : cases) {
        std::string stdoutText, err;
        EXPECT_NE(Run(c.args + " " + source + " " + out, stdoutText, err), 0) << c.args;
        EXPECT_EQ(err.rfind("larkwell-render: error: ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(out)) << c.args;
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << c.args;
    }
}
