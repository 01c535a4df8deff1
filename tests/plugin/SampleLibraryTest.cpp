// The sample library as our own app drives it: recording and importing new
// samples through the engine, the import's refusals, the library's
// operations (delete with linked presets, duplicate whole and from the
// selection, export, rename, favourites), key triggers playing the sample,
// and the factory samples coming back when their files are gone.

#include "media/CReadAudioFile.h"
#include "media/CWavWriter.h"
#include "plugin/CGlobals.h"
#include "storage/CFiles.h"
#include "storage/Identifiers.h"
#include "support/AppUnit.h"
#include "support/AUTestHost.h"
#include "support/ChildTest.h"
#include "support/RecordingScreen.h"
#include "sys/assets/CAssets.h"
#include "sys/defaults/CUserDefaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

using namespace lw;
using lwtest::PumpUntil;
using lwtest::RecordingScreen;

namespace {

// In sampler mode, with the helpers that make samples.
struct AppUnit : lwtest::AppUnit {
    explicit AppUnit(uint32_t maxFrames = 512) : lwtest::AppUnit(maxFrames)
    {
        controller->setEffectivePlayMode(FourCC("samp"), false);
    }

    // Renders silence until the import is over, waiting for the reader as
    // an offline host must.
    bool RenderImport()
    {
        const std::vector<float> block(256, 0.0f);
        for (int i = 0; i < 200000 && c().State.Sampler == FourCC("impo"); ++i) {
            for (int w = 0; w < 2000 && !c().sampleImportReader().ReadyFor(256); ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Render(block);
        }
        return PumpUntil([&] { return c().State.Sampler == FourCC("off"); });
    }

    // A new sample from a sung tone of this length, recorded through the engine.
    std::string Record(double seconds, double hz = 220)
    {
        EXPECT_TRUE(c().samplerRecord());
        const std::string ID = *c().Settings.Sample_ID;
        Render(Sung(seconds, hz));
        c().samplerFinishAll();
        return ID;
    }

    static std::vector<float> Sung(double seconds, double hz)
    {
        std::vector<float> x(static_cast<size_t>(seconds * 44100));
        for (size_t i = 0; i < x.size(); ++i) {
            const double t = static_cast<double>(i) / 44100;
            x[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * hz * t) + 0.15 * std::sin(4 * M_PI * hz * t)
                + 0.08 * std::sin(6 * M_PI * hz * t));
        }
        return x;
    }
};

std::string WriteStereoWav(const std::string& name, double rate, double seconds)
{
    const std::string path = CFiles::TempPath(name);
    CWavWriter w;
    EXPECT_TRUE(w.open(path, static_cast<float>(rate), 2));
    std::vector<float> x(2 * static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < x.size() / 2; ++i)
        x[2 * i] = x[2 * i + 1] = static_cast<float>(0.4 * std::sin(2 * M_PI * 330 * static_cast<double>(i) / rate));
    w.writeDataFlt(x.data(), static_cast<int>(x.size()));
    w.close();
    return path;
}

bool SampleFilesExist(const std::string& ID)
{
    return CFiles::Exists(CUnitController::FLS_Path(ID)) || CFiles::Exists(CUnitController::VOL_Path(ID));
}

int64_t SampleLength(const std::string& ID)
{
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(CUnitController::FLS_Path(ID), ec);
    return ec ? -1 : static_cast<int64_t>(bytes / sizeof(float));
}

} // namespace

TEST(SampleLibrary, RecordingShowsItsLengthAndLeavesTheNewSampleSelected)
{
    AppUnit u;
    const std::string ID = u.Record(2.5);
    EXPECT_TRUE(u.screen.Showed("2.5 s / RECORDED @2003"));
    EXPECT_EQ(u.c().State.Sampler, FourCC("off"));
    EXPECT_EQ(u.c().Settings.Sample_ID, ID);
    EXPECT_EQ(u.c().Settings.Sample_Name, "NEW SAMPLE");
    EXPECT_FLOAT_EQ(u.c().Settings.Sample_LoopStart, 0.333f);
    EXPECT_FLOAT_EQ(u.c().Settings.Sample_LoopEnd, 0.666f);
    EXPECT_NEAR(static_cast<double>(SampleLength(ID)), 2.5 * 44100, 256);
    const CPlist* stored = u.c().Samples.Find(ID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored->Find("Sample Settings")->Find("Name")->AsString(), "NEW SAMPLE");
    // Every instance finds it in the shared defaults.
    const std::optional<CPlist> shared = u.c().Defaults->ObjectForKey("Samples");
    ASSERT_TRUE(shared && shared->Find(ID));
    u.c().samplerDelete(ID);
    EXPECT_FALSE(SampleFilesExist(ID));
}

