// The tape recorder as our own app drives it: a long recording that is the
// unit's output sample for sample while the render thread neither allocates
// nor touches the disk; the states and their notices; playback into the
// output; the library's operations; AAC export with progress and cancel; a
// crash in the middle of a tape; a full disk.

#include "dsp/effects/CPeakLimiter.h"
#include "media/CReadAudioFile.h"
#include "plugin/CGlobals.h"
#include "storage/CFiles.h"
#include "support/AppUnit.h"
#include "support/AUTestHost.h"
#include "support/ChildTest.h"
#include "support/CountingNew.h"
#include "support/RecordingScreen.h"
#include "support/WatchedWavSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

using namespace lw;
using lwtest::AppUnit;
using lwtest::PumpUntil;
using lwtest::RecordingScreen;

namespace {

// 16-bit samples as the writer stores them.
int16_t Stored(float x)
{
    const float c = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
    return static_cast<int16_t>(c * 32767.0f);
}

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void Add(int16_t s)
    {
        for (int i = 0; i < 2; ++i) {
            h ^= static_cast<uint8_t>(static_cast<uint16_t>(s) >> (8 * i));
            h *= 1099511628211ull;
        }
    }
};

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

uint32_t DataBytes(const std::vector<uint8_t>& b)
{
    return b.size() < 44 ? 0 : (b[40] | b[41] << 8 | b[42] << 16 | static_cast<uint32_t>(b[43]) << 24);
}

std::vector<float> ReadStereo(const std::string& path, double& rate)
{
    CReadAudioFile f;
    std::vector<float> all;
    if (f.Open(path, 44100.0f, 2) == 0)
        return all;
    rate = f.FileSampleRate();
    std::vector<float> piece(2 * 4096);
    for (int n; (n = f.Read(piece.data(), 4096)) > 0;)
        all.insert(all.end(), piece.begin(), piece.begin() + 2 * n);
    return all;
}

} // namespace

