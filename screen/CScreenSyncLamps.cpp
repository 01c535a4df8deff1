// The display tick's lamps: the menu and the controls row, the effects'
// sync lamps, the keys, registers and scale, and the lamps of the panels.
// A lamp is a view whose children are named after its states ("On", "Off",
// "Sync", "Disa" ...): setting its state shows the matching child.

#include "screen/CScreenSync.h"

#include "engine/CConst.h"
#include "engine/ValueFunctions.h"
#include "plugin/CUnitController.h"
#include "screen/CLW_Gfx.h"
#include "sys/foundation/FourCC.h"
#include "view/CGfx.h"
#include "view/controls/CText.h"

#include <cmath>
#include <cstdio>

namespace lw {

namespace {

// Returns true as soon as one element is set, and false for an array with none set; Lamps uses it
// to make a select lamp flash while its keys, registers or scale notes are all off.
template <size_t N>
bool Any(const std::array<CRelaxed<bool>, N>& a)
{
    for (const auto& b : a)
        if (b)
            return true;
    return false;
}

} // namespace

// Reads the lamp codes that Tick wrote into the state earlier in the same frame, so it must run
// after Tick has set s_on, s_off, s_flash and s_all. During the intro every one of those codes is
// the same value, so all lamps show the intro's phase together.
void CScreenSync::Lamps()
{
    const CSettings& s = m_controller.Settings;
    const CState& st = m_controller.State;
    // Outside the intro all is 0, so each "all ? all : code" below falls through to the lamp's own
    // code; during the intro the nonzero all overrides lamps with more than two states.
    const int32_t on = st.s_on, off = st.s_off, flash = st.s_flash, all = st.s_all;
    // For two-state lamps; during the intro on and off are equal, so lit makes no difference
    // there.
    auto lamp = [&](const ViewRef& v, bool lit) { SetState(v.get(), lit ? on : off); };
    const int32_t top = s.Panel_Top, bottom = s.Panel_Bottom, voice = s.Voice_Mode, play = st.sync_effectivePlayMode;
    const bool test = voice == FourCC("test");

    lamp(m_gfx.Keyboard_Mono, s.KeyMode == FourCC("mono"));
    lamp(m_gfx.Keyboard_Poly, s.KeyMode == FourCC("poly"));
    lamp(m_gfx.Keyboard_Hold, s.KeyHold);
    int32_t arp = off;
    // The arp lamp lights only in arp key mode. It shows Sync when the arp follows tempo, Touc
    // while the arp panel is the top panel, and plain on otherwise. For example, arp mode with
    // SyncArp false and the top panel "arp" gives Touc.
    if (s.KeyMode == FourCC("arp"))
        arp = s.SyncArp ? FourCC("Sync") : top == FourCC("arp") ? FourCC("Touc") : on;
    SetState(m_gfx.Keyboard_Arp.get(), all ? all : arp);
    lamp(m_gfx.SelectInfo, bottom == FourCC("info"));
    // Each of these three lamps flashes while its array has no element set; otherwise it is on
    // only when its panel is the chosen bottom panel.
    SetState(m_gfx.SelectKeyboard.get(), !Any(s.Key) ? flash : bottom == FourCC("keys") ? on : off);
    SetState(m_gfx.SelectRegisters.get(), !Any(s.Register) ? flash : bottom == FourCC("regi") ? on : off);
    SetState(m_gfx.SelectScale.get(), !Any(s.ScaleNotes) ? flash : bottom == FourCC("scal") ? on : off);
    // The octave buttons are always set to off here.
    SetState(m_gfx.Octave_Down.get(), off);
    SetState(m_gfx.Octave_Up.get(), off);
    lamp(m_gfx.PitchMode_Auto, s.Enable_Scale);
    // In the test voice pitch tracking shows as off even when the setting is on.
    lamp(m_gfx.PitchMode_Pitch, s.Pitch_Tracking && !test);
    int32_t r12 = FourCC("Off");
    // Pitch_Exponent 2 shows "2" and -1 shows "R", and any other value shows "1". The lamp is Off
    // when tracking is off or the voice is test.
    if (s.Pitch_Tracking && !test)
        r12 = s.Pitch_Exponent == 2 ? FourCC("2") : s.Pitch_Exponent == -1 ? FourCC("R") : FourCC("1");
    SetState(m_gfx.PitchMode_R12.get(), all ? all : r12);

    lamp(m_gfx.Menu_Presets, top == FourCC("pres"));
    lamp(m_gfx.Menu_Tapes, top == FourCC("tape"));
    lamp(m_gfx.Menu_Plus, s.curset_Modified);
    // While recording, the record lamp's blink is timed by the tape's duration rather than by the
    // frame's time.
    SetState(m_gfx.Menu_Record.get(),
        st.Tape == FourCC("rec") ? TimeFlash(st.TapeDuration, on, off) : off);
    lamp(m_gfx.Menu_Equalizer, top == FourCC("equa"));
    // Each child is matched on the first word of its name, the part before a space. A name without
    // a space is taken whole. EQ children show while the equalizer is the top panel, FX children
    // while the effects panel is, and both show during the intro's lit phase.
    if (CView* eqfx = m_gfx.Menu_EQFX.get())
        for (CView* c : eqfx->subCViews()) {
            const std::string word = c->name().substr(0, c->name().find(' '));
            if (word == "EQ")
                SetAlpha(c, top == FourCC("equa") || all == FourCC("On") ? 1 : 0);
            else if (word == "FX")
                SetAlpha(c, top == FourCC("effe") || all == FourCC("On") ? 1 : 0);
        }
    lamp(m_gfx.Menu_Natural, voice == FourCC("natu"));
    lamp(m_gfx.Menu_Robot, voice == FourCC("robo"));
    lamp(m_gfx.Menu_Breath, voice == FourCC("brea"));
    // When the voice is neither robot nor breath, the lamp shows which of the two was used last:
    // OffR for robot, OffB otherwise.
    int32_t rb = st.lastRobotBreath == FourCC("robo") ? FourCC("OffR") : FourCC("OffB");
    if (voice == FourCC("brea"))
        rb = FourCC("Brea");
    else if (voice == FourCC("robo"))
        rb = FourCC("Robo");
    SetState(m_gfx.Menu_RobotBreath.get(), rb);
    // play is the effective mode, which includes the repeater, while Play_Mode below is the raw
    // setting. Live lights for both live and repeat.
    lamp(m_gfx.Menu_Live, play == FourCC("live") || play == FourCC("repe"));
    lamp(m_gfx.Menu_Sampler, play == FourCC("samp"));

    // Exactly one transport shows: the live pause, the repeater, or the sampler's.
    const bool live = s.Play_Mode == FourCC("live");
    const bool liveSafe = st.IsFeedbackProof || st.AllowLiveWhenNotFeedbackProof;
    // Live play mode shows the live transport only when feedback is handled. Otherwise it shows
    // the repeat transport, which also shows whenever the effective mode is repeat. For example,
    // live mode that is neither feedback-proof nor allowed hides Live and shows Repeat.
    SetHidden(m_gfx.Transport_Live.get(), !(live && liveSafe));
    SetHidden(m_gfx.Transport_Repeat.get(), !(live && !liveSafe) && play != FourCC("repe"));
    SetHidden(m_gfx.Transport_Sampler.get(), s.Play_Mode != FourCC("samp"));
    lamp(m_gfx.Transport_Live, st.LivePausePressed || st.MidiPause);
    // Idle is the repeater lamp's state while the repeater is the effective mode.
    SetState(m_gfx.Transport_Repeat.get(), all ? all : play == FourCC("repe") ? FourCC("Idle") : off);
    // The sampler's play lamp blinks with the shared flash code while it plays.
    SetState(m_gfx.Sampler_Play.get(), st.Sampler == FourCC("play") ? flash : off);
    lamp(m_gfx.Sampler_Pause, st.SamplerPausePressed || st.MidiPause);
    lamp(m_gfx.Sampler_Stop, st.SamplerStopPressed);

    int32_t designer = off;
    // The test voice shows Test. The designer voice shows Touc while its panel is on top, or on
    // otherwise. Any other voice gives off.
    if (voice == FourCC("desi") || test)
        designer = test ? FourCC("Test") : top == FourCC("desi") ? FourCC("Touc") : on;
    SetState(m_gfx.Menu_Designer.get(), all ? all : designer);
    if (CView* am = m_gfx.Menu_AudioMidi.get()) {
        const bool panel = top == FourCC("audi");
        // m_hosttime is the now that Tick stored, so the MIDI sign stays lit for one second after
        // the last message received. It also stays lit while the audio/MIDI panel is the top
        // panel.
        const bool midi = m_controller.m_hosttime - st.TimeLastMidiReceive < 1 || panel;
        if (CView* a = am->V("Audi"))
            SetHidden(a, !(panel ? on == FourCC("On") : false));
        if (CView* m = am->V("Midi"))
            SetHidden(m, !(midi && on == FourCC("On")));
    }
}

void CScreenSync::Effects()
{
    const CSettings& s = m_controller.Settings;
    const CState& st = m_controller.State;
    const bool test = s.Voice_Mode == FourCC("test");
    // Scale on: the scale's key knob replaces the pitch shift knob.
    if (s.Enable_Scale != (m_scaleShown == 1)) {
        m_scaleShown = s.Enable_Scale ? 1 : 0;
        SetAlpha(m_gfx.Scale_Shift.get(), s.Enable_Scale ? 1 : 0);
        SetAlpha(m_gfx.Pitch_Shift.get(), s.Enable_Scale ? 0 : 1);
    }
    // rfind with position 0 is a prefix test. Children named "Leds..." on these three knobs are
    // hidden in the test voice.
    for (const ViewRef& knob : {m_gfx.Formant_Shift, m_gfx.Strobo_Slew, m_gfx.VocoderMix})
        if (knob)
            for (CView* c : knob->subCViews())
                if (c->name().rfind("Leds", 0) == 0)
                    SetHidden(c, test);
    // Mic-through blinks when either the panel or MIDI turned it on.
    SetState(m_gfx.Mic_Thru.get(), st.MicThru || st.MidiMicThru ? st.s_flash : st.s_off);
    SetState(m_gfx.Delay_Sync.get(), s.SyncDelay ? st.s_on : st.s_off);
    SetState(m_gfx.Strobo_Sync.get(), s.SyncStrobo ? st.s_on : st.s_off);
    float l = 0, r = 0;
    // The delay's sync lamp is visible only while there is some delay in the mix, above 0.0001.
    SetAlpha(m_gfx.Delay_Sync.get(), s.Delay_Mix > 0.0001f ? 1 : 0);
    // The strobe's sync lamp shows only when LeftRightKnob classifies Strobo_Slew as 'l' and the
    // voice is not test.
    SetAlpha(m_gfx.Strobo_Sync.get(), !test && LeftRightKnob(s.Strobo_Slew, l, r) == 'l' ? 1 : 0);
}

void CScreenSync::Keys()
{
    const CSettings& s = m_controller.Settings;
    const CState& st = m_controller.State;
    // Covers FirstKey up to but not including LastKey, capped at 128 so the index stays inside the
    // key arrays.
    for (int i = m_gfx.FirstKey; i < m_gfx.LastKey && i < 128; ++i) {
        const auto k = static_cast<size_t>(i);
        // A key is disabled when the scale is on and its pitch class, k % 12, is not a scale note.
        // A disabled key shows Disa and its shadow is hidden.
        const bool disabled = s.Enable_Scale && !s.ScaleNotes[k % 12];
        SetState(m_gfx.Key[k].get(), disabled ? FourCC("Disa") : s.Key[k] ? st.s_on : st.s_off);
        SetHidden(m_gfx.KeyShadow[k].get(), disabled);
    }
    // Without the scale, the pitch shift in semitones is folded into 0..11. The +12 and second %
    // undo C++'s negative remainder: Pitch_Shift -0.25 gives -3, then -3 % 12 = -3, then (-3 + 12)
    // % 12 = 9.
    const int rank = s.Enable_Scale ? s.GetScaleShift() : ((nearest(12 * s.Pitch_Shift) % 12) + 12) % 12;
    SetText(m_gfx.Keyboard_RankName.get(), CConst::NoteNames[static_cast<size_t>(rank % 12)]);
    SetHidden(m_gfx.Keyboard_Rank.get(), !s.Enable_Scale);
}

void CScreenSync::Registers()
{
    const CSettings& s = m_controller.Settings;
    const CState& st = m_controller.State;
    // 96 is a multiple of 12, so register r has pitch class r % 12, and it is disabled the same
    // way as a key.
    for (size_t r = 0; r < 49; ++r) {
        const bool disabled = s.Enable_Scale && !s.ScaleNotes[(r + 96) % 12];
        SetState(m_gfx.Registers[r].get(), disabled ? FourCC("Disa") : s.Register[r] ? st.s_on : st.s_off);
        SetHidden(m_gfx.RegisterShadows[r].get(), disabled);
    }
}

void CScreenSync::Scale()
{
    const CSettings& s = m_controller.Settings;
    for (size_t j = 0; j < 12; ++j) {
        // Scale notes show Enab or Disa, and a disabled note's shadow is hidden.
        SetState(m_gfx.Scale_Key[j].get(), s.ScaleNotes[j] ? FourCC("Enab") : FourCC("Disa"));
        SetHidden(m_gfx.Scale_KeyShadow[j].get(), !s.ScaleNotes[j]);
    }
    // At most one preset lamp is On, the one whose index matches. An index outside the lamp list
    // lights none.
    const int preset = s.iCurrentScalePreset();
    for (size_t k = 0; k < m_gfx.Scale_Preset.size(); ++k)
        SetState(m_gfx.Scale_Preset[k].get(), static_cast<int>(k) == preset ? FourCC("On") : FourCC("Off"));
    SetText(m_gfx.Scale_RankName.get(), CConst::NoteNames[static_cast<size_t>(s.GetScaleShift() % 12)]);
}

void CScreenSync::Equalizer()
{
    // Half the band meters each frame: 24 clip boxes are the costly part.
    const CState& st = m_controller.State;
    // m_meterHalf alternates between 0 and 1. The first call sets it to 1 and updates bands
    // 12..23, the next updates 0..11, and so on.
    m_meterHalf ^= 1;
    for (size_t b = static_cast<size_t>(12 * m_meterHalf); b < static_cast<size_t>(12 * m_meterHalf + 12); ++b)
        if (CView* m = m_gfx.Equalizer_VU_Meter[b].get()) {
            const ui::CGRect f = m->Bounds();
            const double level = std::clamp(static_cast<double>(st.VU[b]), 0.0, 1.0);
            // The mask keeps the bottom share of the meter equal to the level. With height 100 and
            // level 0.3 it starts at y 70 and is 30 high.
            const ui::CGRect mask{0, f.height * (1 - level), f.width, f.height * level};
            // Compared as an optional, so a meter with no mask yet always gets one.
            if (m->MaskRect() != std::optional<ui::CGRect>(mask)) {
                m->SetMaskRect(mask);
                Note(m);
            }
        }
    const int preset = m_controller.Settings.iCurrentEqualizerPreset();
    for (size_t k = 0; k < m_gfx.Equalizer_Preset.size(); ++k)
        SetState(m_gfx.Equalizer_Preset[k].get(), static_cast<int>(k) == preset ? FourCC("On") : FourCC("Off"));
}

void CScreenSync::Presets()
{
    const CSettings& s = m_controller.Settings;
    auto onOff = [](bool b) { return b ? FourCC("On") : FourCC("Off"); };
    SetState(m_gfx.PresetsMode_PlayMode.get(), onOff(s.presets_IncludePlayMode));
    SetState(m_gfx.PresetsMode_Keyboard.get(), onOff(s.presets_IncludeKeyboard));
    SetState(m_gfx.PresetsMode_Registers.get(), onOff(s.presets_IncludeRegisters));
    SetState(m_gfx.PresetsMode_Scale.get(), onOff(s.presets_IncludeScale));
    SetState(m_gfx.PresetsMode_Noise.get(), onOff(s.presets_IncludeNoiseGateReduction));
    SetState(m_gfx.Preset_Favorites.get(), s.presets_ShowFavorites ? FourCC("Fav") : FourCC("All"));
    // The current-set icon lights when the set is modified or has no preset ID.
    SetState(m_gfx.Curset_Icon.get(), onOff(s.curset_Modified || !s.Preset_ID));
    SetState(m_gfx.Curset_Favorite.get(), onOff(s.Preset_Favorite));
    // N is kept unless presets include the play mode. In that case the test voice gives D, the
    // sampler S and live L, and any other mode stays N.
    int32_t mode = FourCC("N");
    if (s.presets_IncludePlayMode) {
        if (s.Voice_Mode == FourCC("test"))
            mode = FourCC("D");
        else if (s.Play_Mode == FourCC("samp"))
            mode = FourCC("S");
        else if (s.Play_Mode == FourCC("live"))
            mode = FourCC("L");
    }
    SetState(m_gfx.Curset_Mode.get(), mode);
    // While the name is being edited the field holds what is typed.
    auto* name = dynamic_cast<CText*>(m_gfx.Curset_Name.get());
    if (name && !name->isRenaming())
        SetText(name, s.Preset_Name.value_or(""));
}

void CScreenSync::Arp()
{
    const CSettings& s = m_controller.Settings;
    auto lamp = [&](const ViewRef& v, bool lit) { SetState(v.get(), lit ? m_controller.State.s_on : m_controller.State.s_off); };
    lamp(m_gfx.Arp_GroupKeys, s.ArpGroupKeys);
    lamp(m_gfx.Arp_GroupRegisters, s.ArpGroupRegisters);
    lamp(m_gfx.Arp_PatternUp, s.ArpPattern == FourCC("u"));
    lamp(m_gfx.Arp_PatternDown, s.ArpPattern == FourCC("d"));
    lamp(m_gfx.Arp_PatternUpDown, s.ArpPattern == FourCC("ud"));
    lamp(m_gfx.Arp_PatternDownUp, s.ArpPattern == FourCC("du"));
    lamp(m_gfx.Arp_Oct1, s.ArpNumOctaves == 1);
    lamp(m_gfx.Arp_Oct2, s.ArpNumOctaves == 2);
    lamp(m_gfx.Arp_Oct3, s.ArpNumOctaves == 3);
    lamp(m_gfx.Arp_Oct4, s.ArpNumOctaves == 4);
    lamp(m_gfx.Arp_TriggerNone, s.ArpTrigger == FourCC("none"));
    lamp(m_gfx.Arp_TriggerFirstKey, s.ArpTrigger == FourCC("firs"));
    lamp(m_gfx.Arp_TriggerAnyKey, s.ArpTrigger == FourCC("anyk"));
    // smpl shows Loop and samp shows Star; every other trigger leaves this lamp off.
    SetState(m_gfx.Arp_TriggerSample.get(), s.ArpTrigger == FourCC("smpl") ? FourCC("Loop")
            : s.ArpTrigger == FourCC("samp")                                 ? FourCC("Star")
                                                                             : m_controller.State.s_off);
    lamp(m_gfx.Arp_Sync, s.SyncArp);
    char text[64];
    // Gate 0..1 maps to 1..100 %. For example, 0.25 gives 25.75, printed as "26 %".
    std::snprintf(text, sizeof text, "%2.0f %%", 99.0 * s.ArpGate + 1);
    SetText(m_gfx.Arp_GateValue.get(), text);
    // Speed is exponential, 160^ArpSpeed / 8 Hz. 0 gives 0.125 Hz (7.5 BPM), 0.5 about 1.58 Hz
    // (94.9 BPM), and 1 gives 20 Hz (1200 BPM).
    const double r = std::pow(160.0, static_cast<double>(s.ArpSpeed)) / 8;
    std::snprintf(text, sizeof text, "%2.2f Hz  %2.1f BPM", r, 60 * r);
    SetText(m_gfx.Arp_SpeedValue.get(), text);
}

void CScreenSync::AudioMidi()
{
    const CSettings& s = m_controller.Settings;
    const CState& st = m_controller.State;
    const bool own = m_controller.m_isHostedByOwnApp;
    // The intro sound lamp can light only in the own app; outside it the background lamp is always
    // on.
    SetState(m_gfx.Engine_IntroSound.get(), own && s.Enable_Intro ? st.s_on : st.s_off);
    SetState(m_gfx.Engine_Background.get(), !own || s.Enable_Background ? st.s_on : st.s_off);
    // Channel 0 shows All; any other channel uses the state code made from its decimal text.
    SetState(m_gfx.Midi_Channel.get(), s.MidiChannel == 0 ? FourCC("All") : FourCC(std::to_string(s.MidiChannel)));
    SetState(m_gfx.Engine_NoiseGateAuto.get(), s.AutoNoiseGate ? st.s_on : st.s_off);
    SetState(m_gfx.Engine_BypassNoiseReduction.get(), s.BypassNoiseReduction ? st.s_on : st.s_off);
    SetState(m_gfx.NoiseGate_Knob.get(), st.NoiseGate_Open ? FourCC("Open") : FourCC("Clos"));
    SetState(m_gfx.Midi_SourceChange.get(), st.s_off);
    // The noise gate meter is set without a slide, and only when its value differs.
    if (CView* vu = m_gfx.NoiseGate_VUMeter.get(); vu && vu->m_value != st.VU_NoiseGate) {
        vu->setValue(st.VU_NoiseGate);
        Note(vu);
    }
}

} // namespace lw