TEST(SampleLibrary, AStereoFileAt48kHzImportsAsA44kHzMonoSampleAndEndsByItself)
{
    AppUnit u;
    const std::string path = WriteStereoWav("tone48.wav", 48000, 1.0);
    const std::string ID = RandomID_Hex128();
    ASSERT_TRUE(u.c().samplerImportFile(path, "TONE48.WAV", ID));
    EXPECT_EQ(u.c().State.Sampler, FourCC("impo"));
    EXPECT_EQ(u.c().State.Modal, FourCC("snew"));
    ASSERT_TRUE(u.RenderImport());
    EXPECT_TRUE(u.screen.Showed("1.0 s / IMPORTED @2003"));
    EXPECT_EQ(u.c().Settings.Sample_Name, "TONE48");
    EXPECT_EQ(u.c().State.Modal, 0);
    EXPECT_NEAR(static_cast<double>(SampleLength(ID)), 44100, 300);
    EXPECT_EQ(u.c().sampleImportReader().LateBlocks(), 0);
    u.c().samplerDelete(ID);
    CFiles::Delete(path);
}

// Files that hold no audio leave nothing behind: no entry, no files, the alert.
TEST(SampleLibrary, ImportRefusesBrokenAndEmptyFilesLeavingNothing)
{
    AppUnit u;
    const std::string broken = CFiles::TempPath("broken.wav");
    ASSERT_TRUE(CFiles::Write(broken, std::vector<uint8_t>{'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E', 9, 9}, true));
    const std::string empty = WriteStereoWav("empty.wav", 44100, 0.0);
    const std::string missing = CFiles::TempPath("not-there.wav");
    for (const std::string& path : {broken, empty, missing}) {
        SCOPED_TRACE(path);
        const size_t before = u.c().Samples.Count();
        u.screen.alerts.clear();
        const std::string ID = RandomID_Hex128();
        EXPECT_FALSE(u.c().samplerImportFile(path, "X.WAV", ID));
        ASSERT_EQ(u.screen.alerts.size(), 1u);
        EXPECT_EQ(u.screen.alerts[0], "Audio file failed to import, because no audio samples could be read.||Ok");
        EXPECT_EQ(u.c().Samples.Count(), before);
        EXPECT_FALSE(SampleFilesExist(ID));
        EXPECT_NE(u.c().State.Sampler, FourCC("impo"));
    }
    CFiles::Delete(broken);
    CFiles::Delete(empty);
}

// Six hours of audio (a sparse file: the header says so, the disk holds
// almost nothing) on a library with far less room: refused before anything
// is written, with the storage warning.
TEST(SampleLibrary, DISABLED_SixHoursOnASmallDisk)
{
    AppUnit u;
    const std::string path = std::string(std::getenv("XDG_DATA_HOME")) + "/six-hours.wav";
    const uint64_t frames = 6ull * 3600 * 44100;
    const uint64_t dataBytes = frames * 2 * 2;
    std::vector<uint8_t> header(44);
    WavHeader16(header.data(), 2, 44100, dataBytes);
    ASSERT_TRUE(CFiles::Write(path, header, true));
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(44 + dataBytes)), 0);
    const size_t before = u.c().Samples.Count();
    const std::string ID = RandomID_Hex128();
    EXPECT_FALSE(u.c().samplerImportFile(path, "SIX HOURS.WAV", ID));
    ASSERT_FALSE(u.screen.alerts.empty());
    EXPECT_TRUE(u.screen.alerts.back().starts_with("Warning:"));
    EXPECT_EQ(u.c().Samples.Count(), before);
    EXPECT_FALSE(SampleFilesExist(ID));
    CFiles::Delete(path);
}

