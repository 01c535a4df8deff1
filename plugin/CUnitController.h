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

#include "dsp/CTime.h"
#include "engine/CEngine.h"
#include "engine/CSettingsImportHost.h"
#include "plugin/CUnitControllerBase.h"

#include <memory>
#include <string>
#include <string_view>

namespace lw {

class CUnitController final : public CUnitControllerBase, public CSettingsImportHost {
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

    void tapeSetState(int32_t state) override;
    void samplerFinishAll() override;
    void samplerSetFluentPointersLoop() override;
    bool sampleReadyForPlayVerbose(bool verbose) override;
    bool samplerIsLooping() const override;
    void samplerPlayStart(float speed, bool startAtLoop) override;
    void cursetSetModified() override;
    void midiSelectPresetItem(int index) override;
    void midiSelectSampleItem(int index) override;

    // Importing a preset dictionary.
    void tapeItemSelect(const Text& tapeID) override;
    void midiConnectTo(uint32_t sourceID) override;
    void samplerInitForPlay(const std::string& sampleID) override;

    // Hooks the libraries and the screen will answer.
    void presetItemSelectWithName(const std::string& name);
    void presetSelectPlusAll(const std::string& presetID);
    void openSharedTempFile(const std::string& fileName);

    CEngine Engine;
    bool m_didGetSettingsFromHost = false;
    double m_hoststarttime = 0;
    double m_hosttime = 0;
    // The screen's default top panel; a screen that is not compact shows the equalizer.
    int32_t m_defaultTopPanel = FourCC("equa");

private:
    void ActMessage(std::string_view message);
    std::shared_ptr<CTime::Timer> m_displayTimer;
};

} // namespace lw
