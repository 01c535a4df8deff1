// Making new samples: recording, importing a file or the pasteboard (heard
// through the engine as it plays in), and installing audio (duplicates,
// preset files) through a fluent sampler of its own.

#include "plugin/CSampleLibrary.h"

#include "plugin/CSharedLibraries.h"
#include "plugin/SampleFormat.h"
#include "plugin/TapeRecords.h"

#include "dsp/filters/FilterBanks.h"
#include "storage/CFiles.h"
#include "storage/Identifiers.h"
#include "storage/TextHelpers.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace lw {

// Refuses outside the own app, then ends any other sampler activity before checking memory. It
// resets Settings to a fresh sample: full range, loop marks at a third and two thirds, speed 1,
// and its own triggers. It saves these and opens the engine's fluent sampler in record mode on
// this ID's FLS and VOL files, under the "snew" modal. Callers then set the sampler's state
// themselves ("rec" or "impo").
bool CSampleLibrary::samplerInitRecImport(const std::string& ID, const std::string& name)
{
    if (!m_unit.m_isHostedByOwnApp) {
        m_host.samplesUnavailable("SAMPLE REC/IMPORT");
        return false;
    }
    samplerFinishAll();
    if (!m_libraries.EnoughMemory())
        return false;
    Settings.Sample_ID = ID;
    Settings.Sample_Name = name;
    Settings.Sample_Date = TapeDatesNow().first;
    Settings.Sample_Favorite = false;
    Settings.Sample_LoopMode = FourCC("Off");
    Settings.Sample_Start = 0.0f;
    Settings.Sample_End = 1.0f;
    Settings.Sample_LoopStart = 0.333f;
    Settings.Sample_LoopEnd = 0.666f;
    Settings.Sample_ZoomStart = 0.0f;
    Settings.Sample_ZoomEnd = 1.0f;
    Settings.Sample_StartAtLoop = false;
    Settings.Sample_Speed = 1.0f;
    Settings.Sample_SpeedFactor = 1;
    Settings.Trigger_Play = FourCC("fk");
    Settings.Trigger_Loop = FourCC("lk");
    Settings.Trigger_Stop = FourCC("se");
    samplerSaveSettings();
    // The library folder must exist before the sampler opens its files inside it.
    CFiles::CreateFolder(CFiles::LibraryFolder());
    Engine.FluentSampler.Init(kSampleRate, FLS_Path(ID), VOL_Path(ID), CConst::FilterBank(), kLevelRowSamples, kEditorImageWidth);
    Engine.FluentSampler.SetMode(CFluentSampler::kModeRec);
    State.Modal = FourCC("snew");
    samplerSyncAnimated(true);
    return true;
}

bool CSampleLibrary::samplerRecord()
{
    if (!m_unit.m_isHostedByOwnApp) {
        m_host.samplesUnavailable("SAMPLE RECORD");
        return false;
    }
    // Each recording gets a fresh random ID, so it never writes over an existing sample's files.
    if (!samplerInitRecImport(RandomID_Hex128(), "NEW SAMPLE"))
        return false;
    m_host.samplesScreen().OverlayTitle(UpperCase("Recording new sample"));
    samplerSetState(FourCC("rec"));
    samplerSyncAnimated(true);
    return true;
}

bool CSampleLibrary::samplerImportFile(const std::string& path, const std::string& name, const std::string& ID)
{
    if (!m_unit.m_isHostedByOwnApp) {
        m_host.samplesUnavailable("SAMPLE IMPORT");
        return false;
    }
    samplerFinishAll();
    m_host.samplesSetPlayMode(FourCC("samp"));
    // The file is looked at first: one that holds no audio, or more than
    // the disk can take, leaves no sample behind at all.
    const int64_t frames = CImportReader::Length(path);
    if (frames <= 0) {
        samplerImportFailedAlert();
        return false;
    }
    // The estimate is frames times kBytesPerSample; EnoughMemoryFor then also demands a further
    // 31999999 bytes of free disk on top.
    if (!m_libraries.EnoughMemoryFor(static_cast<uint64_t>(static_cast<double>(frames) * kBytesPerSample)))
        return false;
    // Only the last extension goes: "KICK.WAV" becomes "KICK" and "A.B.WAV" becomes "A.B". A name
    // like ".WAV", whose only dot is first, is kept whole.
    const size_t dot = name.rfind('.');
    if (!samplerInitRecImport(ID, dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)))
        return false;
    // samplerInitRecImport has already saved settings for ID, so a failed open must close the
    // modal and delete that entry again.
    if (m_importReader.Open(path) <= 0) {
        // Gone or changed since it was looked at.
        State.Modal = 0;
        samplerFinishAll();
        samplerDelete(ID);
        samplerImportFailedAlert();
        return false;
    }
    m_host.samplesScreen().OverlayTitle(UpperCase("Importing new sample"));
    {
        // Taken under the audio lock so the audio thread sees the reader and the "impo" state
        // change together, never one without the other.
        std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
        Engine.ImportReader = &m_importReader;
        State.Sampler = FourCC("impo");
    }
    samplerSyncAnimated(true);
    return true;
}

void CSampleLibrary::samplerRecImport()
{
    if (!m_unit.m_isHostedByOwnApp) {
        m_host.samplesUnavailable("REC/IMPORT");
        return;
    }
    // With a sample selected, it has to be synced and switched off first; if that fails no menu
    // appears.
    if (Settings.Sample_ID && !sampleSyncSelectedAndOff())
        return;
    // Wraps each menu action so it runs only while the host that made the menu still lives; a weak
    // handle that expired turns the choice into nothing.
    auto act = [this, alive = m_host.samplesAlive()](std::function<void()> f) {
        return [alive, f = std::move(f)] {
            if (!alive.expired())
                f();
        };
    };
    m_host.samplesScreen().ShowMenu({"Create new sample", "Sampler_RecImport",
        {{"Record", false, act([this] { samplerRecord(); })},
            {"Import from pasteboard", false, act([this] { samplerImportFromPasteboard(); })},
            {"Import file", false, act([this] { samplerImportFromFiles(); })}, {"Cancel", false, {}}}});
}

