// The keyboard, its registers and scale, the pitch modes, the shift buttons,
// and the computer keyboard that plays the same keys.

#include "screen/CScreenDispatch.h"

#include "engine/CConst.h"
#include "engine/ValueTexts.h"
#include "plugin/CUnitController.h"
#include "screen/CScreen.h"
#include "view/controls/CControlCodes.h"
#include "view/controls/CText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lw {

using namespace codes;

namespace {

// USB usage codes (SDL's scancodes are the same numbers).
constexpr int kSpace = 44, kRight = 79, kLeft = 80, kDown = 81, kUp = 82, kPageUp = 75, kPageDown = 78;
// The modifier usages run left then right: control, shift, alt, GUI.
constexpr int kLeftControl = 224, kLeftShift = 225, kLeftAlt = 226, kLeftGui = 227;
constexpr int kRightControl = 228, kRightShift = 229, kRightAlt = 230, kRightGui = 231;

// Two rows of a piano on the letters: Z S X D C V G B H N J M from the
// lowest key shown, then Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P on up.
constexpr int kPianoUsages[] = {29, 22, 27, 7, 6, 25, 10, 5, 11, 17, 13, 16, 20, 31, 26, 32, 8, 21, 34, 23, 35, 28,
    36, 24, 12, 38, 18, 39, 19};

// Tag kinds of the rows bound by index.
int32_t TagKind(const CView* view) { return static_cast<int32_t>(view->Tag() & 0xFFFFFFFF); }
// A tag packs the row's FourCC kind in the low 32 bits and its index in the high 32 bits.
int TagIndex(const CView* view) { return static_cast<int>(view->Tag() >> 32); }

// The key of the scale k / 12 moved by steps round the circle of fifths.
float ScaleShiftBy(float shift, int steps)
{
    // Example: shift 0.25 rounds to k = 3, and 7 steps give 10/12. From 0, -7 steps give (-7 % 12
    // + 12) % 12 = 5, so 5/12. The double modulo keeps negative sums in 0..11.
    const int k = static_cast<int>(std::lround(shift * 12));
    return static_cast<float>(((k + steps) % 12 + 12) % 12) / 12.f;
}

} // namespace

// Only the keys view is handled. With keyCombine (control held), a key that is touched when the
// phase begins flips its latched Settings.Key, and AppKey follows it. m_combinedThisTouch stops a
// key flipping again when another finger lands during the same gesture. On end or cancel every
// sounding key goes silent, but the latches stay. Without combine, AppKey simply mirrors the
// touch.
bool CScreenDispatch::keyboardTouch(CView* view, int32_t phase)
{
    if (!Gfx.Keys || view != Gfx.Keys.get())
        return false;
    bool change = false, anyTouched = false;
    // Indices are kept within 0..127, the same range pianoKey enforces.
    const int last = std::min(Gfx.FirstKey + Gfx.NumKeys, 128);
    for (int i = std::max(Gfx.FirstKey, 0); i < last; ++i) {
        const bool touched = Gfx.Key[i] && Gfx.Key[i]->m_isTouched;
        anyTouched = anyTouched || touched;
        if (State.keyCombine) {
            if (phase == kBega && touched && !m_combinedThisTouch[i]) {
                Settings.Key[i] = !Settings.Key[i];
                State.AppKey[i] = Settings.Key[i];
                m_combinedThisTouch[i] = true;
                change = true;
            } else if ((phase == kEnd || phase == kCanc) && State.AppKey[i]) {
                State.AppKey[i] = false;
                change = true;
            }
        } else if (State.AppKey[i] != touched) {
            State.AppKey[i] = touched;
            change = true;
        }
    }
    // The per-gesture marks are cleared only once no shown key is touched.
    if (!anyTouched)
        m_combinedThisTouch.fill(false);
    if (change)
        m_controller.cursetSetModified();
    return change;
}