TEST(SampleLibrary, SixHoursAreRefusedOnADiskWithoutRoomForThem)
{
    char folder[] = "/tmp/lw-small-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    // Room for the unit's reserve and some, far from 6 hours of samples.
    if (::mount("tmpfs", folder, "tmpfs", 0, "size=200m") != 0) {
        const int error = errno;
        ::rmdir(folder);
        GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(error) << ")";
    }
    EXPECT_TRUE(lwtest::RunTestInChild("SampleLibrary.DISABLED_SixHoursOnASmallDisk", "XDG_DATA_HOME", folder));
    ::umount2(folder, MNT_DETACH);
    ::rmdir(folder);
}

TEST(SampleLibrary, DeletingWarnsOfLinkedPresetsAndRemovesTheLinks)
{
    AppUnit u;
    const std::string ID = u.Record(0.5);
    EXPECT_EQ(u.c().samplerDeleteMessage(), "Are you sure? This action cannot be undone.");
    // Three presets play this sample.
    std::vector<std::string> presets;
    for (const char* name : {"AAA LINKED ONE", "AAA LINKED TWO", "AAA LINKED THREE"}) {
        const std::string pid = RandomID_Hex128();
        CPlist preset;
        preset.Set("Name", CPlist(std::string(name)));
        CPlist select;
        select.Set("ID", CPlist(ID));
        CPlist record;
        record.Set("Preset", preset);
        record.Set("Sample Select", select);
        u.c().PresetLibrary.Presets.Set(pid, record);
        presets.push_back(pid);
    }
    const std::string message = u.c().samplerDeleteMessage();
    EXPECT_TRUE(message.starts_with("Are you sure? This action cannot be undone.\n\nThis sample is currently linked to preset '"));
    EXPECT_TRUE(message.ends_with("' and 2 other presets. These links will also be deleted.")) << message;
    u.c().samplerDeletePopup();
    ASSERT_EQ(u.screen.lastActions.size(), 2u);
    EXPECT_EQ(u.screen.lastActions[0].title, "Delete");
    u.screen.lastActions[0].action();
    EXPECT_FALSE(u.c().Samples.Find(ID));
    EXPECT_FALSE(SampleFilesExist(ID));
    EXPECT_FALSE(u.c().Settings.Sample_ID);
    for (const std::string& pid : presets) {
        EXPECT_FALSE(u.c().PresetLibrary.Presets.Find(pid)->Find("Sample Select"));
        u.c().PresetLibrary.Presets.AsDictionary()->erase(pid);
    }
    // The shared library is every test's: it keeps none of these.
    u.c().globalsSave({"Presets"});
}

TEST(SampleLibrary, DuplicatesKeepTheNameAndASelectionBecomesASampleOfItsOwn)
{
    AppUnit u;
    const std::string source = u.Record(4.0);
    u.c().samplerRenameTo(source, "MY|VOICE");
    EXPECT_EQ(u.c().Settings.Sample_Name, "MY VOICE");

    u.c().samplerDuplicate();
    const std::string copy = *u.c().Settings.Sample_ID;
    EXPECT_NE(copy, source);
    EXPECT_EQ(u.c().Settings.Sample_Name, "MY VOICE");
    EXPECT_EQ(SampleLength(copy), SampleLength(source));

    u.c().samplerInitForPlay(source);
    u.c().Settings.Sample_Start = 0.25f;
    u.c().Settings.Sample_End = 0.75f;
    u.c().samplerSaveSettings();
    ASSERT_TRUE(u.c().samplerHasSelection());
    u.c().samplerDuplicateFromSelection();
    const std::string cut = *u.c().Settings.Sample_ID;
    EXPECT_NE(cut, source);
    EXPECT_EQ(u.c().Settings.Sample_Name, "MY VOICE (SELECTION)");
    EXPECT_NEAR(static_cast<double>(SampleLength(cut)), static_cast<double>(SampleLength(source)) / 2, 2);
    EXPECT_NEAR(u.c().Settings.Sample_LoopStart, 0.166, 0.002);
    EXPECT_NEAR(u.c().Settings.Sample_LoopEnd, 0.832, 0.002);
    EXPECT_FLOAT_EQ(u.c().Settings.Sample_Start, 0.0f);
    EXPECT_FLOAT_EQ(u.c().Settings.Sample_End, 1.0f);
    // The source keeps its own selection.
    EXPECT_FLOAT_EQ(u.c().Samples.Find(source)->Find("Sample Settings")->Find("Transport")->Find("Sample Transport")->Find("Start")->DoubleValue(), 0.25);
    // The cut's level file is its own: as many rows as its samples make.
    EXPECT_TRUE(CFiles::Exists(CUnitController::VOL_Path(cut)));
    for (const std::string& ID : {source, copy, cut})
        u.c().samplerDelete(ID);
}