void CSampleLibrary::samplerImportFromFiles()
{
    auto picked = [this, alive = m_host.samplesAlive()](const std::string& path) {
        if (alive.expired() || path.empty())
            return;
        // The sample is named after the last path part: "/x/y/loop.wav" gives "LOOP.WAV", which
        // samplerImportFile then trims to "LOOP".
        const size_t slash = path.rfind('/');
        samplerImportFile(path, UpperCase(slash == std::string::npos ? path : path.substr(slash + 1)), RandomID_Hex128());
    };
    m_host.samplesScreen().PickFile("IMPORT AUDIO AS SAMPLE", "public.audio", picked);
}

bool CSampleLibrary::samplerImportFromPasteboard()
{
    const std::optional<std::vector<uint8_t>> audio = m_host.samplesScreen().PasteboardData("public.audio");
    if (!audio || audio->empty()) {
        m_host.samplesScreen().Alert("No audio found on Pasteboard", "", {{"Ok", false, {}}});
        return false;
    }
    // The reader works on paths, so pasteboard bytes go through a temporary file first.
    const std::string temporary = CFiles::TempPath("tmp");
    if (!CFiles::Write(temporary, *audio, true)) {
        samplerImportFailedAlert();
        return false;
    }
    const bool started = samplerImportFile(temporary, UpperCase("Imported from pasteboard"), RandomID_Hex128());
    // The copy goes once the import is over (or at once, when it never began).
    if (started)
        State.SamplerTempFileToDelete = temporary;
    else
        CFiles::Delete(temporary);
    return started;
}

// Pulls pieces from next until it returns false and feeds them to a private fluent sampler in
// record mode. Writing fails as soon as any RecData call fails. Returns true only if everything
// was written and the result is not empty; otherwise both files for ID are deleted.
bool CSampleLibrary::samplerBuildFiles(const std::string& ID, const std::function<bool(std::vector<float>&)>& next)
{
    CFluentSampler builder;
    builder.Init(kSampleRate, FLS_Path(ID), VOL_Path(ID), CConst::FilterBank(), kLevelRowSamples, kEditorImageWidth);
    builder.SetMode(CFluentSampler::kModeRec);
    std::vector<float> piece;
    bool ok = true;
    while (ok && next(piece)) {
        // Faster than real time: let the writer keep up, so its ring never fills.
        while (builder.RecPending() > CFluentWriter::kRingSamples / 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (size_t at = 0; ok && at < piece.size(); at += CFluentSampler::kRecPiece) {
            // The last chunk of a piece may be short: 1000 samples at a step of 256 go in as 256,
            // 256, 256 and 232.
            const int n = static_cast<int>(std::min<size_t>(CFluentSampler::kRecPiece, piece.size() - at));
            ok = builder.RecData(piece.data() + at, n);
        }
    }
    builder.SetMode(CFluentSampler::kModeOff);
    if (!ok || builder.Size() <= 0) {
        CFiles::Delete(FLS_Path(ID));
        CFiles::Delete(VOL_Path(ID));
        return false;
    }
    return true;
}

// Installs a sample from plist data: settings, raw float audio and optional levels. If it is the
// loaded sample, it is unloaded first and loaded again at the end, so its files are never replaced
// while playing. The Samples library is saved whether or not writing succeeded.
bool CSampleLibrary::samplerInstall(const std::string& sampleID, const CPlist& settings, const CPlist& wave,
    const CPlist* volume)
{
    const std::string ID = sampleID; // not a reference to Sample_ID, which unloading clears
    const std::vector<uint8_t>* audio = wave.AsData();
    if (!IsLibraryID(ID) || !settings.AsDictionary() || !audio)
        return false;
    const bool current = Settings.Sample_ID && *Settings.Sample_ID == ID;
    if (current)
        samplerInitForPlay("");
    Samples.Set(ID, settings);
    CFiles::CreateFolder(CFiles::LibraryFolder());
    const std::vector<uint8_t>* levels = volume ? volume->AsData() : nullptr;
    bool written;
    if (levels) {
        written = CFiles::Write(FLS_Path(ID), *audio, true) && CFiles::Write(VOL_Path(ID), *levels, true);
    } else {
        // Marks and levels are measured again from the audio itself.
        const size_t count = audio->size() / sizeof(float);
        size_t at = 0;
        written = samplerBuildFiles(ID, [&](std::vector<float>& piece) {
            // Hands out at most 65536 floats each call. 150000 floats go as 65536, 65536, 18928,
            // and then an empty piece ends the loop.
            const size_t n = std::min<size_t>(65536, count - at);
            piece.resize(n);
            std::memcpy(piece.data(), audio->data() + at * sizeof(float), n * sizeof(float));
            at += n;
            return n > 0;
        });
    }
    if (!written) {
        // Nothing half-made stays in the library.
        if (CPlist::Dictionary* d = Samples.AsDictionary())
            d->erase(ID);
        CFiles::Delete(FLS_Path(ID));
        CFiles::Delete(VOL_Path(ID));
    }
    if (current)
        samplerInitForPlay(ID);
    // Also reached after a failure, so the removed entry is written back to the shared library
    // too.
    m_libraries.Save({"Samples"});
    return written;
}

} // namespace lw
