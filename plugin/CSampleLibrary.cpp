// The sample library's core: selecting a sample and its settings, the
// sampler's states and what the audio thread asks of them.

#include "plugin/CSampleLibrary.h"

#include "plugin/CSharedLibraries.h"
#include "plugin/SampleFormat.h"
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

const char* NotReadyLine(int64_t why)
{
    return why == 0 ? "SAMPLE" : why == 1 ? "RECORDING SAMPLE" : "IMPORTING SAMPLE";
}

} // namespace

CSampleLibrary::CSampleLibrary(Host& host, CEngineController& unit, CEngine& engine, CSharedLibraries& libraries,
    CPresetLibrary& presets)
    : m_host(host), m_unit(unit), Engine(engine), Settings(unit.Settings), State(unit.State), m_libraries(libraries),
      m_presets(presets)
{
}

CSampleLibrary::~CSampleLibrary()
{
    // What the audio thread posted for this library must not run after it.
    CMainQueue::Get().ForgetRealtime(this);
}

void CSampleLibrary::PostedNotReady(void* library, int64_t why)
{
    static_cast<CSampleLibrary*>(library)->m_host.samplesScreen().DisplayText(
        why == 0 ? "FIRST SELECT" : "FIRST STOP", NotReadyLine(why), 2004, 2.0);
}

std::string CSampleLibrary::FLS_Path(const std::string& ID)
{
    return CFiles::LibraryPath("Sample " + ID + ".fls");
}

std::string CSampleLibrary::VOL_Path(const std::string& ID)
{
    return CFiles::LibraryPath("Sample " + ID + ".vol");
}

void CSampleLibrary::samplerInitForPlay(const std::string& requested)
{
    // A copy: the caller's may be Sample_ID itself.
    const std::string sampleID = requested;
    samplerFinishAll();
    // An ID from outside that is not one of ours names no file: no sample.
    const bool valid = IsLibraryID(sampleID);
    Settings.Sample_ID = valid ? Text(sampleID) : Text();
    if (valid) {
        samplerLoadSettings();
        Engine.FluentSampler.Init(kSampleRate, FLS_Path(sampleID), VOL_Path(sampleID), CConst::FilterBank(), kLevelRowSamples,
            kEditorImageWidth);
        Engine.FluentSampler.SetMode(CFluentSampler::kModePlay);
    } else {
        Engine.FluentSampler.Init(kSampleRate, "", "", CConst::FilterBank(), kLevelRowSamples, kEditorImageWidth);
    }
    samplerSyncAnimated(true);
}

void CSampleLibrary::samplerSelectItem(const std::string& sampleID)
{
    samplerInitForPlay(sampleID);
    m_host.samplesTriggerIfPlayAtLoad();
    m_presets.cursetSetModified();
    samplerSyncLibraryItemSelection();
}

void CSampleLibrary::samplerLoadSettings()
{
    if (!Settings.Sample_ID)
        return;
    if (const CPlist* stored = Samples.Find(*Settings.Sample_ID))
        Settings.Import(stored, true);
}

void CSampleLibrary::samplerSaveSettings()
{
    if (Settings.Sample_ID)
        Samples.Set(*Settings.Sample_ID, Settings.Export("Sample Settings", true));
}

int32_t CSampleLibrary::samplerSetState(int32_t state)
{
    std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
    const int32_t previous = State.Sampler;
    State.Sampler = state;
    return previous;
}

void CSampleLibrary::samplerSetFluentPointersLoop()
{
    const int32_t mode = Settings.Sample_LoopMode;
    const bool hold = mode == FourCC("Hold");
    const bool loop = (mode == FourCC("Loop") || hold) && !State.SamplerRelease;
    // Hold is a loop of no length: the period at the loop point sustains.
    Engine.FluentSampler.PlaySetPointersLoop(Settings.Sample_Start, Settings.Sample_End, Settings.Sample_LoopStart,
        hold ? Settings.Sample_LoopStart : Settings.Sample_LoopEnd, loop);
}

bool CSampleLibrary::samplerIsLooping() const
{
    const int32_t mode = Settings.Sample_LoopMode;
    return mode == FourCC("Loop") || mode == FourCC("Hold");
}

void CSampleLibrary::samplerPlayStart(float speed, bool startAtLoop)
{
    Engine.FluentSampler.PlayStart(speed, startAtLoop);
}


bool CSampleLibrary::sampleReadyForPlayVerbose(bool verbose)
{
    const int32_t sampler = State.Sampler;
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
        if (CMainQueue::Get().IsMainThread())
            PostedNotReady(this, why);
        else
            CMainQueue::Get().PostRealtime(&PostedNotReady, this, why);
    }
    return false;
}

bool CSampleLibrary::sampleSyncSelectedAndOff()
{
    samplerSyncAnimated(true);
    const bool ready = sampleReadyForPlayVerbose(true);
    if (ready)
        samplerSetState(FourCC("off"));
    return ready;
}

void CSampleLibrary::samplerImportClose()
{
    {
        std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
        Engine.ImportReader = nullptr;
    }
    m_importReader.Close();
}

void CSampleLibrary::samplerShowCount(const char* caption)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%2.1f s", static_cast<double>(Engine.FluentSampler.Size()) / kSampleRate);
    m_host.samplesScreen().DisplayText(seconds, caption, 2003, 2.0);
}

void CSampleLibrary::samplerFinishAll()
{
    const int32_t previous = samplerSetState(FourCC("off"));
    samplerImportClose();
    if (State.SamplerTempFileToDelete) {
        CFiles::Delete(*State.SamplerTempFileToDelete);
        State.SamplerTempFileToDelete = Text();
    }
    const bool making = previous == FourCC("err") || previous == FourCC("rec") || previous == FourCC("impo")
        || previous == FourCC("impf");
    if (making) {
        samplerSaveSettings();
        if (previous == FourCC("err")) {
            // A sample with a hole would play wrong from there on: it goes.
            if (Settings.Sample_ID)
                samplerDelete(*Settings.Sample_ID);
            m_host.samplesScreen().DisplayText("ERROR", "RECORDING", 2010, 2.0);
            m_libraries.EnoughMemory();
        } else {
            if (State.Modal == FourCC("snew"))
                State.Modal = 0;
            // Leaving the recording completes both files.
            Engine.FluentSampler.SetMode(CFluentSampler::kModePlay);
            samplerShowCount(previous == FourCC("rec") ? "RECORDED" : "IMPORTED");
        }
        m_libraries.Save({"Samples"}, false);
        if (previous != FourCC("err") && Settings.Sample_ID && m_libraries.Defaults && !m_libraries.IsPrivate()
            && !m_libraries.Stored("Samples", *Settings.Sample_ID)) {
            // A sample no entry names would vanish from every list at the
            // next start and its files be swept later: it goes now, and the
            // user hears why rather than finding it gone.
            const std::string reason = m_libraries.Defaults->LastError();
            samplerDelete(*Settings.Sample_ID);
            m_host.samplesScreen().Alert("The new sample could not be saved in the library, so it was not kept.", reason,
                {{"Ok", false, {}}});
        }
    }
    samplerSyncAnimated(true);
}

void CSampleLibrary::samplerImportFailedAlert()
{
    m_host.samplesScreen().Alert("Audio file failed to import, because no audio samples could be read.", "", {{"Ok", false, {}}});
}

} // namespace lw
