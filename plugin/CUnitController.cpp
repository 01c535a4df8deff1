#include "plugin/CUnitController.h"

#include "sys/foundation/CPerform.h"

#include <mutex>

namespace lw {

CUnitController::CUnitController()
    : Engine(*this)
{
    m_pEngine = &Engine;
}

void CUnitController::Act(std::string_view event)
{
    if (event == "Init View") {
        State.Init();
        Settings.Init();
        State.Main = FourCC("off");
        initEngine();
    } else if (event == "Audio Specs") {
        Engine.InitResampling();
    } else if (event == "Audio Reset") {
        cleanEngine();
    }
}

void CUnitController::SetReady()
{
    State.Main = FourCC("on");
}

void CUnitController::initEngine()
{
    Engine.Init(44100.0f);
}

void CUnitController::cleanEngine()
{
    CPerform::OnMainThread([this] {
        samplerFinishAll();
        tapeSetState(FourCC("off"));
    });
    std::lock_guard<CRecursiveLock> lock(AudioLock);
    State.engine_time = 0;
    State.ArpTime = 0;
    Engine.Clean();
    midiClearKeys();
}

void CUnitController::Reset()
{
    CPerform::OnMainThread([this] { cleanEngine(); }, false);
}

void CUnitController::tapeSetState(int32_t state)
{
    // The tape recorder is not built yet: the only state it can take is off.
    if (state == FourCC("off") && State.Tape != FourCC("off"))
        State.Tape = FourCC("off");
}

void CUnitController::samplerFinishAll()
{
    // The sampler library is not built yet; nothing is recording, importing
    // or playing that would need finishing.
}

void CUnitController::samplerSetFluentPointersLoop()
{
    // The sampler library is not built yet; there are no play pointers.
}

void CUnitController::midiClearKeys()
{
    State.MidiKey.fill(false);
}

} // namespace lw