TEST(SampleLibrary, ExportWritesTheSampleAsMonoWavWithoutPeriodMarks)
{
    AppUnit u;
    const std::string ID = u.Record(1.0);
    u.c().samplerExport();
    ASSERT_FALSE(u.screen.shared.empty());
    EXPECT_EQ(u.screen.sharedType, "SAMPLE");
    EXPECT_TRUE(u.screen.shared.ends_with("Sample NEW SAMPLE.wav"));
    CReadAudioFile wav;
    ASSERT_EQ(wav.Open(u.screen.shared, 44100, 1), SampleLength(ID));
    EXPECT_EQ(wav.FileSampleRate(), 44100);
    // The marks sit in the floats' lowest bit; what is exported is the
    // sound: 16-bit values of the float samples.
    std::ifstream fls(CUnitController::FLS_Path(ID), std::ios::binary);
    std::vector<float> raw(static_cast<size_t>(SampleLength(ID)));
    fls.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size() * sizeof(float)));
    std::vector<float> back(raw.size());
    ASSERT_EQ(wav.Read(back.data(), static_cast<int>(back.size())), static_cast<int>(back.size()));
    double worst = 0;
    for (size_t i = 0; i < raw.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(back[i]) - raw[i]));
    EXPECT_LT(worst, 2.0 / 32767);
    u.c().samplerDelete(ID);
}

TEST(SampleLibrary, FavouritesListTheCurrentSampleAndRenamingSortsByDate)
{
    AppUnit u;
    const std::string a = u.Record(0.3);
    const std::string b = u.Record(0.3);
    u.c().samplerRenameTo(b, "ZZZ SAME NAME");
    u.c().samplerInitForPlay(a);
    u.c().samplerRenameTo(a, "ZZZ SAME NAME");
    auto order = [&] {
        std::vector<std::string> ids;
        for (const CLibraryItem& item : u.c().samplesLibraryItems())
            if (item.id == a || item.id == b)
                ids.push_back(item.id);
        return ids;
    };
    // Renamed last, a sorts after b.
    EXPECT_EQ(order(), (std::vector<std::string>{b, a}));

    u.c().samplerToggleFavorite(b);
    EXPECT_TRUE(u.c().Samples.Find(b)->Find("Sample Settings")->Find("Favorite")->BoolValue());
    u.c().Settings.sampler_EditorMini = true;
    u.c().Settings.sampler_ShowFavorites = false;
    u.c().samplerToggleFavorites();
    EXPECT_TRUE(u.c().Settings.sampler_ShowFavorites);
    // a is current though no favourite; b is a favourite.
    EXPECT_EQ(order(), (std::vector<std::string>{b, a}));
    u.c().samplerInitForPlay(b);
    EXPECT_TRUE(u.c().Settings.Sample_Favorite);
    EXPECT_EQ(order(), (std::vector<std::string>{b}));
    u.c().Settings.sampler_ShowFavorites = false;
    u.c().samplerDelete(a);
    u.c().samplerDelete(b);
}

