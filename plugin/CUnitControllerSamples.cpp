// The sample library's core: selecting a sample and its settings, the
// sampler's states, and making new samples by recording, importing a file
// or the pasteboard, or installing audio (duplicates, preset files).

#include "plugin/CUnitController.h"
#include "plugin/TapeRecords.h"

#include "dsp/filters/FilterBanks.h"
#include "storage/CFiles.h"
#include "storage/Identifiers.h"
#include "storage/TextHelpers.h"
#include "sys/foundation/CMainQueue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace lw {

namespace {

// These values are passed to every FluentSampler Init in this file, so playing, recording and
// building agree.
constexpr int kSampleRate = 44100;
constexpr int kLevelRowSamples = 256;
constexpr int kEditorImageWidth = 1024;
// Bytes on disk per recorded sample: the float itself and its share of the
// level file (24 bytes per 256 samples, and about as much again for the
// coarser levels).
constexpr double kBytesPerSample = 4.0 + 2.0 * 24.0 / kLevelRowSamples;

// Maps the not-ready reason: 0 means no sample is selected, 1 means recording or a recording
// error, and anything else means importing.
const char* NotReadyLine(int64_t why)
{
    return why == 0 ? "SAMPLE" : why == 1 ? "RECORDING SAMPLE" : "IMPORTING SAMPLE";
}

// The pointer is cast back through the base class it was posted as. Casting the void pointer
// straight to the derived class could skip the base's offset within it.
void PostedNotReady(void* controller, int64_t why)
{
    // Posted as its base, the context the controller's destructor forgets.
    static_cast<CUnitController*>(static_cast<CUnitControllerBase*>(controller))->Screen().DisplayText(
        why == 0 ? "FIRST SELECT" : "FIRST STOP", NotReadyLine(why), 2004, 2.0);
}

} // namespace

// ID "AB" gives the library file "Sample AB.fls"; VOL_Path gives the matching ".vol".
std::string CUnitController::FLS_Path(const std::string& ID)
{
    return CFiles::LibraryPath("Sample " + ID + ".fls");
}

std::string CUnitController::VOL_Path(const std::string& ID)
{
    return CFiles::LibraryPath("Sample " + ID + ".vol");
}

void CUnitController::samplerInitForPlay(const std::string& requested)
{
    // A copy: the caller's may be Sample_ID itself.
    const std::string sampleID = requested;
    // Any recording or import is finished before the sampler is re-initialised.
    samplerFinishAll();
    // An ID from outside that is not one of ours names no file: no sample.
    const bool valid = IsLibraryID(sampleID);
    // The setting is cleared, rather than kept, when the ID is not a library ID.
    Settings.Sample_ID = valid ? Text(sampleID) : Text();
    if (valid) {
        samplerLoadSettings();
        Engine.FluentSampler.Init(kSampleRate, FLS_Path(sampleID), VOL_Path(sampleID), CConst::FilterBank(), kLevelRowSamples,
            kEditorImageWidth);
        Engine.FluentSampler.SetMode(CFluentSampler::kModePlay);
    } else {
        // With no valid sample the sampler is still initialised, but with empty paths.
        Engine.FluentSampler.Init(kSampleRate, "", "", CConst::FilterBank(), kLevelRowSamples, kEditorImageWidth);
    }
    samplerSyncAnimated(true);
}

void CUnitController::samplerSelectItem(const std::string& sampleID)
{
    // The sample is loaded first, then possibly triggered, then the current set is marked modified
    // and the list selection is updated.
    samplerInitForPlay(sampleID);
    triggerSamplerIfPlayAtLoad();
    cursetSetModified();
    samplerSyncLibraryItemSelection();
}

void CUnitController::samplerLoadSettings()
{
    if (!Settings.Sample_ID)
        return;
    // A sample's stored settings override the current ones only when the library has an entry for
    // it.
    if (const CPlist* stored = Samples.Find(*Settings.Sample_ID))
        Settings.Import(stored, true);
}

void CUnitController::samplerSaveSettings()
{
    if (Settings.Sample_ID)
        Samples.Set(*Settings.Sample_ID, Settings.Export("Sample Settings", true));
}

int32_t CUnitController::samplerSetState(int32_t state)
{
    // The state is swapped under the audio lock. The previous state is returned so callers such as
    // samplerFinishAll can act on what was running.
    std::lock_guard<CRecursiveLock> lock(AudioLock);
    const int32_t previous = State.Sampler;
    State.Sampler = state;
    return previous;
}

