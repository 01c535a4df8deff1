// MIDI messages: notes into held keys, controllers into settings, program
// changes into preset selection, pitch bend into a relative pitch shift.
// [any thread]: the audio thread (host events, under AudioLock) and the MIDI
// receiver's thread (no lock: only single fields are written here; the key
// recomputation takes the lock itself). Library work is posted to the main
// thread without allocating.

#include "engine/CEngine.h"
#include "engine/CEngineController.h"
#include "engine/Parameters.h"
#include "sys/foundation/CMainQueue.h"

#include <algorithm>

namespace lw {

namespace {

void PostedCursetModified(void* c, int64_t) { static_cast<CEngineController*>(c)->cursetSetModified(); }
void PostedSelectPreset(void* c, int64_t index) { static_cast<CEngineController*>(c)->midiSelectPresetItem(static_cast<int>(index)); }
void PostedSelectSample(void* c, int64_t index) { static_cast<CEngineController*>(c)->midiSelectSampleItem(static_cast<int>(index)); }

int32_t ControllerAddress(int controller)
{
    switch (controller) {
    case 83: return FourCC("ChSp");
    case 93: return FourCC("ChMi");
    case 17: return FourCC("DeLo");
    case 16: return FourCC("DeTi");
    case 92: return FourCC("DeMi");
    case 95: return FourCC("VoMi");
    case 111:
    case 72: return FourCC("StSl");
    case 18: return FourCC("ReTi");
    case 91: return FourCC("ReMi");
    case 94:
    case 10: return FourCC("AuPa");
    case 114:
    case 90: return FourCC("AuCl");
    default: return 0;
    }
}

} // namespace

void CEngine::HandleMidiEvent(uint8_t status, uint8_t data1, uint8_t data2, int source)
{
    CEngineController& C = *m_unitController;
    CState& State = C.State;
    CSettings& Settings = C.Settings;
    CMainQueue& mainQueue = CMainQueue::Get();
    const int c = data1 & 0x7F;
    const int v = data2 & 0x7F;

    auto keysChanged = [&] {
        C.keyHandleTriggerSampleArp();
        mainQueue.PostRealtime(&PostedCursetModified, &C);
    };

    int32_t target = 0;
    float targetValue = 0.0f;

    switch (status & 0xF0) {
    case 0x80:
        State.MidiKey[static_cast<size_t>(c)] = false;
        keysChanged();
        return;
    case 0x90:
        State.MidiKey[static_cast<size_t>(c)] = v != 0; // velocity 0 is a note off
        keysChanged();
        return;
    case 0xC0:
        mainQueue.PostRealtime(&PostedSelectPreset, &C, c);
        return;
    case 0xE0: {
        // One octave of pitch shift per half of the wheel's travel, relative
        // to where the wheel was last seen.
        const double b = 2.0 * ((c / 128.0 + v) / 128.0 - 0.5);
        if (State.HasLastMidiPitchShift) {
            const float shifted = std::clamp(static_cast<float>(Settings.Pitch_Shift + b - State.LastMidiPitchShift), -3.0f, 3.0f);
            if (shifted != Settings.Pitch_Shift) {
                target = FourCC("PiSh");
                targetValue = shifted;
            }
        }
        State.HasLastMidiPitchShift = true;
        State.LastMidiPitchShift = static_cast<float>(b);
        break;
    }
    case 0xB0: {
        const float f = static_cast<float>(v) / 127.0f;
        if (c == 1 && (source == kMidiSourceCore || (source == kMidiSourceHost && f > 0)))
            target = FourCC("FoSh");
        if (c == 120 || c == 123) { // all sound off, all notes off
            State.MidiKey.fill(false);
            State.MidiPause = false;
            State.MidiMicThru = false;
            keysChanged();
        }
        if (c == 64 || c == 4)
            State.MidiPause = v >= 64;
        if (c == 67 || c == 68)
            State.MidiMicThru = v >= 64;
        if (c == 7)
            target = FourCC("AuGa");
        if (const int32_t mapped = ControllerAddress(c))
            target = mapped;
        if (c >= 22 && c <= 29 && v >= 64)
            mainQueue.PostRealtime(Settings.Panel_Top == FourCC("samp") ? &PostedSelectSample : &PostedSelectPreset, &C, c - 22);
        if (c == 0)
            mainQueue.PostRealtime(&PostedSelectSample, &C, v);
        targetValue = f;
        break;
    }
    default:
        return;
    }

    if (target == 0)
        return;
    CRelaxed<float>* field = SettingsFieldOfAddress(Settings, target);
    if (!field)
        return;
    *field = targetValue;
    if (!C.m_isHostedByOwnApp)
        C.SendTouchToHostForParam(target, targetValue);
    State.strobeSyncControlsModified = true;
    State.strobeDisplayControl = field;
}

} // namespace lw
