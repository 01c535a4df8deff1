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

bool CUnitController::sampleReadyForPlayVerbose(bool verbose)
{
    return false; // no sample library yet: nothing is ready to play
}

bool CUnitController::samplerIsLooping() const
{
    return false;
}

void CUnitController::samplerPlayStart(float speed, bool startAtLoop)
{
    // The fluent sampler is not built yet.
}

void CUnitController::cursetSetModified()
{
    Settings.curset_Modified = true;
}

void CUnitController::midiSelectPresetItem(int index)
{
    // The preset library is not built yet: its view holds no items, so no
    // program number selects anything.
}

void CUnitController::midiSelectSampleItem(int index)
{
    // The sample library is not built yet: its view holds no items.
}

void CUnitController::SendTouchToHostForParam(int32_t address, float value)
{
    // No host parameter tree yet; a host binding will report the change here.
}

void CUnitController::tapeItemSelect(const Text& tapeID)
{
    // The tape library is not built yet: keep the choice so it is saved again.
    Settings.Tape_ID = tapeID;
}

void CUnitController::midiConnectTo(uint32_t sourceID)
{
    // The unit's own MIDI input is not built yet.
}

void CUnitController::samplerInitForPlay(const std::string& sampleID)
{
    // The sample library is not built yet: keep the choice so it is saved again.
    Settings.Sample_ID = sampleID;
}

} // namespace lw