// Ten minutes at 64-frame blocks, rendered on a thread of its own while the
// main thread runs the controller: the tape is the output, sample for sample
// (the output the limiter's look-ahead later).
TEST(TapeRecorder, TenMinutesAreTheOutputSampleForSampleWithoutAllocationOrFileCalls)
{
    AppUnit u(64);
    std::atomic<lwtest::WatchedWavSink*> sink{nullptr};
    u.c().SetTapeSinkFactory([&sink] {
        auto s = std::make_unique<lwtest::WatchedWavSink>();
        sink = s.get();
        return s;
    });
    u.c().tapeRec();
    ASSERT_EQ(u.c().State.Tape, FourCC("rec"));
    const std::string ID = *u.c().Settings.Tape_ID;

    constexpr int64_t kFrames = 600 * 44100 / 64 * 64; // ten minutes, in whole blocks
    // The tape is taken before the output's peak limiter, whose look-ahead
    // holds the output this many frames behind it.
    constexpr int64_t kLookAhead = CPeakLimiter::kLatency;
    Fnv expected;
    long allocations = 0;
    std::atomic<bool> done{false};
    std::thread::id renderThread;
    std::thread render([&] {
        renderThread = std::this_thread::get_id();
        std::vector<float> in(64), left(64), right(64);
        double phase = 0;
        for (int64_t pos = 0; pos < kFrames; pos += 64) {
            for (float& x : in) {
                x = static_cast<float>(0.3 * std::sin(phase));
                phase += 2 * M_PI * (220.0 + 6.0 * std::sin(static_cast<double>(pos) * 1e-4)) / 44100.0;
            }
            const float* input[2] = {in.data(), in.data()};
            float* output[2] = {left.data(), right.data()};
            lwtest::StartCountingAllocations();
            const auto status = u.host->Render(input, 64, output);
            allocations += lwtest::StopCountingAllocations();
            ASSERT_EQ(status, 0);
            for (int i = 0; i < 64; ++i) {
                if (pos + i < kLookAhead)
                    continue;
                expected.Add(Stored(left[static_cast<size_t>(i)]));
                expected.Add(Stored(right[static_cast<size_t>(i)]));
            }
            // An offline host may wait between blocks while the disk catches up;
            // the render call itself never does.
            while (u.c().tapeWriter()->pendingSamples() > CWavWriter::kRingSamples / 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done = true;
    });
    while (!done) {
        CMainQueue::Get().Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    render.join();
    ASSERT_NE(sink.load(), nullptr);
    EXPECT_FALSE(sink.load()->CalledOn(renderThread)) << "the render thread made a file call";
    u.c().tapeStop();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(u.c().tapeDroppedFrames(), 0);
    EXPECT_EQ(u.c().State.tape_rec_cnt, kFrames);

    // The file, read back in pieces.
    std::ifstream f(CUnitController::TAPE_Path(ID), std::ios::binary);
    uint8_t header[44];
    f.read(reinterpret_cast<char*>(header), 44);
    EXPECT_EQ(DataBytes(std::vector<uint8_t>(header, header + 44)), static_cast<uint32_t>(kFrames * 4));
    Fnv got;
    std::vector<int16_t> piece(1 << 16);
    int64_t samples = 0;
    while (f.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size() * 2)) || f.gcount() > 0) {
        const auto n = static_cast<size_t>(f.gcount() / 2);
        for (size_t i = 0; i < n; ++i)
            if (samples + static_cast<int64_t>(i) < 2 * (kFrames - kLookAhead))
                got.Add(piece[i]);
        samples += static_cast<int64_t>(n);
    }
    EXPECT_EQ(samples, 2 * kFrames);
    EXPECT_EQ(got.h, expected.h) << "the tape differs from the output";
    u.c().tapeDelete();
}

TEST(TapeRecorder, StatesNoticesAndTheLibrary)
{
    // Outside our own app every request is refused with the notice.
    {
        lwtest::AUTestHost plugin;
        RecordingScreen screen;
        plugin.controller->SetScreen(&screen);
        const size_t before = plugin.controller->Tapes.AsDictionary()->size();
        plugin.controller->tapeRec();
        plugin.controller->tapeSetState(FourCC("play"), std::string("0123"), true);
        EXPECT_EQ(plugin.controller->State.Tape, FourCC("off"));
        EXPECT_EQ(plugin.controller->Tapes.AsDictionary()->size(), before);
        ASSERT_GE(screen.texts.size(), 2u);
        EXPECT_EQ(screen.texts[0], "NO TAPE / IN AUDIO UNIT @4");
        plugin.controller->SetScreen(nullptr);
    }

    AppUnit u;
    u.c().tapeSetState(FourCC("off"), std::nullopt, false);
    u.c().tapePlay();
    EXPECT_TRUE(u.screen.Showed("FIRST SELECT / PLAYING TAPE @2004"));

    // Recording creates the record at once and keeps it where a crash
    // cannot lose it.
    u.c().tapeRec();
    ASSERT_EQ(u.c().State.Tape, FourCC("rec"));
    const std::string ID = *u.c().Settings.Tape_ID;
    ASSERT_TRUE(u.c().Tapes.Find(ID) && u.c().Tapes.Find(ID)->AsString());
    const std::string record = *u.c().Tapes.Find(ID)->AsString();
    EXPECT_TRUE(record.starts_with("NEW RECORDING|20")) << record;
    const std::vector<CLibraryItem> items = u.c().tapesLibraryItems();
    const auto item = std::find_if(items.begin(), items.end(), [&](const CLibraryItem& i) { return i.id == ID; });
    ASSERT_NE(item, items.end());
    EXPECT_EQ(item->lines, "NEW|RECORDING");
    EXPECT_TRUE(item->selected);
    EXPECT_EQ(item->spoken, "Tape NEW RECORDING, " + record.substr(record.rfind('|') + 1));
    u.c().tapeMore();
    EXPECT_TRUE(u.screen.Showed("FIRST STOP / RECORDING TAPE @2004"));
    EXPECT_TRUE(u.screen.menus.empty());

    const std::vector<float> tone = lwtest::Sine(440, 44100, 44100, 0.3);
    const lwtest::Stereo recorded = u.Render(tone);
    u.c().tapeStop();
    EXPECT_TRUE(u.screen.Showed("STOPPED / RECORDING TAPE @2003"));
    EXPECT_EQ(u.c().State.Tape, FourCC("off"));
    EXPECT_EQ(u.c().Settings.Tape_ID, ID);
    const std::optional<CPlist> saved = u.c().Defaults->ObjectForKey("Tapes");
    ASSERT_TRUE(saved && saved->Find(ID));
    EXPECT_NEAR(u.c().State.TapeDuration, 1.0, 0.01);

    // Playing: the tape comes out while the live voice is silent.
    u.c().tapePlay();
    ASSERT_EQ(u.c().State.Tape, FourCC("play"));
    // Offline, the render outruns the player's reading: like any offline
    // host, wait between blocks until the next one is read.
    lwtest::Stereo played;
    played.left.resize(3 * 44100);
    played.right.resize(3 * 44100);
    const std::vector<float> silence(512, 0.0f);
    for (size_t pos = 0; pos < played.left.size(); pos += 512) {
        CTapePlayer* player = u.c().tapePlayer();
        while (player && player->isPlaying() && !player->ReadyFor(512))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const float* in[2] = {silence.data(), silence.data()};
        float* out[2] = {played.left.data() + pos, played.right.data() + pos};
        ASSERT_EQ(u.host->Render(in, static_cast<uint32_t>(std::min<size_t>(512, played.left.size() - pos)), out), 0);
        CMainQueue::Get().Pump();
    }
    EXPECT_TRUE(PumpUntil([&] { return u.c().State.Tape == FourCC("off"); }));
    EXPECT_TRUE(u.screen.Showed("FINISHED / PLAYING TAPE @2003"));
    const size_t mid = 22050;
    const long lag = lwtest::BestLag(recorded.left, played.left, 4096);
    EXPECT_NEAR(lwtest::Db(lwtest::Rms(played.left.data() + mid + std::max(0L, -lag), 8192)
                    / lwtest::Rms(recorded.left.data() + mid, 8192)),
        0.0, 0.2);
    EXPECT_LT(lwtest::Rms(played.left.data() + 2 * 44100, 22050), 1e-4) << "the tape should have ended after 1 s";
    EXPECT_EQ(u.c().tapePlayer()->lateBlocks(), 0);

    // Seeking moves the position; pausing holds it.
    u.c().tapePlay();
    u.c().tapeSeek(0.5f);
    EXPECT_NEAR(u.c().State.TapePosition, 0.5, 0.01);
    u.c().tapeTogglePlayPause();
    EXPECT_EQ(u.c().State.Tape, FourCC("paus"));
    EXPECT_TRUE(u.screen.Showed("PAUSED / PLAYING TAPE @2001"));
    u.c().tapeStop();
    EXPECT_TRUE(u.screen.Showed("STOPPED / PLAYING TAPE @2001"));

    // Renaming: "|" becomes a blank, the name capitals; the dates stay.
    u.c().tapeRename();
    ASSERT_TRUE(u.screen.nameDone);
    EXPECT_EQ(u.screen.nameField, "Tape_Name");
    EXPECT_EQ(u.screen.nameText, "NEW RECORDING");
    u.screen.nameDone("a|b");
    const std::string renamed = *u.c().Tapes.Find(ID)->AsString();
    EXPECT_EQ(renamed.substr(0, 4), "A B|");
    EXPECT_EQ(renamed.substr(4), record.substr(std::string("NEW RECORDING|").size()));

    // The export menu's estimates and the export's file name.
    u.c().Tapes.Set(ID, CPlist("TAKE|2024-01-01 10:20:30.00|1 JAN 2024 - 10:20:30"));
    EXPECT_EQ(u.c().tapeExportName(".m4a"), "TAKE - 1 JAN 2024 - 10.20.30.m4a");
    u.c().State.TapeDuration = 60;
    u.c().tapeExport();
    ASSERT_FALSE(u.screen.menus.empty());
    const CMenu& menu = u.screen.menus.back();
    EXPECT_EQ(menu.title, "Export tape 'TAKE' \n 1 JAN 2024 - 10:20:30");
    ASSERT_EQ(menu.actions.size(), 5u);
    EXPECT_EQ(menu.actions[0].title, "Lossless WAV (~10.6 MB)");
    EXPECT_EQ(menu.actions[2].title, "Encoded AAC 128 kbps (~1.0 MB)");
    EXPECT_EQ(menu.actions[4].title, "Cancel");
    menu.actions[0].action(); // the WAV itself, under the export name
    EXPECT_EQ(std::filesystem::path(u.screen.shared).filename(), "TAKE - 1 JAN 2024 - 10.20.30.wav");
    EXPECT_EQ(ReadBytes(u.screen.shared), ReadBytes(CUnitController::TAPE_Path(ID)));
    EXPECT_EQ(u.c().State.Modal, 0);

    // Deleting takes the record and the file, and nothing else.
    u.c().tapeMore();
    ASSERT_EQ(u.screen.menus.back().actions[0].title, "Delete");
    u.screen.menus.back().actions[0].action();
    ASSERT_FALSE(u.screen.lastActions.empty());
    u.screen.lastActions[0].action();
    EXPECT_FALSE(u.c().Tapes.Find(ID));
    EXPECT_FALSE(CFiles::Exists(CUnitController::TAPE_Path(ID)));
    EXPECT_FALSE(u.c().Settings.Tape_ID);
}

TEST(TapeRecorder, AacExportReportsProgressAndCancelLeavesNothing)
{
    AppUnit u;
    u.c().tapeRec();
    const std::string ID = *u.c().Settings.Tape_ID;
    u.Render(lwtest::Sine(330, 44100, 20 * 44100, 0.3), {512});
    u.c().tapeStop();

    // Cancelled at once: no file anywhere.
    u.screen.texts.clear();
    u.c().tapeExportWithBitrate(128000);
    EXPECT_EQ(u.c().State.Modal, FourCC("taac"));
    u.c().tapeEncodingCancel();
    ASSERT_TRUE(PumpUntil([&] { return u.c().State.Modal == 0; }));
    EXPECT_TRUE(u.screen.Showed("CANCELLED / ENCODING @2005"));
    EXPECT_FALSE(CFiles::Exists(CFiles::TempPath("tmp.m4a")));
    EXPECT_TRUE(u.screen.shared.empty());

    u.c().tapeExportWithBitrate(128000);
    ASSERT_TRUE(PumpUntil([&] { return u.c().State.Modal == 0; }, 60.0));
    bool percent = false;
    for (const std::string& t : u.screen.texts)
        percent = percent || (t.find("% / ENCODING @2005") != std::string::npos);
    EXPECT_TRUE(percent) << "no progress was shown";
    ASSERT_TRUE(u.screen.shared.ends_with(".m4a")) << u.screen.shared;
    double tapeRate = 0, aacRate = 0;
    const std::vector<float> wav = ReadStereo(CUnitController::TAPE_Path(ID), tapeRate);
    const std::vector<float> aac = ReadStereo(u.screen.shared, aacRate);
    EXPECT_EQ(aacRate, 44100.0);
    EXPECT_NEAR(static_cast<double>(aac.size()) / 2, static_cast<double>(wav.size()) / 2, 1024);
    EXPECT_NEAR(lwtest::Db(lwtest::Rms(aac) / lwtest::Rms(wav)), 0.0, 0.5);
    std::filesystem::remove(u.screen.shared);
    u.c().tapeDelete();
}

TEST(TapeRecorder, ImportTakesAudioFromThePasteboardAsAStereoTape)
{
    AppUnit u;
    const CPlist before = u.c().Tapes;
    EXPECT_FALSE(u.c().tapeImport()) << "an empty pasteboard imports nothing";

    // A 48 kHz mono recording, as another program would copy it.
    const std::string source = CFiles::TempPath("paste-source.wav");
    {
        CWavWriter w;
        ASSERT_TRUE(w.open(source, 48000.0f, 1));
        const std::vector<float> tone = lwtest::Sine(440, 48000, 48000, 0.4);
        w.writeDataFlt(tone.data(), static_cast<int>(tone.size()));
        w.close();
    }
    u.screen.pasteboard["public.audio"] = ReadBytes(source);
    const std::optional<std::string> imported = u.c().tapeImport();
    ASSERT_TRUE(imported);
    const std::string ID = *imported;
    ASSERT_TRUE(u.c().Tapes.Find(ID));
    EXPECT_TRUE(u.c().Defaults->ObjectForKey("Tapes")->Find(ID)) << "the new tape is in the shared library";
    const std::vector<uint8_t> b = ReadBytes(CUnitController::TAPE_Path(ID));
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(b[22], 2);                     // stereo
    EXPECT_EQ(b[24] | b[25] << 8, 44100);    // at 44.1 kHz
    EXPECT_EQ(b[34], 16);                    // in 16 bits
    EXPECT_NEAR(DataBytes(b) / 4.0, 44100, 64);
    EXPECT_FALSE(CFiles::Exists(CFiles::TempPath("tmp")));
    u.c().tapeSetState(FourCC("off"), ID, false);
    u.c().tapeDelete();

    // Audio that cannot be read: an error, and no tape that plays as nothing.
    u.screen.pasteboard["public.audio"] = {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'};
    EXPECT_FALSE(u.c().tapeImport());
    EXPECT_TRUE(u.screen.Showed("ERROR / IMPORTING TAPE @2010"));
    for (const auto& [id, record] : *u.c().Tapes.AsDictionary())
        EXPECT_TRUE(before.Find(id) || CFiles::Exists(CUnitController::TAPE_Path(id))) << "a tape without audio: " << id;
    std::filesystem::remove(source);
}

// The child records, waits until the audio is on the disk, and is killed.
TEST(TapeRecorder, DISABLED_RecordAndGetKilled)
{
    AppUnit u;
    u.c().tapeRec();
    ASSERT_EQ(u.c().State.Tape, FourCC("rec"));
    u.Render(lwtest::Sine(440, 44100, 2 * 44100, 0.3), {256});
    while (u.c().tapeWriter()->pendingSamples() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the last append lands
    std::ofstream(std::getenv("LW_CHILD_TAPE")) << *u.c().Settings.Tape_ID;
    ::kill(::getpid(), SIGKILL);
}

// The next start: the library's tapes are looked over once per process.
TEST(TapeRecorder, DISABLED_StartAgain)
{
    AppUnit u;
    std::ifstream idFile(std::getenv("LW_CHILD_TAPE"));
    std::string ID;
    idFile >> ID;
    ASSERT_TRUE(u.c().Tapes.Find(ID)) << "the tape's record was lost";
    const std::vector<uint8_t> b = ReadBytes(CUnitController::TAPE_Path(ID));
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(DataBytes(b), 2u * 44100 * 4);
    double rate = 0;
    const std::vector<float> audio = ReadStereo(CUnitController::TAPE_Path(ID), rate);
    EXPECT_EQ(audio.size(), 2u * 2 * 44100);
    u.c().tapeSetState(FourCC("off"), ID, false);
    EXPECT_NEAR(u.c().State.TapeDuration, 2.0, 0.01);
    u.c().tapeDelete();
}

TEST(TapeRecorder, AKilledRecordingIsReadableAfterTheNextStart)
{
    lwtest::AUTestHost here; // this process's library, to see it is not damaged
    const CPlist presets = here.controller->PresetLibrary.Presets;
    const std::string idFile = (std::filesystem::temp_directory_path() / ("lw-killed-tape-" + std::to_string(::getpid()))).string();
    std::filesystem::remove(idFile);
    lwtest::RunTestInChild("TapeRecorder.DISABLED_RecordAndGetKilled", "LW_CHILD_TAPE", idFile);
    ASSERT_TRUE(std::filesystem::exists(idFile)) << "the recording child did not get as far as recording";
    std::string ID;
    std::ifstream(idFile) >> ID;
    EXPECT_EQ(DataBytes(ReadBytes(CUnitController::TAPE_Path(ID))), 0u) << "the killed recording should have no header yet";
    EXPECT_TRUE(lwtest::RunTestInChild("TapeRecorder.DISABLED_StartAgain", "LW_CHILD_TAPE", idFile));
    here.controller->globalsReceiveMessage("Presets Tapes", false);
    for (const auto& [id, preset] : *presets.AsDictionary())
        EXPECT_TRUE(here.controller->PresetLibrary.Presets.Find(id)) << "a preset went missing: " << id;
    std::filesystem::remove(idFile);
}

// A full disk in the middle of a tape: the recording stops with its error,
// what was written stays a good WAV, and the library is otherwise untouched.
TEST(TapeRecorder, AFullDiskStopsTheTapeAndKeepsWhatWasWritten)
{
    AppUnit u;
    // Another tape, which must come through untouched.
    u.c().tapeRec();
    const std::string other = *u.c().Settings.Tape_ID;
    u.Render(lwtest::Sine(220, 44100, 44100, 0.3));
    u.c().tapeStop();
    const std::vector<uint8_t> otherBytes = ReadBytes(CUnitController::TAPE_Path(other));

    // Where the machine lets us, a real full file system would be the
    // library's; the unit decides where its library is once per process, so
    // the full disk here is the writer's file with a capacity.
    u.c().SetTapeSinkFactory([] {
        auto s = std::make_unique<lwtest::WatchedWavSink>();
        s->capacity = 44 + 4 * 30000;
        return s;
    });
    u.screen.texts.clear();
    u.c().tapeRec();
    const std::string ID = *u.c().Settings.Tape_ID;
    u.Render(lwtest::Sine(440, 44100, 3 * 44100, 0.3), {256});
    EXPECT_TRUE(PumpUntil([&] { return u.c().State.Tape == FourCC("off"); }));
    u.c().SetTapeSinkFactory(nullptr);
    EXPECT_TRUE(u.screen.Showed("ERROR / RECORDING TAPE @2010"));
    EXPECT_EQ(u.c().tapeError(), "No space left on device");
    const std::vector<uint8_t> b = ReadBytes(CUnitController::TAPE_Path(ID));
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(DataBytes(b), 4u * 30000);
    EXPECT_TRUE(u.c().Tapes.Find(ID));
    EXPECT_EQ(ReadBytes(CUnitController::TAPE_Path(other)), otherBytes);
    u.c().tapeDelete();
    u.c().tapeSetState(FourCC("off"), other, false);
    u.c().tapeDelete();
}

// The child's library lies on a small file system of its own: it records
// until that is full.
TEST(TapeRecorder, DISABLED_RecordOntoAFullFileSystem)
{
    AppUnit u(4096);
    u.c().tapeRec();
    ASSERT_EQ(u.c().State.Tape, FourCC("rec"));
    const std::string ID = *u.c().Settings.Tape_ID;
    const std::vector<float> second = lwtest::Sine(440, 44100, 44100, 0.3);
    for (int s = 0; s < 400 && u.c().State.Tape == FourCC("rec"); ++s) {
        u.Render(second, {4096});
        while (u.c().tapeWriter() && u.c().tapeWriter()->pendingSamples() > CWavWriter::kRingSamples / 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(PumpUntil([&] { return u.c().State.Tape == FourCC("off"); }));
    EXPECT_TRUE(u.screen.Showed("ERROR / RECORDING TAPE @2010"));
    ASSERT_FALSE(u.screen.alerts.empty());
    EXPECT_TRUE(u.screen.alerts.back().starts_with("Warning:")) << "the storage warning follows the error";
    const std::vector<uint8_t> b = ReadBytes(CUnitController::TAPE_Path(ID));
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_GT(DataBytes(b), 40u * 44100 * 4) << "the part written before the disk filled is kept";
    EXPECT_EQ(DataBytes(b) % 4, 0u);
    double rate = 0;
    EXPECT_EQ(ReadStereo(CUnitController::TAPE_Path(ID), rate).size(), DataBytes(b) / 2);
    // Recording again is refused while the disk is full.
    u.c().tapeRec();
    EXPECT_NE(u.c().State.Tape, FourCC("rec"));
    u.c().tapeSetState(FourCC("off"), ID, false);
    u.c().tapeDelete();
}

TEST(TapeRecorder, AFullFileSystemStopsTheTapeWithItsError)
{
    char folder[] = "/tmp/lw-full-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    // Just over the 32 MB the recorder wants free before it starts (and the
    // factory samples the unit puts into a new library).
    if (::mount("tmpfs", folder, "tmpfs", 0, "size=40m") != 0) {
        const int error = errno;
        ::rmdir(folder);
        GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(error)
                     << "); the full disk is covered by the writer's failing file";
    }
    EXPECT_TRUE(lwtest::RunTestInChild("TapeRecorder.DISABLED_RecordOntoAFullFileSystem", "XDG_DATA_HOME", folder));
    ::umount2(folder, MNT_DETACH);
    ::rmdir(folder);
}
