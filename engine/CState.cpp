/*
 * Resets the shared run-time state to fixed starting values, field by field. The constructor calls
 * Init, and it can be called again to return the state to the same start. Times that mark when
 * something last happened start at the most negative finite double, so any time elapsed since them
 * reads as enormous. Screen caches start at -1, so the first pass redraws every control whose
 * value is not -1.
 */
#include "engine/CState.h"

#include <limits>

namespace lw {

void CState::Init()
{
    // The most negative finite double, not minus infinity: a timestamp set to it stands for
    // "never", and now minus it is a huge positive span instead of infinity or NaN.
    constexpr double kMinusMax = -std::numeric_limits<double>::max();
    // Both audio ports start with the virtual port type, named "Audio In" and "Audio Out" below.
    const auto virtualPort = std::string("Virtual");

    commandIsPressed = shiftIsPressed = ctrlIsPressed = altIsPressed = false;
    keyCombine = false;
    TimeRatingRequest = 0;
    ViewMode = FourCC("full");
    pViewWidth = pViewHeight = 0;
    Main = 0;
    Intro = 0;
    Modal = 0;
    Mute = false;
    NoMic = false;
    audioUnitContextName.reset();
    Overlay = 0;
    // The 24 VU levels are relaxed values shared with the render thread; fill stores zero into
    // each one.
    VU.fill(0.0f);
    VU_NoiseGate = 0;
    NoiseGate_Open = false;
    lastRobotBreath = FourCC("robo");
    editAutoPitchNotes = false;
    gfx_width = gfx_height = gfx_height_top = gfx_height_mid = gfx_height_bot = 0;
    MidiKey.fill(false);
    AppKey.fill(false);
    KeyDown.fill(false);
    ScaleNotesDidJustFlip.fill(false);
    HasHadLiveHint = false;
    LivePausePressed = false;
    MicThru = false;
    Sampler = FourCC("off");
    SamplerPausePressed = SamplerPlayPressed = SamplerStopPressed = false;
    SamplerRelease = false;
    SamplerPlayTriggered = false;
    SamplerTempFileToDelete.reset();
    Tape = FourCC("off");
    // A negative duration and position, which no real tape time takes.
    TapeDuration = TapePosition = -1;
    tape_rec_cnt = 0;
    text_level = 0;
    text_time = kMinusMax;
    text_duration = 0;
    LastNonUserVolumeChangeTime = kMinusMax;
    MidiPause = false;
    MidiMicThru = false;
    HasLastMidiPitchShift = HasLastMidiFormantShift = false;
    LastMidiPitchShift = LastMidiFormantShift = 0;
    TimeLastMidiReceive = kMinusMax;
    Audio_InName = "Audio In";
    Audio_InType = virtualPort;
    Audio_OutName = "Audio Out";
    Audio_OutType = virtualPort;
    IsFeedbackProof = true;
    AllowLiveWhenNotFeedbackProof = false;
    ArpTime = 0;
    ArpKey = ArpRegister = ArpOct = 0;
    ArpPhase = 1;
    ArpNumKeys = ArpNumRegisters = 0;
    ArpGateOn = false;
    prepeatmode = -1;
    p_play_button_is_down = p_stop_button_is_down = false;
    thrumix = 0;
    // Unity gain before and after, so a fresh state neither boosts nor cuts the signal.
    volumePre = volumePost = 1;
    ave_s0 = ave_s1 = ave_s2 = 0;
    instant_Freq = 0;
    filtered_iScale = p_instant_iScale = pp_instant_iScale = 0;
    ArpGateVolume = 0;
    pVoiceMode = -1;
    VoiceOverSomeNumber = VoiceOverStatus = 0;
    TimeVoiceOver = kMinusMax;
    VoiceOverText.reset();
    engine_playmode = 0;
    engine_time = 0;
    tbega = 0;
    // From here on the screen caches start at -1 or another value a drawn control seldom holds, so
    // the first draw counts as a change.
    pshc = psc = -1;
    ptime = kMinusMax;
    contime = time = 0;
    pa_eye = pb_eye = pc_eye = peditornormal = prectenths = pplayalpha = pgate = pspeed = pscs = -1;
    pname.reset();
    avmin = -1;
    avmax = 1;
    pmix = -1;
    sync_effectivePlayMode = sync_repeatState = -1;
    b_flash = false;
    s_off = s_on = s_flash = s_all = prepeatstate = -1;
    firstNoIOTime = lastMessageTime = 0;
    phase = palert = -1;
    pMidiID = 0;
    pMidiName.reset();
    pMidiConnectionName.reset();
    timeLastOpen = NGtimeLastOpen = 0;
    pscale = pshow = ps = ph = pm = hashours = -1;
    ptapeduration = ptapeposition = -1;
    pPanel_Top = pPanel_Bottom = ptoverlay = -1;
    pshowcontrols = pshowcover = pVoiceOver = pVoiceOver_Modal = pVoiceOver_Tape = pVoiceOver_PanelTop =
        pVoiceOver_PanelBottom = pVoiceOver_Sampler_EditorMini = pVoiceOver_SomeNumber = -1;
    cnt_eq = cnt_grey = 0;
    pdtime = pwtime = -1;
    pNearMinute = -1;
    pproof = ptapestate = -1;
    strobeSyncControlsModified = false;
    // No setting has been changed by a MIDI controller yet, so the strobe display has none to
    // show.
    strobeDisplayControl = nullptr;
}

} // namespace lw