// Keys play the selected sample: the first key starts it, the last key up
// stops it (the triggers a new sample gets, with the stop on key up).
TEST(SampleLibrary, KeysStartAndStopThePlayback)
{
    AppUnit u;
    const std::string ID = u.Record(2.0, 220);
    u.c().Settings.Trigger_Stop = FourCC("lk");
    u.c().samplerSaveSettings();
    ASSERT_TRUE(u.c().sampleReadyForPlayVerbose(false));
    const std::vector<float> silence(256 * 40, 0.0f);
    u.AddMIDI(static_cast<int64_t>(u.host->Position()), 0x90, 57, 100);
    const lwtest::Stereo played = u.Render(silence);
    EXPECT_EQ(u.c().State.Sampler, FourCC("play"));
    EXPECT_GT(lwtest::Rms(played.left.data() + 4096, 4096), 0.01);
    u.AddMIDI(static_cast<int64_t>(u.host->Position()), 0x80, 57, 0);
    u.Render(silence);
    EXPECT_EQ(u.c().State.Sampler, FourCC("off"));
    u.c().samplerDelete(ID);
}

TEST(SampleLibrary, OnlyOurOwnAppRecordsOrImportsAndIDsFromOutsideNameNoFile)
{
    lwtest::AUTestHost other;
    RecordingScreen screen;
    other.controller->SetScreen(&screen);
    EXPECT_FALSE(other.controller->samplerRecord());
    EXPECT_TRUE(screen.Showed("NO SAMPLE RECORD / IN AUDIO UNIT @4"));
    EXPECT_FALSE(other.controller->samplerImportFile("/dev/null", "X", RandomID_Hex128()));
    EXPECT_TRUE(screen.Showed("NO SAMPLE IMPORT / IN AUDIO UNIT @4"));
    other.controller->samplerInitForPlay("../../../etc/passwd");
    EXPECT_FALSE(other.controller->Settings.Sample_ID);
    EXPECT_FALSE(other.controller->samplerInstall("../x", CPlist(CPlist::Dictionary{}), CPlist(std::vector<uint8_t>(8)), nullptr));
    other.controller->SetScreen(nullptr);
}