void CUnitController::samplerSetFluentPointersLoop()
{
    const int32_t mode = Settings.Sample_LoopMode;
    const bool hold = mode == FourCC("Hold");
    // A released note stops looping. Hold passes the loop start as the loop end too, so LoopStart
    // 0.333 plays a loop from 0.333 to 0.333.
    const bool loop = (mode == FourCC("Loop") || hold) && !State.SamplerRelease;
    // Hold is a loop of no length: the period at the loop point sustains.
    Engine.FluentSampler.PlaySetPointersLoop(Settings.Sample_Start, Settings.Sample_End, Settings.Sample_LoopStart,
        hold ? Settings.Sample_LoopStart : Settings.Sample_LoopEnd, loop);
}

bool CUnitController::samplerIsLooping() const
{
    const int32_t mode = Settings.Sample_LoopMode;
    // Hold counts as looping as well as Loop.
    return mode == FourCC("Loop") || mode == FourCC("Hold");
}

void CUnitController::samplerPlayStart(float speed, bool startAtLoop)
{
    Engine.FluentSampler.PlayStart(speed, startAtLoop);
}


bool CUnitController::sampleReadyForPlayVerbose(bool verbose)
{
    const int32_t sampler = State.Sampler;
    // -1 means ready. A missing sample is checked first, then recording, then importing.
    int64_t why = -1;
    if (!Settings.Sample_ID)
        why = 0;
    else if (sampler == FourCC("rec") || sampler == FourCC("err"))
        why = 1;
    else if (sampler == FourCC("impo"))
        why = 2;
    if (why < 0)
        return true;
    if (verbose) {
        // Keys and MIDI ask from the render thread, which must not draw.
        void* context = static_cast<CUnitControllerBase*>(this);
        // On the main thread the message shows at once; from any other thread it is posted through
        // PostRealtime.
        if (CMainQueue::Get().IsMainThread())
            PostedNotReady(context, why);
        else
            CMainQueue::Get().PostRealtime(&PostedNotReady, context, why);
    }
    return false;
}

bool CUnitController::sampleSyncSelectedAndOff()
{
    samplerSyncAnimated(true);
    const bool ready = sampleReadyForPlayVerbose(true);
    // The sampler is turned off only when the sample is ready; a recording or import keeps its
    // state.
    if (ready)
        samplerSetState(FourCC("off"));
    return ready;
}

void CUnitController::samplerImportClose()
{
    {
        // The engine's pointer is cleared under the lock before the reader closes, so the render
        // thread never reads a closed reader.
        std::lock_guard<CRecursiveLock> lock(AudioLock);
        Engine.ImportReader = nullptr;
    }
    m_importReader.Close();
}

void CUnitController::samplerShowCount(const char* caption)
{
    char seconds[32];
    // 88200 frames at 44100 show as " 2.0 s".
    std::snprintf(seconds, sizeof seconds, "%2.1f s", static_cast<double>(Engine.FluentSampler.Size()) / kSampleRate);
    m_screen->DisplayText(seconds, caption, 2003, 2.0);
}

void CUnitController::samplerFinishAll()
{
    // The state is forced off first; the previous state decides what gets completed.
    const int32_t previous = samplerSetState(FourCC("off"));
    samplerImportClose();
    if (State.SamplerTempFileToDelete) {
        CFiles::Delete(*State.SamplerTempFileToDelete);
        State.SamplerTempFileToDelete = Text();
    }
    // Only these states were making a sample; finishing from "off" or plain playback saves
    // nothing.
    const bool making = previous == FourCC("err") || previous == FourCC("rec") || previous == FourCC("impo")
        || previous == FourCC("impf");
    if (making) {
        samplerSaveSettings();
        if (previous == FourCC("err")) {
            // A sample with a hole would play wrong from there on: it goes.
            if (Settings.Sample_ID)
                samplerDelete(*Settings.Sample_ID);
            m_screen->DisplayText("ERROR", "RECORDING", 2010, 2.0);
            enoughMemory();
        } else {
            if (State.Modal == FourCC("snew"))
                State.Modal = 0;
            // Leaving the recording completes both files.
            Engine.FluentSampler.SetMode(CFluentSampler::kModePlay);
            samplerShowCount(previous == FourCC("rec") ? "RECORDED" : "IMPORTED");
        }
        // The library is saved after each made sample, including a failed recording whose sample
        // was deleted.
        globalsSave({"Samples"}, false);
        if (previous != FourCC("err") && Settings.Sample_ID && Defaults && !m_librariesPrivate
            && !globalsStored("Samples", *Settings.Sample_ID)) {
            // A sample no entry names would vanish from every list at the
            // next start and its files be swept later: it goes now, and the
            // user hears why rather than finding it gone.
            const std::string reason = Defaults->LastError();
            samplerDelete(*Settings.Sample_ID);
            m_screen->Alert("The new sample could not be saved in the library, so it was not kept.", reason,
                {{"Ok", false, {}}});
        }
    }
    samplerSyncAnimated(true);
}