bool CScreenDispatch::scaleKey(CView* view, int32_t phase)
{
    // A scale row with an index outside 0..11 is still consumed but changes nothing.
    if (TagKind(view) != FourCC("scal"))
        return false;
    const int j = TagIndex(view);
    if (j < 0 || j > 11)
        return true;
    // A lit note goes out as the finger lands; a dark one lights as it
    // lifts, unless this same touch has just put it out.
    bool flipped = false;
    if (phase == kBega) {
        State.ScaleNotesDidJustFlip[j] = false;
        if (Settings.ScaleNotes[j]) {
            Settings.ScaleNotes[j] = false;
            State.ScaleNotesDidJustFlip[j] = flipped = true;
        }
    } else if (phase == kEnd && !Settings.ScaleNotes[j] && !State.ScaleNotesDidJustFlip[j]) {
        Settings.ScaleNotes[j] = true;
        flipped = true;
    }
    if (flipped) {
        // The name is shifted by the scale key: note 2 with shift 3 names NoteNames[5].
        const std::string text = std::string(CConst::NoteNames[(j + Settings.GetScaleShift()) % 12]) + " "
            + (Settings.ScaleNotes[j] ? "ON" : "OFF");
        Texts.setText(text.c_str(), "SCALE", 2);
        m_controller.cursetSetModified();
        m_controller.keyHandleTriggerSampleArp();
    }
    return true;
}

bool CScreenDispatch::touchDown(CView* view)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    if (TagKind(view) == FourCC("regi")) {
        // Register r is shown as its offset from register 24, the one a register reset leaves on.
        // Adding 96, a multiple of 12, leaves r % 12 unchanged, so with the scale on, a register
        // can only be flipped when its note is in the scale.
        const int r = TagIndex(view);
        if (r < 0 || r > 48)
            return true;
        if (!Settings.Enable_Scale || Settings.ScaleNotes[(r + 96) % 12]) {
            Settings.Register[r] = !Settings.Register[r];
            Texts.setText(Settings.Register[r] ? "ON" : "OFF", ParamString(r - 24, FourCC("regi")).c_str(), 2);
            m_controller.cursetSetModified();
        }
        return true;
    }
    if (is(Gfx.Octave_Down) || is(Gfx.Octave_Up)) {
        // The checks keep Pitch_Shift within -3..3 one octave at a time; a tap at an end still
        // echoes the unchanged value.
        const float p = Settings.Pitch_Shift;
        if (is(Gfx.Octave_Down) && p >= -2)
            Settings.Pitch_Shift = p - 1;
        if (is(Gfx.Octave_Up) && p <= 2)
            Settings.Pitch_Shift = p + 1;
        m_screen.MoveAnalogControls(0.25);
        Texts.displayTextModified(&Settings.Pitch_Shift);
        return true;
    }
    if (is(Gfx.Midi_ChannelChange)) {
        const float step = std::isfinite(view->m_value) ? view->m_value : 0;
        // Channels wrap over 0..16, with a non-finite step counting as 0. Example: channel 0 with
        // step -1 gives 16, and channel 16 with step +1 gives 0.
        Settings.MidiChannel = ((Settings.MidiChannel + static_cast<int>(step) + 17) % 17 + 17) % 17;
        Texts.displayText(&Settings.MidiChannel);
        m_controller.m_midi.SetChannels(static_cast<unsigned>(Settings.MidiChannel));
        return true;
    }
    // The designer's buttons are tried before the voices'; the first handler that returns true
    // ends the search.
    return designerDown(view) || voiceDown(view);
}

