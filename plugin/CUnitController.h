#pragma once
// The unit's controller: owns the engine, its settings and state records and
// the audio lock, and runs everything outside the render call. This core
// builds and runs without any window, audio device or display; the screen,
// MIDI input, libraries and host bindings attach to it.
//
// Threads: every operation is main-thread only unless it says otherwise.

#include "engine/CEngine.h"
#include "engine/CEngineController.h"
#include "engine/CSettingsImportHost.h"

#include <string_view>

namespace lw {

class CUnitController final : public CEngineController, public CSettingsImportHost {
public:
    CUnitController();
    ~CUnitController() = default;

    // Lifecycle events: "Init View" (records, engine), "Audio Specs"
    // (host format negotiated; host's configuration thread), "Audio Reset"
    // (host's configuration thread). Unknown events are ignored.
    void Act(std::string_view event);

    // The ready step: the engine starts sounding.
    void SetReady();

    // Any thread: the host's sample rate, taken into account at the next
    // "Audio Specs".
    void SetHostSampleRate(float fs) { m_fs = fs; }

    void initEngine();
    // Finishes sampler activity and stops the tape on the main thread, then,
    // on the calling thread under AudioLock, rewinds engine and arpeggio
    // time, cleans the engine and clears the MIDI keys.
    void cleanEngine() override;
    // Any thread: schedules cleanEngine on the main thread without waiting.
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
    void SendTouchToHostForParam(int32_t address, float value) override;

    // Importing a preset dictionary.
    void tapeItemSelect(const Text& tapeID) override;
    void midiConnectTo(uint32_t sourceID) override;
    void samplerInitForPlay(const std::string& sampleID) override;

    CEngine Engine;
    CEngineBase* m_pEngine = nullptr; // what the render block drives
};

} // namespace lw