void CUnitController::samplerImportFailedAlert()
{
    m_screen->Alert("Audio file failed to import, because no audio samples could be read.", "", {{"Ok", false, {}}});
}

bool CUnitController::samplerInitRecImport(const std::string& ID, const std::string& name)
{
    // Outside its own app, recording and importing are refused with a popup.
    if (!m_isHostedByOwnApp) {
        audioUnitUnavailablePopup("SAMPLE REC/IMPORT", FourCC("app"));
        return false;
    }
    samplerFinishAll();
    // Any running work is finished before memory is checked; if memory is short, nothing about the
    // current sample has been changed yet.
    if (!enoughMemory())
        return false;
    // A new sample starts from fixed defaults, which are saved to its library entry before any
    // audio exists.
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
    // The library folder must exist before the sampler creates the two files in it.
    CFiles::CreateFolder(CFiles::LibraryFolder());
    Engine.FluentSampler.Init(kSampleRate, FLS_Path(ID), VOL_Path(ID), CConst::FilterBank(), kLevelRowSamples, kEditorImageWidth);
    Engine.FluentSampler.SetMode(CFluentSampler::kModeRec);
    // The "snew" modal is cleared again by samplerFinishAll when recording or importing ends.
    State.Modal = FourCC("snew");
    samplerSyncAnimated(true);
    return true;
}

bool CUnitController::samplerRecord()
{
    if (!m_isHostedByOwnApp) {
        audioUnitUnavailablePopup("SAMPLE RECORD", FourCC("app"));
        return false;
    }
    // Each recording gets a fresh random ID, so it never overwrites an existing sample.
    if (!samplerInitRecImport(RandomID_Hex128(), "NEW SAMPLE"))
        return false;
    m_screen->OverlayTitle(UpperCase("Recording new sample"));
    // The state becomes "rec" only after initialisation; samplerInitRecImport itself leaves the
    // sampler off.
    samplerSetState(FourCC("rec"));
    samplerSyncAnimated(true);
    return true;
}

bool CUnitController::samplerImportFile(const std::string& path, const std::string& name, const std::string& ID)
{
    if (!m_isHostedByOwnApp) {
        audioUnitUnavailablePopup("SAMPLE IMPORT", FourCC("app"));
        return false;
    }
    samplerFinishAll();
    setEffectivePlayMode(FourCC("samp"), false);
    // The file is looked at first: one that holds no audio, or more than
    // the disk can take, leaves no sample behind at all.
    const int64_t frames = CImportReader::Length(path);
    if (frames <= 0) {
        samplerImportFailedAlert();
        return false;
    }
    // The estimate is frames times bytes per sample: 44100 frames need 44100 × 4.1875 = 184668
    // bytes.
    if (!enoughMemoryFor(static_cast<uint64_t>(static_cast<double>(frames) * kBytesPerSample)))
        return false;
    // "LOOP.WAV" becomes "LOOP". A name with no dot, or one starting with its only dot like
    // ".WAV", is kept whole.
    const size_t dot = name.rfind('.');
    if (!samplerInitRecImport(ID, dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)))
        return false;
    if (m_importReader.Open(path) <= 0) {
        // Gone or changed since it was looked at.
        State.Modal = 0;
        samplerFinishAll();
        samplerDelete(ID);
        samplerImportFailedAlert();
        return false;
    }
    m_screen->OverlayTitle(UpperCase("Importing new sample"));
    {
        // The reader and the "impo" state are set together under the lock, so the render thread
        // sees both or neither.
        std::lock_guard<CRecursiveLock> lock(AudioLock);
        Engine.ImportReader = &m_importReader;
        State.Sampler = FourCC("impo");
    }
    samplerSyncAnimated(true);
    return true;
}