bool CScreenDispatch::keysTap(CView* view)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    // flip returns true so each branch can return its result directly.
    auto flip = [this](CRelaxed<bool>& field) {
        field = !field;
        Texts.displayTextModified(&field);
        return true;
    };
    if (is(Gfx.PitchMode_Auto))
        return flip(Settings.Enable_Scale);
    if (is(Gfx.PitchMode_Pitch))
        return inactiveInDesignerTestMode() || flip(Settings.Pitch_Tracking);
    if (is(Gfx.PitchMode_R12)) {
        if (inactiveInDesignerTestMode())
            return true;
        // The first tap with tracking off only turns tracking on; only later taps step the
        // exponent. Any exponent other than 1 or 2, within 0.00001, goes back to 1.
        if (!Settings.Pitch_Tracking) {
            Settings.Pitch_Tracking = true;
            Texts.displayTextModified(&Settings.Pitch_Tracking);
            return true;
        }
        // The gear: normal, double, reverse, and round again.
        const float e = Settings.Pitch_Exponent;
        Settings.Pitch_Exponent = std::fabs(e - 1) < 0.00001f ? 2.f : std::fabs(e - 2) < 0.00001f ? -1.f : 1.f;
        Texts.displayTextModified(&Settings.Pitch_Exponent);
        return true;
    }
    if (is(Gfx.Keyboard_Hold) || is(Gfx.Keyboard_Mono) || is(Gfx.Keyboard_Poly)) {
        const void* field = &Settings.KeyMode;
        // Hold toggles on its own and leaves the mode alone; field picks which setting is echoed.
        if (is(Gfx.Keyboard_Hold)) {
            Settings.KeyHold = !Settings.KeyHold;
            field = &Settings.KeyHold;
        } else {
            Settings.KeyMode = is(Gfx.Keyboard_Mono) ? FourCC("mono") : FourCC("poly");
        }
        m_controller.keyHandleTriggerSampleArp();
        Texts.displayTextModified(field);
        return true;
    }
    if (is(Gfx.Keyboard_Arp)) {
        // When the arpeggiator is already the mode, a tap opens its panel, or flips SyncArp if the
        // panel is already open. Otherwise the one-argument setTopPanel follows the screen's
        // AutoDismiss, so it closes the arp panel if it was already open.
        if (Settings.KeyMode == FourCC("arp")) {
            if (Settings.Panel_Top == FourCC("arp"))
                flip(Settings.SyncArp);
            else
                Texts.setTopPanel(FourCC("arp"));
            return true;
        }
        Texts.setTopPanel(FourCC("arp"));
        Settings.KeyMode = FourCC("arp");
        m_controller.keyHandleTriggerSampleArp();
        Texts.displayTextModified(&Settings.KeyMode);
        return true;
    }
    if (is(Gfx.Registers_Reset)) {
        // Only register 24 is left on. Level 3 outranks the priority 2 field echoes.
        for (int r = 0; r < 49; ++r)
            Settings.Register[r] = r == 24;
        Texts.setText("RESET", "REGISTERS", 3);
        m_controller.cursetSetModified();
        return true;
    }
    return false;
}

bool CScreenDispatch::scaleTap(CView* view)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    // Preset k loads row k of Scale_Preset_Value. The echo is the scale key's, which a preset
    // leaves unchanged.
    for (size_t k = 0; k < Gfx.Scale_Preset.size(); ++k)
        if (is(Gfx.Scale_Preset[k])) {
            for (int j = 0; j < 12; ++j)
                Settings.ScaleNotes[j] = CConst::Scale_Preset_Value[k][j];
            m_controller.keyHandleTriggerSampleArp();
            Texts.displayTextModified(&Settings.Scale_Shift);
            return true;
        }
    // A fifth is one step round the circle, a semitone seven.
    const int steps = is(Gfx.Scale_Min7) ? -1 : is(Gfx.Scale_Plus7) ? 1 : is(Gfx.Scale_Min1) ? -7
        : is(Gfx.Scale_Plus1)                                                                 ? 7
                                                                                              : 0;
    if (!steps)
        return false;
    // Example: shift 0 with Scale_Plus1 (7 steps) gives 7/12.
    Settings.Scale_Shift = ScaleShiftBy(Settings.Scale_Shift, steps);
    Texts.displayTextModified(&Settings.Scale_Shift);
    m_screen.MoveAnalogControls(0.25);
    return true;
}

// ---- the computer keyboard ------------------------------------------------------

void CScreenDispatch::presses(int usage, int32_t phase)
{
    // Nothing is handled before the screen is built.
    if (!Gfx.Screen)
        return;
    // Typing a name plays nothing.
    for (const ViewRef& name : {Gfx.Tape_Name, Gfx.Curset_Name, Gfx.Sampler_Name})
        if (auto* text = dynamic_cast<CText*>(name.get()); text && text->isRenaming())
            return;
    const bool down = phase == kBega;
    // Cancel clears a modifier just as a release does, since down is false for both.
    if (phase == kBega || phase == kEnd || phase == kCanc) {
        switch (usage) {
        case kLeftControl: case kRightControl: State.ctrlIsPressed = down; break;
        case kLeftShift: case kRightShift: State.shiftIsPressed = down; break;
        case kLeftAlt: case kRightAlt: State.altIsPressed = down; break;
        case kLeftGui: case kRightGui: State.commandIsPressed = down; break;
        default: break;
        }
    }
    // keyCombine follows control on every call, so touches and piano keys latch while control is
    // held.
    State.keyCombine = State.ctrlIsPressed;
    if (phase != kBega && phase != kEnd && phase != kCanc)
        return;
    bool trigger = false;
    if (usage == kSpace) {
        State.SamplerPlayPressed = down;
        trigger = true;
    }
    // pianoKey is called first so it runs even when space has already set trigger; with the
    // operands the other way round, || would skip it.
    trigger = pianoKey(usage, phase) || trigger;
    if (trigger)
        m_controller.keyHandleTriggerSampleArp();
    // The shift keys act only when pressed, not when released.
    if (down)
        shiftKey(usage);
}

