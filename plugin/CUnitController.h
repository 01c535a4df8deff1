#pragma once
// The unit's controller: owns the engine, its settings and state records and
// the audio lock, builds the 57 host parameters, and runs everything outside
// the render call: the start-up stages, the host's saved state, messages from
// our own app through the context name, and the play-mode rules of the unit
// kinds. This core runs without any window, audio device or display; the
// screen, MIDI input and libraries attach to it through the hooks below,
// which do nothing yet and say so.
//
// Threads: every operation is [main thread] unless it says otherwise.

#include "dsp/base/CTime.h"
#include "engine/CEngine.h"
#include "engine/CSettingsImportHost.h"
#include "plugin/CScreenHooks.h"
#include "plugin/CUnitControllerBase.h"
#include "storage/CPresetLibrary.h"
#include "media/CImportReader.h"
#include "media/CTapePlayer.h"
#include "media/CWavWriter.h"
#include "messaging/CInterProcessMessenger.h"
#include "midi/CMidiReceiver.h"
#include "sys/defaults/CUserDefaults.h"

#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <string>
#include <string_view>

namespace lw {

class CUnitController final : public CUnitControllerBase, public CSettingsImportHost, private CPresetLibrary::Host,
                              private CMidiReceiverListener {
public:
    CUnitController();
    ~CUnitController() override;

    // Lifecycle events and messages: "Init Audio", "Init View", "Init Final",
    // "Exit", "View Bounds Change", "Audio Specs" and "Audio Reset" (both on
    // the host's calling thread), "Context Name", "Message:..." (from our own
    // app; "Fast:" ones on the thread that set the context name). Unknown
    // events are ignored.
    void Act(std::string_view event) override;

    // Host state: the settings as a preset dictionary, and back.
    std::optional<CPlist> GetAdditionalState() override;
    // The host state of the built-in settings: what a host restores to start
    // a unit from them rather than from its start preset.
    static CPlist BuiltInState();
    void SetAdditionalState(const CPlist& state) override;
    std::vector<au::AUParameterAddress> parametersForOverviewWithCount(int count) override { return {}; }
    // The screen is not built yet: there is no control to move.
    void SyncUIForParam(uint64_t address, float value) override {}

    // The 57 parameters in their four groups, bound to Settings.
    std::shared_ptr<au::AUParameterTree> InitParameterTree();
    // Every parameter takes its value from Settings; with touch the host also
    // hears touch, set and release for each (a bulk change it should record).
    void audioUnitAllSettingsToParametersWithTouch(bool touch);

    // Play modes.
    void setEffectivePlayMode(int32_t mode, bool verbose);
    // Outside our own app: modes this kind of unit cannot play fall back to
    // one it can, with a notice when verbose.
    void audioUnitAdaptSettings(bool verbose);
    // The two-step notice "NO <name> IN ..." then "FOR <name> USE ...".
    void audioUnitUnavailablePopup(const std::string& name, int32_t needs);
    void setAudioRouteInName(const std::string& inName, const std::string& inType, const std::string& outName,
        const std::string& outType);

    // The ready step: the route outside our own app, the display timer, and
    // the engine starts sounding.
    void ReadyStep();
    // Per display refresh.
    void displayTimer();

    // Tools and tests that drive the engine without a host: the host rate for
    // the next "Audio Specs", and the engine on at once.
    void SetHostSampleRate(float fs) { m_fs = fs; }
    void SetReady() { State.Main = FourCC("on"); }

    void initEngine();
    // Finishes sampler activity and stops the tape on the main thread, then,
    // on the calling thread under AudioLock, rewinds engine and arpeggio
    // time, cleans the engine and clears the MIDI keys.
    void cleanEngine() override;
    // [any thread] Schedules cleanEngine on the main thread without waiting.
    void Reset();

    // The tape recorder (our own app only; other hosts get the "TAPE" notice).
    // A state change stops what ran, closes a recording, and loads the tape
    // with the ID when it is a different one.
    void tapeSetState(int32_t state) override;
    void tapeSetState(int32_t state, const Text& ID, bool verbose = true);
    void tapeStop();
    void tapePlay();
    void tapePauseThenStop();
    void tapeTogglePlayPause();
    void tapeToggleRec();
    // A new "NEW RECORDING" tape, recording at once.
    void tapeRec();
    void tapeSeek(float fraction);
    void audioPlayerDidFinishPlaying();
    // Per display refresh: the position of a playing tape, the time recorded.
    void tapeUpdatePosition();
    bool tapeIsNotRecording();
    // Every library operation starts here: false while recording or with no
    // tape selected (with a notice); a playing tape pauses.
    bool tapeSelectedAndOff();
    void tapeMore();
    void tapeDeletePopup();
    void tapeDelete();
    void tapeRename();
    void tapeRenameTo(const std::string& ID, const std::string& typed);
    // The pasteboard's audio as a new tape (16-bit stereo 44.1 kHz): its ID;
    // nothing when there is none or it could not be converted.
    std::optional<std::string> tapeImport();
    void tapeExport();
    // 0: the WAV itself; a positive bit rate: AAC in ".m4a", encoded in the
    // background with progress; negative: nothing.
    void tapeExportWithBitrate(int bitRate);
    void tapeEncodingCancel();
    // [any thread] A background export is running.
    bool tapeExporting() const { return m_tapeExportThread.joinable(); }
    std::string tapeExportName(const std::string& extension) const;
    std::vector<CLibraryItem> tapesLibraryItems() const;
    void tapesSyncLibraryItemsAnimated(bool animated);
    // Frames the last recording dropped because the disk fell behind, and
    // why its writing failed, if it did.
    int64_t tapeDroppedFrames() const { return m_tapeDropped; }
    const std::string& tapeError() const { return m_tapeError; }
    // Tests put the recorder's file calls somewhere they can watch.
    void SetTapeSinkFactory(std::function<std::unique_ptr<CWavSink>()> factory) { m_tapeSinkFactory = std::move(factory); }
    CWavWriter* tapeWriter() { return m_tapeWriter.get(); }
    CTapePlayer* tapePlayer() { return m_tapePlayer.get(); }
    static std::string TAPE_Path(const std::string& ID);
    static std::string FLS_Path(const std::string& ID);
    static std::string VOL_Path(const std::string& ID);
    // Tapes a crash cut short get their header back.
    static void tapesRepairInterrupted(const CPlist& tapes);
    // A file handed to the user under name (in the temporary folder), moved
    // there or copied.
    void globalsExport(const std::string& file, const std::string& name, const std::string& typeDescription,
        const std::string& anchor, bool move);

    // The sample library (see CUnitControllerSamples.cpp and
    // CUnitControllerSampleLibrary.cpp). Samples: ID -> the settings
    // dictionary exported as "Sample Settings"; the audio and its levels in
    // "Sample <ID>.fls" and "Sample <ID>.vol" in the library folder.
    // Recording and importing need our own app.
    //
    // Ends recording or importing (keeping the new sample, or deleting it
    // after a failed write) and returns the sampler to off.
    void samplerFinishAll() override;
    // [render thread, under AudioLock] The range and loop to the sampler.
    void samplerSetFluentPointersLoop() override;
    // [main or render thread] A sample is selected and not being made; with
    // verbose the screen says why not.
    bool sampleReadyForPlayVerbose(bool verbose) override;
    bool samplerIsLooping() const override;
    // [main or render thread, under AudioLock]
    void samplerPlayStart(float speed, bool startAtLoop) override;
    // Loads the sample with the ID for playing with its own settings (empty:
    // none).
    void samplerInitForPlay(const std::string& sampleID) override;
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
    // A "Samples" entry's name ("" for none).
    static std::string SampleEntryName(const CPlist* entry);
    void samplerSyncAnimated(bool animated);
    void samplesSyncLibraryItemsAnimated(bool animated);
    void samplerSyncLibraryItemSelection();
    // A sample position (fraction) in the editor's visible range, and whether
    // it lies inside (alpha 1) or not (0.5).
    static void samplerGetEditorLinePos(const CSettings& settings, float position, float& out, float& alpha);
    // The alert for a file without audio to import.
    void samplerImportFailedAlert();
    void cursetSetModified() override;
    void midiSelectPresetItem(int index) override;
    void midiSelectSampleItem(int index) override;

    // Importing a preset dictionary.
    void tapeItemSelect(const Text& tapeID) override;
    void midiConnectTo(uint32_t sourceID) override;

    // The preset library (selection, saving, files; see CPresetLibrary).
    bool presetItemSelectWithName(const std::string& name) { return PresetLibrary.presetItemSelectWithName(name); }
    // Selects a preset with everything it carries.
    void presetSelectPlusAll(const std::string& presetID);
    // A preset that plays a sample starts it, when the sample plays at load.
    void triggerSamplerIfPlayAtLoad();
    // The library in the order the screen lists it (names, then dates, then IDs).
    std::vector<std::string> presetsListedIDs() const;
    // The list's entries in that order, as the screen shows them.
    std::vector<CLibraryItem> presetsLibraryItems() const;
    // The preset menus: 'new', 'save' or 'more', for the current set.
    void presetMenu(int32_t which);
    void presetDeletePopup();
    // Opens the name field; a new name renames by the library's rules.
    void cursetRename();
    // The current set as a ".lwp" file to share.
    void cursetExport();
    void openSharedTempFile(const std::string& fileName);

    // The shared libraries in the app group's defaults: presets now, samples
    // and tapes as their libraries come. Init opens the defaults (bringing in
    // the factory content once per process) and loads the libraries; a save
    // stores the named libraries ("Presets", "Samples", "Tapes") where every
    // instance in every process sees them; a library another instance saved
    // is loaded again here.
    void globalsInit();
    static void globalsUpdate(CUserDefaults& defaults);
    // Files of tapes and samples the library lists and the disk lacks,
    // written again from the factory content (loaded here if not yet).
    static void globalsRestoreFactoryFiles(CUserDefaults& defaults, std::optional<CPlist>& factory);
    void globalsSave(const std::vector<std::string>& libraries, bool notifySelf = true);
    // Tells the screen, once per reason, why the libraries cannot be saved
    // (the defaults' file cannot be read and is kept with a copy, is
    // read-only, ...); said again only after a save went through.
    void globalsSayNotSaved(const std::string& why);
    // The library a key names ("Presets", "Samples", "Tapes"), and loading it
    // from the defaults as the base its next save merges against.
    CPlist& globalsLibrary(const std::string& key);
    void globalsLoad(const std::string& key);
    // A library change (a message naming libraries, or a library's key): the
    // libraries it names are loaded again.
    void globalsReceiveMessage(const std::string& message, bool fromSelf);
    // Whether the shared defaults hold the library's entry with the ID: a
    // save of it went through.
    bool globalsStored(const std::string& library, const std::string& ID) const;
    // A tool that borrows the unit (the renderer) keeps its library changes
    // to itself: from here on nothing this instance changes is stored or told
    // to other instances, and their changes are not loaded here, so the
    // user's libraries stay as they were found. globalsPublish stores one
    // library's changes after all: false, with the reason in error, when the
    // entry with the ID did not get there (a read-only or full disk).
    void globalsKeepPrivate() { m_librariesPrivate = true; }
    bool globalsPublish(const std::string& library, const std::string& ID, std::string& error);
    // The menu's "Contact us": our own app writes the mail.
    void globalsContact();
    // More than 32 MB free where the library lives; else the warning alert.
    bool enoughMemory();
    // The same with room for this many more bytes (a file to import).
    bool enoughMemoryFor(uint64_t bytes);

    // Outward services. The manual opens in the browser (at an anchor); the
    // info panel in our own app, else the manual; sharing hands out the
    // product's page; a store does not exist here, so rating and other apps
    // say so.
    void globalsOpenInfo();
    void globalsOpenManualAt(const std::string& anchor);
    void globalsOpenManual() { globalsOpenManualAt(""); }
    void globalsShare();
    void globalsRate();
    void globalsOtherApps();

    // The unit's own MIDI input: started at "Init View" (with the saved
    // source and channel), stopped at "Exit" and first thing in the
    // destructor; the screen's source button opens the picker "Select Midi
    // Source" (None, the sources, and the notice on Bluetooth and network
    // MIDI); a choice connects it and is saved in MidiSourceID.
    void midiInit();
    void midiExit();
    void midiSourceChange();

    // The screen's side; the silent one until a screen (or a test) attaches.
    // A screen attaching hears why the libraries cannot be saved, if so.
    void SetScreen(CScreenHooks* screen);
    CScreenHooks& Screen() { return *m_screen; }

    std::shared_ptr<CUserDefaults> Defaults;
    std::unique_ptr<CInterProcessMessenger> Messenger;
    CPlist Samples{CPlist::Dictionary{}};
    CPlist Tapes{CPlist::Dictionary{}};
    // The library presets a fresh unit starts on, unless its host restores a state.
    static constexpr const char* kStartPresetEffect = "CYLON SILVER";
    static constexpr const char* kStartPresetInstrument = "TEST KEYS";

    CEngine Engine;
    // The unit's own MIDI input; the screen's channel control calls its SetChannels.
    CMidiReceiver m_midi;
    CPresetLibrary PresetLibrary{Settings, *this};
    bool m_didGetSettingsFromHost = false;
    double m_hoststarttime = 0;
    double m_hosttime = 0;
    // The screen's default top panel; a screen that is not compact shows the equalizer.
    int32_t m_defaultTopPanel = FourCC("equa");

private:
    void ActMessage(std::string_view message);

    // The MIDI receiver's listener. [MIDI thread] words to the engine, with
    // the time for the screen's lamp. [main thread] sources came or went: the
    // saved source is connected again; one that is gone becomes None and the
    // screen says "DISCONNECTED" over "MIDI".
    void midiReceive(double hostSeconds, int count, const uint32_t* words) override;
    void midiSetupChanged() override;

    // The library's side effects.
    void presetsSave() override;
    void presetsDidSelect(bool withPlayMode) override;
    void presetsMoveControls(double seconds) override { m_screen->MoveAnalogControls(seconds); }
    void presetsSyncLibraryItems(bool animated) override { m_screen->SyncLibraryItems(FourCC("pres"), animated); }
    void presetsSyncLibraryItemSelection() override { m_screen->SyncLibraryItemSelection(FourCC("pres")); }
    void presetsAlert(const std::string& title) override { m_screen->Alert(title, "", {{"Ok", false, {}}}); }
    int32_t presetsEffectivePlayMode() override { return effectivePlayModeIncludingRepeat(true); }
    std::optional<std::string> presetsInstallSample(const std::string& id, const CPlist& settings, const CPlist& wave,
        const CPlist& volume) override;
    CSettingsImportHost* presetsImportHost() override { return this; }

    // Writes a sample's two files from audio delivered in pieces by next
    // (false at the end) through a fluent sampler of its own.
    bool samplerBuildFiles(const std::string& ID, const std::function<bool(std::vector<float>&)>& next);
    void samplerShowCount(const char* caption);
    void samplerImportClose();

    void tapeLoadPlayer(const std::string& ID);
    void tapeDropPlayer();
    void tapeShutdown();

    CScreenHooks* m_screen = &CScreenHooks::Silent();
    std::unique_ptr<CWavWriter> m_tapeWriter;
    std::unique_ptr<CTapePlayer> m_tapePlayer;
    CImportReader m_importReader;
    std::function<std::unique_ptr<CWavSink>()> m_tapeSinkFactory;
    std::thread m_tapeExportThread;
    int64_t m_tapeDropped = 0;
    std::string m_tapeError;
    bool m_librariesPrivate = false; // see globalsKeepPrivate
    std::vector<CUserDefaults::ObserverToken> m_libraryObservers;
    // Each library as last loaded or saved: what a save's changes are measured against.
    std::map<std::string, CPlist> m_libraryBase;
    std::string m_notSavedSaid; // the reason the screen last heard, until a save goes through
    std::shared_ptr<CTime::Timer> m_displayTimer;
};

} // namespace lw