// The factory samples are in the library of a fresh install, and a factory
// sample whose files were removed gets them back at the next start.
TEST(SampleLibrary, FactorySamplesAreInstalledAndTheirFilesRestored)
{
    CMainQueue::Get().AttachToCurrentThread();
    const std::optional<CPlist> factory = CAssets::DictionaryFromDataSet("Settings");
    ASSERT_TRUE(factory);
    const CPlist* samples = factory->Find("Samples");
    ASSERT_TRUE(samples && samples->Count() >= 3);
    const std::string folder = (std::filesystem::temp_directory_path() / ("lw-factory-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(folder);
    {
        CUserDefaults fresh("fresh", folder);
        CUnitController::globalsUpdate(fresh);
        const std::optional<CPlist> installed = fresh.ObjectForKey("Samples");
        ASSERT_TRUE(installed);
        for (const auto& [id, entry] : *samples->AsDictionary()) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(IsLibraryID(id));
            EXPECT_TRUE(installed->Find(id));
            ASSERT_TRUE(factory->Find("Sample " + id + ".fls"));
            EXPECT_TRUE(CFiles::Exists(CUnitController::FLS_Path(id)));
            EXPECT_TRUE(CFiles::Exists(CUnitController::VOL_Path(id)));
        }
        const std::string ID = samples->AsDictionary()->begin()->first;
        CFiles::Delete(CUnitController::FLS_Path(ID));
        std::optional<CPlist> loaded;
        CUnitController::globalsRestoreFactoryFiles(fresh, loaded);
        ASSERT_TRUE(CFiles::Exists(CUnitController::FLS_Path(ID)));
        EXPECT_EQ(CFiles::Read(CUnitController::FLS_Path(ID)), *factory->Find("Sample " + ID + ".fls")->AsData());
    }
    CMainQueue::Get().Pump();
    std::filesystem::remove_all(folder);

    // Each plays as a sung tone.
    AppUnit u;
    for (const auto& [id, entry] : *samples->AsDictionary()) {
        SCOPED_TRACE(id);
        u.c().Samples.Set(id, entry);
        u.c().samplerSelectItem(id);
        ASSERT_TRUE(u.c().sampleReadyForPlayVerbose(false));
        EXPECT_GT(SampleLength(id), 44100);
        u.AddMIDI(static_cast<int64_t>(u.host->Position()), 0x90, 60, 100);
        const lwtest::Stereo out = u.Render(std::vector<float>(256 * 60, 0.0f));
        u.AddMIDI(static_cast<int64_t>(u.host->Position()), 0x80, 60, 0);
        u.Render(std::vector<float>(256 * 8, 0.0f));
        EXPECT_GT(lwtest::Rms(out.left.data() + 256 * 20, 256 * 40), 0.01);
    }
}

// A preset file made while a sample plays carries the sample: imported
// where the sample is missing, it comes back whole, files and name.
TEST(SampleLibrary, APresetFileBringsItsSampleAlong)
{
    AppUnit u;
    const std::string ID = u.Record(1.0);
    const std::optional<std::vector<uint8_t>> audio = CFiles::Read(CUnitController::FLS_Path(ID));
    const std::optional<std::vector<uint8_t>> levels = CFiles::Read(CUnitController::VOL_Path(ID));
    ASSERT_TRUE(audio && levels);
    u.c().Settings.presets_IncludePlayMode = true;
    u.c().Settings.Preset_Name = std::string("CARRIES A SAMPLE");
    u.c().cursetExport();
    ASSERT_TRUE(u.screen.shared.ends_with(".lwp"));
    const std::string file = u.screen.shared;
    u.c().samplerDelete(ID);
    ASSERT_FALSE(SampleFilesExist(ID));

    u.screen.alerts.clear();
    ASSERT_TRUE(u.c().PresetLibrary.cursetImportFile(file));
    ASSERT_FALSE(u.screen.alerts.empty());
    EXPECT_NE(u.screen.alerts.back().find("including sample 'NEW SAMPLE'"), std::string::npos) << u.screen.alerts.back();
    EXPECT_TRUE(u.c().Samples.Find(ID));
    EXPECT_EQ(CFiles::Read(CUnitController::FLS_Path(ID)), audio);
    EXPECT_EQ(CFiles::Read(CUnitController::VOL_Path(ID)), levels);
    EXPECT_EQ(u.c().Settings.Sample_ID, ID);
    u.c().samplerDelete(ID);
    u.c().PresetLibrary.presetDelete();
}

// The child's library lies on a small file system of its own: a sample
// recorded until it is full is dropped with the error and leaves no file
// behind.
TEST(SampleLibrary, DISABLED_RecordOntoAFullFileSystem)
{
    AppUnit u(4096);
    ASSERT_TRUE(u.c().samplerRecord());
    const std::string ID = *u.c().Settings.Sample_ID;
    const std::vector<float> second = AppUnit::Sung(1.0, 220);
    for (int s = 0; s < 400 && u.c().State.Sampler == FourCC("rec"); ++s) {
        u.Render(second, {4096});
        while (u.c().State.Sampler == FourCC("rec")
            && u.c().Engine.FluentSampler.RecPending() > CFluentWriter::kRingSamples / 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(PumpUntil([&] { return u.c().State.Sampler == FourCC("off"); }));
    EXPECT_TRUE(u.screen.Showed("ERROR / RECORDING @2010"));
    // The free-space check that follows finds the room the dropped sample
    // gave back: no storage warning.
    EXPECT_TRUE(u.screen.alerts.empty());
    EXPECT_FALSE(u.c().Samples.Find(ID));
    EXPECT_FALSE(SampleFilesExist(ID));
    EXPECT_FALSE(u.c().Settings.Sample_ID);
}

TEST(SampleLibrary, AFullFileSystemDropsTheRecordingWithItsError)
{
    char folder[] = "/tmp/lw-full-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    // Just over the 32 MB the recorder wants free before it starts (and the
    // factory samples the unit puts into a new library).
    if (::mount("tmpfs", folder, "tmpfs", 0, "size=40m") != 0) {
        const int error = errno;
        ::rmdir(folder);
        GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(error) << ")";
    }
    EXPECT_TRUE(lwtest::RunTestInChild("SampleLibrary.DISABLED_RecordOntoAFullFileSystem", "XDG_DATA_HOME", folder));
    ::umount2(folder, MNT_DETACH);
    ::rmdir(folder);
}
