/*
 * Maps controller settings and live key, button and mode state into the effective play mode, the
 * latched key set and the sampler and arpeggio triggers. keyHandleTriggerSampleArp runs under
 * AudioLock and works in one order: it filters the held keys into KeyDown, latches Settings.Key
 * from them, detects play and stop button edges, and then starts, stops or releases the sampler
 * and restarts the arpeggio. midiClearKeys goes through the same path so that clearing MIDI keys
 * also updates the latches and triggers.
 */
#include "engine/CEngineController.h"

#include <mutex>

namespace lw {

int32_t CEngineController::effectivePlayModeIncludingRepeat(bool includeRepeat) const
{
    int32_t mode = Settings.Play_Mode;
    // Live becomes "repe" only when the caller asks for it and the input is neither feedback-proof
    // nor explicitly allowed.
    if (includeRepeat && mode == FourCC("live") && !State.IsFeedbackProof && !State.AllowLiveWhenNotFeedbackProof)
        mode = FourCC("repe");
    // Tape playback is checked before the test voice, so it wins when both apply.
    if (State.Tape == FourCC("play"))
        return FourCC("tape");
    if (Settings.Voice_Mode == FourCC("test"))
        return FourCC("test");
    return mode;
}

void CEngineController::midiClearKeys()
{
    State.MidiKey.fill(false);
    State.MidiPause = false;
    State.MidiMicThru = false;
    State.HasLastMidiPitchShift = false;
    State.HasLastMidiFormantShift = false;
    // Re-evaluating here lets the cleared MIDI keys release their latches and fire key-based stop
    // or release triggers.
    keyHandleTriggerSampleArp();
}

void CEngineController::keyHandleTriggerSampleArp(bool force)
{
    std::lock_guard<CRecursiveLock> lock(AudioLock);

    // Held keys, filtered by the scale when correction is on.
    const bool follow = keysFollowNotes();
    const bool hold = Settings.KeyHold && !follow;
    int oldDown = 0, nowDown = 0, pressed = 0, released = 0;
    int firstLatched = -1, firstPressed = -1;
    for (int i = 0; i < 128; ++i) {
        const auto k = static_cast<size_t>(i);
        const bool held = State.AppKey[k] || State.MidiKey[k];
        const bool in = held && (!Settings.Enable_Scale || Settings.ScaleNotes[k % 12]);
        const bool old = State.KeyDown[k];
        oldDown += old;
        nowDown += in;
        if (in && !old) {
            ++pressed;
            if (firstPressed < 0)
                firstPressed = i;
        }
        released += old && !in;
        // This reads Settings.Key before the loop below rewrites it. With following on, a latched
        // key counts only while it is still down.
        if (firstLatched < 0 && Settings.Key[k] && (in || !follow))
            firstLatched = i;
        State.KeyDown[k] = in;
    }

    // Latch by key mode and hold.
    const bool mono = Settings.KeyMode == FourCC("mono");
    for (int i = 0; i < 128; ++i) {
        const auto k = static_cast<size_t>(i);
        const bool d = State.KeyDown[k];
        if (!mono) {
            // With hold, a key that goes down latches and an unlatched key stays off. A latched
            // key that is released stays latched unless a new key was pressed and keyCombine is
            // off.
            if (!hold)
                Settings.Key[k] = d;
            else if (d || !Settings.Key[k])
                Settings.Key[k] = d;
            else if (!(State.keyCombine || pressed == 0))
                Settings.Key[k] = false; // a new chord replaces the latched one
        } else if (!hold && !d) {
            Settings.Key[k] = false;
        } else {
            // Mono keeps exactly one key. If 60 is held and 64 is pressed, pressed is 1 and
            // firstPressed is 64, so only 64 stays latched.
            Settings.Key[k] = pressed > 0 ? i == firstPressed : i == firstLatched;
        }
    }

    // Sampler transport.
    const bool playJust = State.SamplerPlayPressed && !State.p_play_button_is_down;
    const bool stopJust = State.SamplerStopPressed && !State.p_stop_button_is_down;
    const bool playReleased = !State.SamplerPlayPressed && State.p_play_button_is_down;
    State.p_play_button_is_down = State.SamplerPlayPressed;
    State.p_stop_button_is_down = State.SamplerStopPressed;
    const bool looping = samplerIsLooping() && !State.SamplerRelease;

    const int32_t trigger = Settings.Trigger_Play;
    // This is true when no key that was down before is still down, so a press counts as a first
    // key.
    const bool noneStayed = released == oldDown;
    const bool start = force || playJust || (pressed > 0 && trigger == FourCC("ak"))
        || (pressed > 0 && trigger == FourCC("fk") && noneStayed)
        || (pressed > 0 && trigger == FourCC("fi") && noneStayed && State.Sampler == FourCC("off"));
    // Under the "pe" loop trigger, stop while looping releases the loop instead of stopping.
    bool stop = stopJust && !(Settings.Trigger_Loop == FourCC("pe") && looping);
    if (Settings.Trigger_Stop == FourCC("lk")
        && ((nowDown == 0 && oldDown > 0 && !State.SamplerPlayPressed) || (nowDown == 0 && playReleased)))
        stop = true;
    const bool release = (stopJust && looping)
        || (Settings.Trigger_Loop == FourCC("lk") && nowDown == 0 && !State.SamplerPlayPressed);

    const int32_t sampler = State.Sampler;
    if (effectivePlayModeIncludingRepeat(false) == FourCC("samp") && sampler != FourCC("err")
        && sampler != FourCC("rec") && sampler != FourCC("impo")) {
        // Stop takes priority over start in the same call.
        if (stop) {
            State.Sampler = FourCC("off");
        } else {
            if (start && sampleReadyForPlayVerbose(true)) {
                State.SamplerPlayTriggered = true;
                State.Sampler = FourCC("play");
                samplerSetFluentPointersLoop();
                // Sample_Speed 0.75 with factor 2 gives (1.5 - 1) * 2 = 1.0. A pause gives 0.
                const float speed = (2.0f * Settings.Sample_Speed - 1.0f) * static_cast<float>(Settings.Sample_SpeedFactor)
                    * (State.SamplerPausePressed ? 0.0f : 1.0f);
                samplerPlayStart(speed, Settings.Sample_StartAtLoop);
                State.SamplerRelease = false;
            }
            if (release)
                State.SamplerRelease = true;
        }
    }

    // Arpeggio restart: it starts again at the next sub-block.
    const int32_t arpTrigger = Settings.ArpTrigger;
    // Resetting ArpTime makes the arpeggio restart on the next sub-block.
    if ((arpTrigger == FourCC("firs") && pressed > 0 && noneStayed) || (arpTrigger == FourCC("anyk") && pressed > 0)
        || ((arpTrigger == FourCC("samp") || arpTrigger == FourCC("smpl")) && start))
        State.ArpTime = 0;
}

} // namespace lw
