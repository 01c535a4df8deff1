// Keys and registers into voice pitches, once per sub-block: chords (every
// latched key times every register) or one step of the arpeggiator, then the
// pitch mode (tracking the sung pitch, pitch gear, scale correction, shifts).
// [audio thread], under AudioLock.

#include "dsp/pitch/CAutoTune.h"
#include "dsp/base/CMath.h"
#include "dsp/pitch/CScaleConverter.h"
#include "engine/CConst.h"
#include "engine/CEngine.h"
#include "engine/CEngineController.h"
#include "engine/ValueFunctions.h"

#include <algorithm>
#include <cmath>

namespace lw {

namespace {

// C3 (key 48) with A at 440 Hz. Scale correction lands the voice on notes
// counted from here, so a rounded figure (130.8) would put every corrected
// note 0.17 cents flat.
constexpr float kC3 = 130.8128f;

} // namespace

int CEngine::ArpKeysPitchModeVoice(float* in, int n, float* pitches, float& inputpitch, bool pause)
{
    CEngineController& C = *m_unitController;
    CState& State = C.State;
    const CSettings& Settings = C.Settings;

    CScaleConverter scale;
    bool notes[12];
    for (int i = 0; i < 12; ++i)
        notes[i] = Settings.Enable_Scale ? static_cast<bool>(Settings.ScaleNotes[static_cast<size_t>(i)]) : CConst::ChromaticScale[static_cast<size_t>(i)];
    scale.Set(notes);

    int keys[128];
    int regs[49];
    int nk = 0, nr = 0;
    // A key latched by a preset or a state sounds in the instrument only
    // once it is played (see keysFollowNotes).
    const bool follow = C.keysFollowNotes();
    for (int i = 0; i < 128; ++i)
        if (Settings.Key[static_cast<size_t>(i)] && (!follow || State.KeyDown[static_cast<size_t>(i)]) && scale.IsInScale(i - 48))
            keys[nk++] = scale.iScaleFromiFull(i - 48);
    for (int r = 0; r < 49; ++r)
        if (Settings.Register[static_cast<size_t>(r)] && scale.IsInScale(r - 24))
            regs[nr++] = scale.iScaleFromiFull(r - 24);

    S_ArpDidTrigger = false;
    int note[kMaxVoices];
    int count = 0;
    if (Settings.KeyMode != FourCC("arp") || nk == 0 || nr == 0) {
        State.ArpTime = 0;
        count = std::clamp(nk * nr, 0, kMaxVoices);
        for (int m = 0; m < count; ++m)
            note[m] = keys[m / nr] + regs[m % nr];
    } else {
        double t0 = State.ArpTime;
        const bool first = t0 == 0;
        bool sync = false;
        if (first) {
            t0 = State.engine_time;
            State.ArpTime = t0;
            S_ArpDidTrigger = true;
        } else {
            sync = Settings.ArpTrigger == FourCC("smpl") && Settings.Sample_LoopMode == FourCC("Loop") && S_samplerDidLoop;
        }
        const double ph = (State.engine_time - t0) / T_arp;
        bool advance = false;
        if (sync) {
            // The step clock restarts at the sample's loop point.
            advance = ph > 0.5;
            S_ArpDidTrigger = true;
            State.ArpTime += T_arp * ph;
        } else {
            advance = ph >= 1.0;
            if (advance)
                State.ArpTime += T_arp;
        }
        State.ArpGateOn = (0.01 + 0.99 * Settings.ArpGate) > (State.engine_time - State.ArpTime) / T_arp;

        const int nK = Settings.ArpGroupKeys ? 1 : nk;
        const int nR = Settings.ArpGroupRegisters ? 1 : nr;
        const int nO = std::max<int>(Settings.ArpNumOctaves, 1);
        State.ArpNumKeys = nK;
        State.ArpNumRegisters = nR;
        const int32_t pattern = Settings.ArpPattern;
        int reg = std::clamp(State.ArpRegister, 0, nR - 1);
        int key = std::clamp(State.ArpKey, 0, nK - 1);
        int oct = std::clamp(State.ArpOct, 0, nO - 1);
        int phase = State.ArpPhase;
        if (first) {
            phase = 1;
            const bool fromTop = pattern == FourCC("d") || pattern == FourCC("ud");
            reg = fromTop ? nR - 1 : 0;
            key = fromTop ? nK - 1 : 0;
            oct = fromTop ? nO - 1 : 0;
        }
        if (advance) {
            const int dir = pattern == FourCC("u") ? 1
                : pattern == FourCC("d")           ? -1
                : pattern == FourCC("du")          ? phase
                                                   : -phase;
            auto step = [&](int d) { return CMath::CarryAdd(oct, CMath::CarryAdd(key, CMath::CarryAdd(reg, d, nR), nK), nO); };
            if (step(dir) != 0 && (pattern == FourCC("du") || pattern == FourCC("ud"))) {
                step(-2 * dir); // bounce at either end without repeating the end note
                phase = -phase;
            }
        }
        State.ArpRegister = reg;
        State.ArpKey = key;
        State.ArpOct = oct;
        State.ArpPhase = phase;

        const int octaveSteps = scale.Count();
        for (int g = 0; g < nk / nK && count < kMaxVoices; ++g) {
            const int kidx = Settings.ArpGroupKeys ? g : key;
            for (int j = 0; j < nr / nR && count < kMaxVoices; ++j) {
                const int ridx = Settings.ArpGroupRegisters ? j : reg;
                note[count++] = keys[kidx] + regs[ridx] + oct * octaveSteps;
            }
        }
    }

    // Pitch mode.
    const int shift = Settings.Enable_Scale ? Settings.GetScaleShift() : 0;
    float f = AutoTune.Act(in, n);
    if (pause)
        f = State.instant_Freq; // the last pitch is held
    else
        State.instant_Freq = f;
    inputpitch = 12.0f * std::log2(f / kC3); // semitones above C3
    float p = Settings.Pitch_Tracking ? inputpitch * Settings.Pitch_Exponent : static_cast<float>(shift);

    // A new scale step is accepted only once it was seen twice in the last
    // three sub-blocks.
    const int s = scale.iScaleFromfFull(p - static_cast<float>(shift));
    if (s == State.p_instant_iScale || s == State.pp_instant_iScale)
        State.filtered_iScale = s;
    State.pp_instant_iScale = State.p_instant_iScale;
    State.p_instant_iScale = s;

    int offset = State.filtered_iScale;
    if (Settings.Voice_Mode == FourCC("test")) {
        offset = 0;
        p = 0;
    }
    const float base = Settings.Enable_Scale ? static_cast<float>(nearest(Settings.Pitch_Shift) * 12 + shift)
                                             : Settings.Pitch_Shift * 12.0f + p;
    for (int m = 0; m < count; ++m)
        pitches[m] = base + static_cast<float>(scale.iFullFromiScale(note[m] + (Settings.Enable_Scale ? offset : 0)));
    return count;
}

} // namespace lw
