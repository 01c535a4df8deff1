#pragma once
// The volatile run-time state shared by the engine, the key handling, the
// screen and the controller's lifecycle. Never stored. No lock of its own:
// see CSettings.

#include "engine/CSettings.h"

#include <array>
#include <cstdint>

namespace lw {

struct CState {
    bool commandIsPressed, shiftIsPressed, ctrlIsPressed, altIsPressed;
    bool keyCombine;
    double TimeRatingRequest;
    int32_t ViewMode;
    float pViewWidth, pViewHeight;
    CRelaxed<int32_t> Main; // 'on' once the unit is fully started; the engine is silent otherwise
    int32_t Intro;
    CRelaxed<int32_t> Modal; // 0 if no modal screen; 'snew' is the sample-recording screen
    CRelaxed<bool> Mute;
    bool NoMic;
    Text audioUnitContextName;
    int32_t Overlay;
    std::array<CRelaxed<float>, 24> VU; // written by the render thread, read by the screen
    CRelaxed<float> VU_NoiseGate;
    bool NoiseGate_Open;
    int32_t lastRobotBreath;
    bool editAutoPitchNotes;
    float gfx_width, gfx_height, gfx_height_top, gfx_height_mid, gfx_height_bot;
    std::array<bool, 128> MidiKey;
    std::array<bool, 128> AppKey;
    std::array<bool, 128> KeyDown;
    std::array<bool, 12> ScaleNotesDidJustFlip;
    bool HasHadLiveHint;
    bool LivePausePressed;
    bool MicThru;
    int32_t Sampler;
    bool SamplerPausePressed, SamplerPlayPressed, SamplerStopPressed;
    bool SamplerRelease;
    bool SamplerPlayTriggered;
    Text SamplerTempFileToDelete;
    int32_t Tape;
    float TapeDuration, TapePosition;
    int32_t tape_rec_cnt;
    int32_t text_level;
    double text_time, text_duration;
    double LastNonUserVolumeChangeTime;
    bool MidiPause;
    bool MidiMicThru;
    bool HasLastMidiPitchShift, HasLastMidiFormantShift;
    float LastMidiPitchShift, LastMidiFormantShift;
    double TimeLastMidiReceive;
    Text Audio_InName, Audio_InType, Audio_OutName, Audio_OutType;
    bool IsFeedbackProof;
    bool AllowLiveWhenNotFeedbackProof;
    double ArpTime;
    int32_t ArpKey, ArpRegister, ArpOct;
    int32_t ArpPhase;
    int32_t ArpNumKeys, ArpNumRegisters;
    bool ArpGateOn;
    int32_t prepeatmode;
    // Scratch buffers: bcar is the BREATH / DESIGNER carrier, btmp the
    // pitch-shifted NATURAL voice; plout2, prout2 are spare.
    float plout2[5000], prout2[5000], bcar[5000], btmp[5000];
    bool p_play_button_is_down, p_stop_button_is_down;
    float thrumix;
    float volumePre, volumePost;
    float ave_s0, ave_s1, ave_s2;
    float instant_Freq;
    int32_t filtered_iScale, p_instant_iScale, pp_instant_iScale;
    float ArpGateVolume;
    int32_t pVoiceMode;
    int32_t VoiceOverSomeNumber, VoiceOverStatus;
    double TimeVoiceOver;
    Text VoiceOverText;
    int32_t engine_playmode;
    double engine_time;
    // Screen timers and caches: the last value drawn, so a control is
    // redrawn only when its value changes.
    double tbega;
    int32_t pshc, psc;
    double ptime, contime, time;
    float pa_eye, pb_eye, pc_eye, peditornormal, prectenths, pplayalpha, pgate, pspeed, pscs;
    Text pname;
    float avmin, avmax, pmix;
    int32_t sync_effectivePlayMode, sync_repeatState;
    bool b_flash;
    int32_t s_off, s_on, s_flash, s_all, prepeatstate;
    double firstNoIOTime, lastMessageTime;
    int32_t phase, palert;
    uint32_t pMidiID;
    Text pMidiName, pMidiConnectionName;
    double timeLastOpen, NGtimeLastOpen;
    int32_t pscale, pshow, ps, ph, pm, hashours;
    float ptapeduration, ptapeposition;
    int32_t pPanel_Top, pPanel_Bottom, ptoverlay;
    int32_t pshowcontrols, pshowcover, cnt_eq, cnt_grey, pVoiceOver, pVoiceOver_Modal, pVoiceOver_Tape,
        pVoiceOver_PanelTop, pVoiceOver_PanelBottom, pVoiceOver_Sampler_EditorMini, pVoiceOver_SomeNumber;
    double pdtime, pwtime;
    int32_t pNearMinute;
    int32_t pproof, ptapestate;
    bool strobeSyncControlsModified;
    const CRelaxed<float>* strobeDisplayControl; // the setting a MIDI controller changed last

    CState() { Init(); }
    CState(const CState&) = delete;
    CState& operator=(const CState&) = delete;

    // Sets every field to its initial value; the scratch buffers are left as they are.
    void Init();
};

} // namespace lw