void CUnitController::samplerRecImport()
{
    if (!m_isHostedByOwnApp) {
        audioUnitUnavailablePopup("REC/IMPORT", FourCC("app"));
        return;
    }
    // With a sample selected, a running recording or import blocks the menu and its message is
    // shown; otherwise the sampler is turned off first.
    if (Settings.Sample_ID && !sampleSyncSelectedAndOff())
        return;
    auto act = [this, alive = Alive()](std::function<void()> f) {
        return [alive, f = std::move(f)] {
            if (!alive.expired())
                f();
        };
    };
    m_screen->ShowMenu({"Create new sample", "Sampler_RecImport",
        {{"Record", false, act([this] { samplerRecord(); })},
            {"Import from pasteboard", false, act([this] { samplerImportFromPasteboard(); })},
            {"Import file", false, act([this] { samplerImportFromFiles(); })}, {"Cancel", false, {}}}});
}

void CUnitController::samplerImportFromFiles()
{
    m_screen->PickFile("IMPORT AUDIO AS SAMPLE", "public.audio", [this, alive = Alive()](const std::string& path) {
        // A cancelled picker, giving an empty path, does nothing.
        if (alive.expired() || path.empty())
            return;
        const size_t slash = path.rfind('/');
        // The last path component, upper-cased, becomes the sample's name; samplerImportFile then
        // strips its extension.
        samplerImportFile(path, UpperCase(slash == std::string::npos ? path : path.substr(slash + 1)), RandomID_Hex128());
    });
}

bool CUnitController::samplerImportFromPasteboard()
{
    const std::optional<std::vector<uint8_t>> audio = m_screen->PasteboardData("public.audio");
    if (!audio || audio->empty()) {
        m_screen->Alert("No audio found on Pasteboard", "", {{"Ok", false, {}}});
        return false;
    }
    // The pasteboard audio is written to a temporary file so it can be imported like any other
    // file.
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

bool CUnitController::samplerBuildFiles(const std::string& ID, const std::function<bool(std::vector<float>&)>& next)
{
    // A separate builder writes the files, so the engine's own sampler is left untouched.
    CFluentSampler builder;
    builder.Init(kSampleRate, FLS_Path(ID), VOL_Path(ID), CConst::FilterBank(), kLevelRowSamples, kEditorImageWidth);
    builder.SetMode(CFluentSampler::kModeRec);
    std::vector<float> piece;
    bool ok = true;
    while (ok && next(piece)) {
        // Faster than real time: let the writer keep up, so its ring never fills.
        while (builder.RecPending() > CFluentWriter::kRingSamples / 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The piece is fed in chunks of at most kRecPiece samples, the last one shorter. The first
        // failed write stops both loops.
        for (size_t at = 0; ok && at < piece.size(); at += CFluentSampler::kRecPiece) {
            const int n = static_cast<int>(std::min<size_t>(CFluentSampler::kRecPiece, piece.size() - at));
            ok = builder.RecData(piece.data() + at, n);
        }
    }
    // Turning the mode off ends the recording. An empty or failed build leaves neither file
    // behind.
    builder.SetMode(CFluentSampler::kModeOff);
    if (!ok || builder.Size() <= 0) {
        CFiles::Delete(FLS_Path(ID));
        CFiles::Delete(VOL_Path(ID));
        return false;
    }
    return true;
}

bool CUnitController::samplerInstall(const std::string& sampleID, const CPlist& settings, const CPlist& wave,
    const CPlist* volume)
{
    const std::string ID = sampleID; // not a reference to Sample_ID, which unloading clears
    const std::vector<uint8_t>* audio = wave.AsData();
    // A foreign ID, settings that are not a dictionary, or a wave without data installs nothing.
    if (!IsLibraryID(ID) || !settings.AsDictionary() || !audio)
        return false;
    const bool current = Settings.Sample_ID && *Settings.Sample_ID == ID;
    // If the sample being replaced is loaded, it is unloaded first so its files can be rewritten,
    // and reloaded by ID afterwards.
    if (current)
        samplerInitForPlay("");
    // The settings entry is stored before the files and is removed again if writing fails.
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
            // The audio is copied out in pieces of 65536 floats. 100000 floats give 65536, then
            // 34464, then 0, which ends the build.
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
    // The Samples library is saved whether the install succeeded or not.
    globalsSave({"Samples"});
    return written;
}

} // namespace lw
