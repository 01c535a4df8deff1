#pragma once
// The engine's owner at its smallest: a real engine, its two records and the
// audio lock, and the few answers the engine asks of its controller, given
// the plain way (no libraries, no screen, no host). What the engine posts to
// the main thread (clean-up after an invalid output, the tape and the
// sampler back to off) does here what the engine needs of it; selecting
// presets and samples from MIDI needs the libraries and is left to the unit.
//
// [main thread] except the operations the engine itself calls, on the
// threads CEngineController names.

#include "engine/CEngine.h"
#include "engine/CEngineController.h"

#include <mutex>

namespace lwtest {

class EngineHost final : public lw::CEngineController {
public:
    lw::CEngine Engine{*this};

    // What a unit does before its first block: records and engine at their
    // start, the host's rate, then sounding.
    void Start(float hostRate)
    {
        State.Init();
        Settings.Init();
        State.Main = lw::FourCC("off");
        Engine.Init(44100.0f);
        midiClearKeys();
        m_fs = hostRate;
        Engine.InitResampling();
        State.Main = lw::FourCC("on");
    }

    void cleanEngine() override
    {
        samplerFinishAll();
        tapeSetState(lw::FourCC("off"));
        std::lock_guard<lw::CRecursiveLock> lock(AudioLock);
        State.engine_time = 0;
        State.ArpTime = 0;
        Engine.Clean();
        midiClearKeys();
    }
    // No tape is ever loaded or recorded here: only the state word moves.
    void tapeSetState(int32_t state) override
    {
        std::lock_guard<lw::CRecursiveLock> lock(AudioLock);
        State.Tape = state;
    }
    void samplerFinishAll() override
    {
        std::lock_guard<lw::CRecursiveLock> lock(AudioLock);
        State.Sampler = lw::FourCC("off");
    }
    // The sample plays between its start and end; loop and hold keep it in
    // the loop until it is released (hold: a loop of no length).
    void samplerSetFluentPointersLoop() override
    {
        const int32_t mode = Settings.Sample_LoopMode;
        const bool hold = mode == lw::FourCC("Hold");
        const bool loop = (mode == lw::FourCC("Loop") || hold) && !State.SamplerRelease;
        Engine.FluentSampler.PlaySetPointersLoop(Settings.Sample_Start, Settings.Sample_End, Settings.Sample_LoopStart,
            hold ? Settings.Sample_LoopStart : Settings.Sample_LoopEnd, loop);
    }
    bool sampleReadyForPlayVerbose(bool) override
    {
        const int32_t s = State.Sampler;
        return Settings.Sample_ID && s != lw::FourCC("rec") && s != lw::FourCC("err") && s != lw::FourCC("impo");
    }
    bool samplerIsLooping() const override
    {
        return Settings.Sample_LoopMode == lw::FourCC("Loop") || Settings.Sample_LoopMode == lw::FourCC("Hold");
    }
    void samplerPlayStart(float speed, bool startAtLoop) override { Engine.FluentSampler.PlayStart(speed, startAtLoop); }
    void cursetSetModified() override { Settings.curset_Modified = true; }
    void midiSelectPresetItem(int) override {}
    void midiSelectSampleItem(int) override {}
    // No host listens for parameter changes.
    void SendTouchToHostForParam(int32_t, float) override {}
};

} // namespace lwtest
