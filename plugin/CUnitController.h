#pragma once
// The unit's controller: owns the engine, its settings and state records and
// the audio lock, builds the 57 host parameters, and runs everything outside
// the render call: the start-up stages, the host's saved state, messages from
// our own app through the context name, and the play-mode rules of the unit
// kinds. This core runs without any window, audio device or display; the
// screen, MIDI input and libraries attach to it through the hooks below,
// which do nothing yet and say so.
//
// Its collaborators hold the rest, each with the small host interface the
// controller implements: the shared libraries (CSharedLibraries), the tape
// recorder (CTapeRecorder), the sample library (CSampleLibrary) and the
// preset library (CPresetLibrary). The operations the rest of the program
// calls by their names stay here as one-line forwarders.
//
// [main thread] every operation, unless it says otherwise.

#include "sys/foundation/CTime.h"
#include "engine/CEngine.h"
#include "engine/CSettingsImportHost.h"
#include "plugin/CSampleLibrary.h"
#include "plugin/CScreenHooks.h"
#include "plugin/CSharedLibraries.h"
#include "plugin/CTapeRecorder.h"
#include "plugin/CUnitControllerBase.h"
#include "storage/CPresetLibrary.h"
#include "midi/CMidiReceiver.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lw {

class CUnitController final : public CUnitControllerBase, public CSettingsImportHost, private CPresetLibrary::Host,
                              private CSharedLibraries::Host, private CTapeRecorder::Host, private CSampleLibrary::Host,
                              private CMidiReceiverListener {
public:
    CUnitController();
    ~CUnitController() override;

    // [main thread] Lifecycle events and messages: "Init Audio", "Init View",
    // "Init Final", "Exit", "View Bounds Change", "Context Name", "Message:..."
    // (from our own app). [any non-audio thread] "Audio Specs" and "Audio
    // Reset" (the host's calling thread), "Fast:" messages (the thread that
    // set the context name). Unknown events are ignored.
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
    // [any non-audio thread] Finishes sampler activity and stops the tape on
    // the main thread, then, on the calling thread under AudioLock, rewinds
    // engine and arpeggio time, cleans the engine and clears the MIDI keys.
    void cleanEngine() override;
    // [any thread] Schedules cleanEngine on the main thread without waiting.
    void Reset();

    // The tape recorder (see CTapeRecorder).
    void tapeSetState(int32_t state) override { TapeRecorder.tapeSetState(state); }
    void tapeSetState(int32_t state, const Text& ID, bool verbose = true) { TapeRecorder.tapeSetState(state, ID, verbose); }
    void tapeStop() { TapeRecorder.tapeStop(); }
    void tapePlay() { TapeRecorder.tapePlay(); }
    void tapeTogglePlayPause() { TapeRecorder.tapeTogglePlayPause(); }
    void tapeRec() { TapeRecorder.tapeRec(); }
    void tapeSeek(float fraction) { TapeRecorder.tapeSeek(fraction); }
    void tapeMore() { TapeRecorder.tapeMore(); }
    void tapeDelete() { TapeRecorder.tapeDelete(); }
    void tapeRename() { TapeRecorder.tapeRename(); }
    std::optional<std::string> tapeImport() { return TapeRecorder.tapeImport(); }
    void tapeExport() { TapeRecorder.tapeExport(); }
    void tapeExportWithBitrate(int bitRate) { TapeRecorder.tapeExportWithBitrate(bitRate); }
    void tapeEncodingCancel() { TapeRecorder.tapeEncodingCancel(); }
    std::string tapeExportName(const std::string& extension) const { return TapeRecorder.tapeExportName(extension); }
    std::vector<CLibraryItem> tapesLibraryItems() const { return TapeRecorder.tapesLibraryItems(); }
    int64_t tapeDroppedFrames() const { return TapeRecorder.tapeDroppedFrames(); }
    const std::string& tapeError() const { return TapeRecorder.tapeError(); }
    void SetTapeSinkFactory(std::function<std::unique_ptr<CWavSink>()> factory)
    {
        TapeRecorder.SetTapeSinkFactory(std::move(factory));
    }
    CWavWriter* tapeWriter() { return TapeRecorder.tapeWriter(); }
    CTapePlayer* tapePlayer() { return TapeRecorder.tapePlayer(); }
    // [any thread]
    static std::string TAPE_Path(const std::string& ID) { return CTapeRecorder::TAPE_Path(ID); }
    // A file handed to the user under name (in the temporary folder), moved
    // there or copied.
    void globalsExport(const std::string& file, const std::string& name, const std::string& typeDescription,
        const std::string& anchor, bool move);

    // The sample library (see CSampleLibrary).
    void samplerFinishAll() override { SampleLibrary.samplerFinishAll(); }
    // [audio thread] (under AudioLock)
    void samplerSetFluentPointersLoop() override { SampleLibrary.samplerSetFluentPointersLoop(); }
    // [any thread]
    bool sampleReadyForPlayVerbose(bool verbose) override { return SampleLibrary.sampleReadyForPlayVerbose(verbose); }
    // [any thread]
    bool samplerIsLooping() const override { return SampleLibrary.samplerIsLooping(); }
    // [any thread] (under AudioLock)
    void samplerPlayStart(float speed, bool startAtLoop) override { SampleLibrary.samplerPlayStart(speed, startAtLoop); }
    void samplerInitForPlay(const std::string& sampleID) override { SampleLibrary.samplerInitForPlay(sampleID); }
    void samplerSelectItem(const std::string& sampleID) { SampleLibrary.samplerSelectItem(sampleID); }
    void samplerSaveSettings() { SampleLibrary.samplerSaveSettings(); }
    bool samplerRecord() { return SampleLibrary.samplerRecord(); }
    bool samplerImportFile(const std::string& path, const std::string& name, const std::string& ID)
    {
        return SampleLibrary.samplerImportFile(path, name, ID);
    }
    bool samplerInstall(const std::string& ID, const CPlist& settings, const CPlist& wave, const CPlist* volume)
    {
        return SampleLibrary.samplerInstall(ID, settings, wave, volume);
    }
    // [any thread]
    const CImportReader& sampleImportReader() const { return SampleLibrary.sampleImportReader(); }
    void samplerDeletePopup() { SampleLibrary.samplerDeletePopup(); }
    std::string samplerDeleteMessage() const { return SampleLibrary.samplerDeleteMessage(); }
    void samplerDelete(const std::string& ID) { SampleLibrary.samplerDelete(ID); }
    void samplerRenameTo(const std::string& ID, const std::string& typed) { SampleLibrary.samplerRenameTo(ID, typed); }
    void samplerExport() { SampleLibrary.samplerExport(); }
    void samplerDuplicate() { SampleLibrary.samplerDuplicate(); }
    void samplerDuplicateFromSelection() { SampleLibrary.samplerDuplicateFromSelection(); }
    void samplerToggleFavorite(const std::string& ID) { SampleLibrary.samplerToggleFavorite(ID); }
    void samplerToggleFavorites() { SampleLibrary.samplerToggleFavorites(); }
    bool samplerHasSelection() const { return SampleLibrary.samplerHasSelection(); }
    std::vector<CLibraryItem> samplesLibraryItems() const { return SampleLibrary.samplesLibraryItems(); }
    // [any thread]
    static std::string FLS_Path(const std::string& ID) { return CSampleLibrary::FLS_Path(ID); }
    static std::string VOL_Path(const std::string& ID) { return CSampleLibrary::VOL_Path(ID); }
    static std::string SampleEntryName(const CPlist* entry) { return CSampleLibrary::SampleEntryName(entry); }
    void cursetSetModified() override;
    void midiSelectPresetItem(int index) override;
    void midiSelectSampleItem(int index) override;

    // Importing a preset dictionary.
    void tapeItemSelect(const Text& tapeID) override { TapeRecorder.tapeItemSelect(tapeID); }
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
    // The preset list shows the favourites only, or all again.
    void presetsToggleFavorites();
    void presetDeletePopup();
    // Opens the name field; a new name renames by the library's rules.
    void cursetRename();
    // The current set as a ".lwp" file to share.
    void cursetExport();
    void openSharedTempFile(const std::string& fileName);

    // The shared libraries (see CSharedLibraries).
    static void globalsUpdate(CUserDefaults& defaults) { CSharedLibraries::Update(defaults); }
    static void globalsRestoreFactoryFiles(CUserDefaults& defaults, std::optional<CPlist>& factory)
    {
        CSharedLibraries::RestoreFactoryFiles(defaults, factory);
    }
    void globalsSave(const std::vector<std::string>& libraries, bool notifySelf = true) { Libraries.Save(libraries, notifySelf); }
    void globalsReceiveMessage(const std::string& message, bool fromSelf) { Libraries.ReceiveMessage(message, fromSelf); }
    void globalsKeepPrivate() { Libraries.KeepPrivate(); }
    bool globalsPublish(const std::string& library, const std::string& ID, std::string& error)
    {
        return Libraries.Publish(library, ID, error);
    }
    // The menu's "Contact us": our own app writes the mail.
    void globalsContact();
    bool enoughMemory() { return Libraries.EnoughMemory(); }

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

    // The library presets a fresh unit starts on, unless its host restores a state.
    static constexpr const char* kStartPresetEffect = "CYLON SILVER";
    static constexpr const char* kStartPresetInstrument = "TEST KEYS";

    CEngine Engine;
    // The unit's own MIDI input; the screen's channel control calls its SetChannels.
    CMidiReceiver m_midi;
    CPresetLibrary PresetLibrary{Settings, *this};
    CSharedLibraries Libraries{*this};
    CTapeRecorder TapeRecorder{*this, *this, Engine, Libraries};
    CSampleLibrary SampleLibrary{*this, *this, Engine, Libraries, PresetLibrary};
    // The libraries' entries and the shared defaults, by the names the rest
    // of the program knows them by.
    CPlist& Samples = SampleLibrary.Samples;
    CPlist& Tapes = TapeRecorder.Tapes;
    std::shared_ptr<CUserDefaults>& Defaults = Libraries.Defaults;
    bool m_didGetSettingsFromHost = false;
    double m_hoststarttime = 0;
    double m_hosttime = 0;
    // The screen's default top panel; a screen that is not compact shows the equalizer.
    int32_t m_defaultTopPanel = FourCC("equa");

private:
    void ActMessage(std::string_view message);

    // The MIDI receiver's listener. [any non-audio thread] (the receiver's)
    // words to the engine, with the time for the screen's lamp. [main thread] sources came or went: the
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

    // The collaborators' side effects.
    CPlist& librariesEntries(std::string_view key) override;
    CScreenHooks& librariesScreen() override { return *m_screen; }
    std::weak_ptr<void> librariesAlive() const override { return Alive(); }
    CScreenHooks& tapeScreen() override { return *m_screen; }
    std::weak_ptr<void> tapeAlive() const override { return Alive(); }
    void tapeUnavailable() override { audioUnitUnavailablePopup("TAPE", FourCC("app")); }
    CScreenHooks& samplesScreen() override { return *m_screen; }
    std::weak_ptr<void> samplesAlive() const override { return Alive(); }
    void samplesUnavailable(const std::string& name) override { audioUnitUnavailablePopup(name, FourCC("app")); }
    void samplesSetPlayMode(int32_t mode) override { setEffectivePlayMode(mode, false); }
    void samplesTriggerIfPlayAtLoad() override { triggerSamplerIfPlayAtLoad(); }

    CScreenHooks* m_screen = &CScreenHooks::Silent();
    std::shared_ptr<CTime::Timer> m_displayTimer;
};

} // namespace lw