bool CScreenDispatch::pianoKey(int usage, int32_t phase)
{
    const int* end = std::end(kPianoUsages);
    const int* at = std::find(std::begin(kPianoUsages), end, usage);
    // The key is FirstKey plus the position in the table: with FirstKey 48, usage 22 (second
    // entry) plays key 49. A usage not in the table is rejected by at == end.
    const int i = Gfx.FirstKey + static_cast<int>(at - std::begin(kPianoUsages));
    if (at == end || i < 0 || i > 127)
        return false;
    // With control held, a press flips the latch and the key sounds only if it is now latched on;
    // the release stops it sounding. Without control, the key sounds while it is held.
    if (State.keyCombine) {
        if (phase == kBega)
            Settings.Key[i] = !Settings.Key[i];
        State.AppKey[i] = phase == kBega && Settings.Key[i];
    } else {
        State.AppKey[i] = phase == kBega;
    }
    m_controller.cursetSetModified();
    return true;
}

void CScreenDispatch::shiftKey(int usage)
{
    CRelaxed<float>* field = nullptr;
    int32_t code = 0;
    float value = 0;
    // Each case picks the setting, its host code and the new value; any other usage returns with
    // nothing changed.
    switch (usage) {
    case kRight:
    case kLeft:
        field = &Settings.Formant_Shift, code = FourCC("FoSh");
        // The formant moves 1/24 per press within 0..1.
        value = std::clamp(Settings.Formant_Shift + (usage == kRight ? 1.f : -1.f) / 24, 0.f, 1.f);
        break;
    case kPageUp:
    case kPageDown: {
        // An octave at a time up to the ends of the range; at an end, nothing.
        const float p = Settings.Pitch_Shift;
        value = std::clamp(p + (usage == kPageUp ? 1.f : -1.f), -3.f, 3.f);
        // Example: p = 3 with page up clamps back to 3, equal to p, so nothing is sent. A p
        // already beyond ±3 is left alone as well.
        if (std::fabs(p) > 3.0001f || value == p)
            return;
        field = &Settings.Pitch_Shift, code = FourCC("PiSh");
        break;
    }
    case kUp:
    case kDown: {
        const float sign = usage == kUp ? 1.f : -1.f;
        if (Settings.Enable_Scale) {
            field = &Settings.Scale_Shift, code = FourCC("ScSh");
            // With the scale on, up and down move one step round the circle, or seven with control
            // held. With it off, they move the pitch by 1/12 of an octave within ±3.
            value = ScaleShiftBy(Settings.Scale_Shift, static_cast<int>(sign) * (State.ctrlIsPressed ? 7 : 1));
        } else {
            field = &Settings.Pitch_Shift, code = FourCC("PiSh");
            value = std::clamp(Settings.Pitch_Shift + sign / 12, -3.f, 3.f);
        }
        break;
    }
    default: return;
    }
    // changed is taken before the write; the field is written even when the value is equal.
    const bool changed = value != *field;
    *field = value;
    // The host is told of the step even when the value did not change.
    if (!m_controller.m_isHostedByOwnApp) {
        // The whole gesture at once, with the new value, so the host's lane
        // records the step.
        m_controller.SendTouchToHostForParamI(static_cast<uint32_t>(code),
            Settings.GetAudioUnitValueByParameter(static_cast<uint32_t>(code)), true, true, true);
    }
    // The knobs and the echo are updated only for a real change.
    if (changed) {
        m_screen.MoveAnalogControls(0.35);
        Texts.displayTextModified(field);
    }
}

} // namespace lw
