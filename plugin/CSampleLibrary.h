#pragma once
// The sample library: ID -> the settings dictionary exported as "Sample
// Settings"; the audio and its levels in "Sample <ID>.fls" and "Sample
// <ID>.vol" in the library folder. Selecting a sample for the sampler, the
// sampler's states, making new samples (recording, importing a file or the
// pasteboard, installing audio from a preset file or a duplicate), and the
// operations on the current sample (more menu, delete with the presets that
// link to it, rename, export, duplicate, favourites, the editor's zoom) and
// the list the screen shows. Recording and importing need our own app.
//
// [main thread] unless an entry point says otherwise.

#include "engine/CEngine.h"
#include "engine/CEngineController.h"
#include "media/CImportReader.h"
#include "plugin/CScreenHooks.h"
#include "storage/CPresetLibrary.h"
#include "sys/foundation/CPlist.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lw {

class CSharedLibraries;

class CSampleLibrary {
public:
    // What the owner gives the library.
    struct Host {
        virtual CScreenHooks& samplesScreen() = 0;
        // Captured by work queued to the main thread: it runs only while the owner lives.
        virtual std::weak_ptr<void> samplesAlive() const = 0;
        // The two-step notice that what the name says needs our own app.
        virtual void samplesUnavailable(const std::string& name) = 0;
        // The play mode changed quietly (an import plays the sampler).
        virtual void samplesSetPlayMode(int32_t mode) = 0;
        // A selected sample starts when samples play at load.
        virtual void samplesTriggerIfPlayAtLoad() = 0;

    protected:
        ~Host() = default;
    };

    CSampleLibrary(Host& host, CEngineController& unit, CEngine& engine, CSharedLibraries& libraries,
        CPresetLibrary& presets);
    ~CSampleLibrary();
    CSampleLibrary(const CSampleLibrary&) = delete;
    CSampleLibrary& operator=(const CSampleLibrary&) = delete;

    // ID -> {"Sample Settings": ...}.
    CPlist Samples{CPlist::Dictionary{}};

    // Ends recording or importing (keeping the new sample, or deleting it
    // after a failed write) and returns the sampler to off.
    void samplerFinishAll();
    // [audio thread] (under AudioLock) The range and loop to the sampler.
    void samplerSetFluentPointersLoop();
    // [any thread] A sample is selected and not being made; with verbose the
    // screen says why not (from the audio thread, posted).
    bool sampleReadyForPlayVerbose(bool verbose);
    // [any thread]
    bool samplerIsLooping() const;
    // [any thread] (under AudioLock)
    void samplerPlayStart(float speed, bool startAtLoop);
    // Loads the sample with the ID for playing with its own settings (empty:
    // none).
    void samplerInitForPlay(const std::string& sampleID);
    // The list's choice: loaded, started when samples play at load.
    void samplerSelectItem(const std::string& sampleID);
    void samplerLoadSettings();
    void samplerSaveSettings();
    // Under AudioLock; the previous state.
    int32_t samplerSetState(int32_t state);
    bool sampleSyncSelectedAndOff();
    bool samplerInitRecImport(const std::string& ID, const std::string& name);
    bool samplerRecord();
    // Imports an audio file as a new sample, recorded through the engine as
    // it plays in; false (with an alert) when it cannot start.
    bool samplerImportFile(const std::string& path, const std::string& name, const std::string& ID);
    void samplerRecImport();
    void samplerImportFromFiles();
    bool samplerImportFromPasteboard();
    // A sample from its settings and audio (the .fls data; levels optional:
    // without them both files are rebuilt from the audio).
    bool samplerInstall(const std::string& ID, const CPlist& settings, const CPlist& wave, const CPlist* volume);
    // [any thread] The import reader, for an offline host that waits for it.
    const CImportReader& sampleImportReader() const { return m_importReader; }
    // The alert for a file without audio to import.
    void samplerImportFailedAlert();

    void samplerMore();
    void samplerDeletePopup();
    // The delete alert's message for the current sample (it names linked presets).
    std::string samplerDeleteMessage() const;
    void samplerDelete(const std::string& ID);
    void samplerRename();
    void samplerRenameTo(const std::string& ID, const std::string& typed);
    void samplerExport();
    void samplerDuplicate();
    void samplerDuplicateFromSelection();
    void samplerToggleFavorite(const std::string& ID);
    void samplerToggleFavorites();
    void samplerViewSample();
    bool samplerIsZoomedOut() const;
    bool samplerHasSelection() const;
    void samplerSetZoomStart(float start, float end);
    std::vector<CLibraryItem> samplesLibraryItems() const;
    void samplerSyncAnimated(bool animated);
    void samplesSyncLibraryItemsAnimated(bool animated);
    void samplerSyncLibraryItemSelection();

    // [any thread] The files of the sample with the ID.
    static std::string FLS_Path(const std::string& ID);
    static std::string VOL_Path(const std::string& ID);
    // [any thread] A "Samples" entry's name ("" for none).
    static std::string SampleEntryName(const CPlist* entry);
    // [any thread] A sample position (fraction) in the editor's visible
    // range, and whether it lies inside (alpha 1) or not (0.5).
    static void samplerGetEditorLinePos(const CSettings& settings, float position, float& out, float& alpha);

private:
    // Writes a sample's two files from audio delivered in pieces by next
    // (false at the end) through a fluent sampler of its own.
    bool samplerBuildFiles(const std::string& ID, const std::function<bool(std::vector<float>&)>& next);
    void samplerShowCount(const char* caption);
    void samplerImportClose();
    static void PostedNotReady(void* library, int64_t why);

    Host& m_host;
    CEngineController& m_unit;
    CEngine& Engine;
    CSettings& Settings;
    CState& State;
    CSharedLibraries& m_libraries;
    CPresetLibrary& m_presets;
    CImportReader m_importReader;
};

} // namespace lw
