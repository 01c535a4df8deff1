// The voices, the panels and what their menus open, the tapes, the presets
// and the audio/MIDI and info panels.

#include "screen/CScreenDispatch.h"

#include "plugin/CUnitController.h"
#include "screen/CScreen.h"

#include <cmath>

namespace lw {

// Walks from the tapped view up through its superviews and returns the first non-empty m_ID found
// on a CView. Views of other types are skipped. An empty result means neither the view nor any
// ancestor carries an identifier, and callers then consume the tap without acting on it.
std::string CScreenDispatch::ItemID(const CView* view)
{
    // A library item carries its identifier; its favourite mark inside it
    // may leave that to the item.
    for (const ui::UIView* v = view; v; v = v->Superview())
        if (const auto* c = dynamic_cast<const CView*>(v); c && !c->m_ID.empty())
            return c->m_ID;
    return "";
}

// Returns true when the view is one of the voice menu buttons and the tap has been handled. It
// returns false otherwise, so the caller can offer the view to another dispatcher. Each plain
// voice button writes its code into Voice_Mode and marks that field modified so its text is shown.
bool CScreenDispatch::voiceDown(CView* view)
{
    // Matches by identity against the held reference. A null reference never matches, so a button
    // that is not loaded never claims a tap.
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    auto voice = [this](const char* code) {
        Settings.Voice_Mode = FourCC(code);
        Texts.displayTextModified(&Settings.Voice_Mode);
        return true;
    };
    if (is(Gfx.Menu_Natural))
        return voice("natu");
    if (is(Gfx.Menu_Robot))
        return voice("robo");
    if (is(Gfx.Menu_Breath))
        return voice("brea");
    if (is(Gfx.Menu_RobotBreath)) {
        // One button for both vocoders: it flips between them, and from any
        // other voice returns to the one used last.
        const int32_t m = Settings.Voice_Mode;
        // Trace: "brea" gives "robo", "robo" gives "brea", and any other mode, such as "natu",
        // gives State.lastRobotBreath unchanged.
        const int32_t next = m == FourCC("brea") ? FourCC("robo") : m == FourCC("robo") ? FourCC("brea")
                                                                                      : State.lastRobotBreath;
        // Storing the result lets the next press from another voice return to this vocoder.
        State.lastRobotBreath = next;
        Settings.Voice_Mode = next;
        Texts.displayTextModified(&Settings.Voice_Mode);
        return true;
    }
    // Every voice button except the designer one has returned by now, so any other view belongs to
    // a different dispatcher.
    if (!is(Gfx.Menu_Designer))
        return false;
    // The designer button acts in one of three ways. The choice depends on the current voice mode
    // and on whether "desi" is already the top panel.
    const bool panelOpen = Settings.Panel_Top == FourCC("desi");
    const int32_t mode = Settings.Voice_Mode;
    // In "test", a tap with the panel open leaves test for the "desi" play mode. Without the
    // panel, the tap only opens it and stays in test.
    if (mode == FourCC("test")) {
        if (panelOpen)
            m_controller.setEffectivePlayMode(FourCC("desi"), true);
        else
            Texts.setTopPanel(FourCC("desi"));
    } else if (mode == FourCC("desi")) {
        // In "desi", the first tap opens the panel. A tap with the panel already open enters
        // "test", but only when hosted by the own app or when not running as an effect. Otherwise
        // a popup is shown with the "inau" code.
        if (!panelOpen)
            Texts.setTopPanel(FourCC("desi"));
        else if (m_controller.m_isHostedByOwnApp || !m_controller.m_isEffect)
            m_controller.setEffectivePlayMode(FourCC("test"), true);
        else
            m_controller.audioUnitUnavailablePopup("DESIGNER TEST", FourCC("inau"));
    } else {
        // From any other voice the play mode becomes "desi", and the panel opens if it is not
        // already on top.
        m_controller.setEffectivePlayMode(FourCC("desi"), true);
        if (!panelOpen)
            Texts.setTopPanel(FourCC("desi"));
    }
    // Voice_Mode text is shown after every branch, including those that only changed the panel.
    Texts.displayTextModified(&Settings.Voice_Mode);
    return true;
}

// Uses the same convention as voiceDown: true means the tap was handled, false passes it on. Top
// panels pass Gfx.AutoDismiss; bottom panels always pass true.
bool CScreenDispatch::panelTap(CView* view)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    // A second tap on a compact screen's panel button closes the panel.
    auto top = [this](const char* code) {
        Texts.setTopPanel(FourCC(code), Gfx.AutoDismiss);
        return true;
    };
    auto bottom = [this](const char* code) {
        Texts.setBottomPanel(FourCC(code), true);
        return true;
    };
    const bool ownApp = m_controller.m_isHostedByOwnApp;
    if (is(Gfx.Menu_AudioMidi))
        return top("audi");
    if (is(Gfx.Menu_Equalizer))
        return top("equa");
    if (is(Gfx.Menu_Presets))
        return top("pres");
    // This button alternates between two top panels. With "effe" on top it opens "equa"; from any
    // other top panel it opens "effe".
    if (is(Gfx.Menu_EQFX))
        return top(Settings.Panel_Top == FourCC("effe") ? "equa" : "effe");
    // Tapes exist only in the own app. Elsewhere a popup appears, and the tap is still consumed by
    // returning true.
    if (is(Gfx.Menu_Tapes)) {
        if (ownApp)
            return top("tape");
        m_controller.audioUnitUnavailablePopup("TAPE", FourCC("app"));
        return true;
    }
    // Opening the sampler also switches the play mode to "samp". The rule is the same as for
    // designer test: own app or not an effect, otherwise the "inau" popup.
    if (is(Gfx.Menu_Sampler)) {
        if (ownApp || !m_controller.m_isEffect) {
            Texts.setTopPanel(FourCC("samp"), Gfx.AutoDismiss);
            m_controller.setEffectivePlayMode(FourCC("samp"), true);
        } else {
            m_controller.audioUnitUnavailablePopup("SAMPLER", FourCC("inau"));
        }
        return true;
    }
    if (is(Gfx.SelectInfo)) {
        m_controller.globalsOpenInfo();
        return true;
    }
    if (is(Gfx.SelectKeyboard))
        return bottom("keys");
    if (is(Gfx.SelectRegisters))
        return bottom("regi");
    if (is(Gfx.SelectScale)) {
        bottom("scal");
        // Opening the scale means playing in it.
        if (Settings.Panel_Bottom == FourCC("scal")) {
            Settings.Enable_Scale = true;
            // The scale row shows the note and scale name, so the Scale_Shift field is the one
            // announced.
            Texts.displayTextModified(&Settings.Scale_Shift);
        }
        return true;
    }
    return false;
}

// Handles tape list items and the tape panel's controls. It returns false only for views that
// belong to neither.
bool CScreenDispatch::tapeTap(CView* view)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    const bool recording = State.Tape == FourCC("rec");
    // List items are recognised by the "tape" code in the low 32 bits of their tag, not by
    // identity.
    if (static_cast<int32_t>(view->Tag() & 0xFFFFFFFF) == FourCC("tape")) {
        const std::string id = ItemID(view);
        // Item taps are ignored, though still consumed, while recording or when no identifier is
        // found.
        if (recording || id.empty())
            return true;
        int32_t state = FourCC("off");
        // Only the current tape cycles its state. Off or paused becomes play, play becomes paused,
        // and anything else becomes off. A tap on a different tape sends "off" with that tape's
        // identifier.
        if (Settings.Tape_ID && *Settings.Tape_ID == id) {
            const int32_t t = State.Tape;
            state = t == FourCC("off") || t == FourCC("paus") ? FourCC("play")
                : t == FourCC("play")                          ? FourCC("paus")
                                                               : FourCC("off");
        }
        m_controller.tapeSetState(state, id);
        return true;
    }
    if (is(Gfx.Tape_Position)) {
        // Non-finite slider values are dropped rather than passed to a seek.
        if (std::isfinite(view->m_value))
            m_controller.tapeSeek(view->m_value);
    } else if (is(Gfx.Tape_Play)) {
        if (!recording)
            m_controller.tapePlay();
    } else if (is(Gfx.Tape_Stop)) {
        m_controller.TapeRecorder.tapePauseThenStop();
    } else if (is(Gfx.Tape_Export)) {
        m_controller.tapeExport();
    } else if (is(Gfx.Tape_Name)) {
        m_controller.tapeRename();
    } else if (is(Gfx.Tape_More)) {
        m_controller.tapeMore();
    } else if (is(Gfx.Menu_Record)) {
        // Outside the own app the record button only shows a popup. While recording, the tape
        // panel is brought up before recording stops. Otherwise recording starts.
        if (!m_controller.m_isHostedByOwnApp) {
            m_controller.audioUnitUnavailablePopup("TAPE", FourCC("app"));
        } else if (recording) {
            Texts.setTopPanel(FourCC("tape"));
            m_controller.tapeStop();
        } else {
            m_controller.tapeRec();
        }
    } else if (is(Gfx.Overlay_Cancel)) {
        // Cancel acts only while one of the two encoding modals, "tvid" or "taac", is showing.
        if (State.Modal == FourCC("tvid") || State.Modal == FourCC("taac"))
            m_controller.tapeEncodingCancel();
    } else {
        return false;
    }
    return true;
}

bool CScreenDispatch::presetTap(CView* view)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    CPresetLibrary& presets = m_controller.PresetLibrary;
    // Library items carry a "pres" code to select the item, or "prfa" to toggle its favourite
    // mark, in the low 32 bits of their tag.
    const int32_t kind = static_cast<int32_t>(view->Tag() & 0xFFFFFFFF);
    if (kind == FourCC("pres") || kind == FourCC("prfa")) {
        const std::string id = ItemID(view);
        if (!id.empty()) {
            if (kind == FourCC("pres"))
                m_controller.presetSelectPlusAll(id);
            else
                presets.presetToggleFavorite(id);
        }
        return true;
    }
    // Flips one of the preset include settings and shows it with displayText. The engine flips
    // below use displayTextModified instead.
    auto include = [this](CRelaxed<bool>& field) {
        field = !field;
        Texts.displayText(&field);
        return true;
    };
    if (is(Gfx.Preset_More))
        m_controller.presetMenu(FourCC("more"));
    else if (is(Gfx.Preset_Favorites))
        m_controller.presetsToggleFavorites();
    else if (is(Gfx.Preset_NewImport))
        m_controller.presetMenu(FourCC("new"));
    else if (is(Gfx.Menu_Plus))
        m_controller.presetMenu(FourCC("save"));
    else if (is(Gfx.Curset_Rename))
        m_controller.cursetRename();
    else if (is(Gfx.Curset_Favorite))
        presets.cursetToggleFavorite();
    else if (is(Gfx.Presets_Mode))
        Texts.setModalState(FourCC("pres"), "When using presets, include the following settings");
    else if (is(Gfx.PresetsMode_PlayMode)) {
        include(Settings.presets_IncludePlayMode);
        // Only the play-mode include resyncs the "pres" library items after the change.
        m_screen.SyncLibraryItems(FourCC("pres"), true);
    } else if (is(Gfx.PresetsMode_Keyboard))
        return include(Settings.presets_IncludeKeyboard);
    else if (is(Gfx.PresetsMode_Registers))
        return include(Settings.presets_IncludeRegisters);
    else if (is(Gfx.PresetsMode_Scale))
        return include(Settings.presets_IncludeScale);
    else if (is(Gfx.PresetsMode_Noise))
        return include(Settings.presets_IncludeNoiseGateReduction);
    else
        return false;
    return true;
}

// Covers the audio/MIDI, engine and info panel controls. The convention is true when handled and
// false for an unknown view.
bool CScreenDispatch::engineTap(CView* view)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    auto flip = [this](CRelaxed<bool>& field) {
        field = !field;
        Texts.displayTextModified(&field);
        return true;
    };
    const bool ownApp = m_controller.m_isHostedByOwnApp;
    if (is(Gfx.Mic_Thru)) {
        // MicThru lives in State, not Settings, which is why it is toggled here rather than
        // through flip.
        State.MicThru = !State.MicThru;
        Texts.displayText(&State.MicThru);
    } else if (is(Gfx.Delay_Sync)) {
        flip(Settings.SyncDelay);
    } else if (is(Gfx.Strobo_Sync)) {
        // Strobo sync is left unchanged while inactiveInDesignerTestMode reports true.
        if (!inactiveInDesignerTestMode())
            flip(Settings.SyncStrobo);
    } else if (is(Gfx.Engine_Reset)) {
        // The engine is cleaned before the MIDI keys are cleared, and then a confirmation text is
        // shown.
        m_controller.cleanEngine();
        m_controller.midiClearKeys();
        Texts.setText("ENGINE RESET", "LARKWELL", 10);
    } else if (is(Gfx.Engine_Background)) {
        // Background audio and the intro sound can be toggled only in the own app. Under a host
        // the tap shows a message instead.
        if (ownApp) {
            Settings.Enable_Background = !Settings.Enable_Background;
            Texts.displayText(&Settings.Enable_Background);
        } else {
            Texts.setText("BACKGROUND AUDIO", "CONTROLLED BY HOST", 4);
        }
    } else if (is(Gfx.Engine_IntroSound)) {
        if (ownApp) {
            Settings.Enable_Intro = !Settings.Enable_Intro;
            Texts.displayText(&Settings.Enable_Intro);
        } else {
            Texts.setText("INTRO SOUND", "OFF IN AUDIO UNIT", 4);
        }
    } else if (is(Gfx.Engine_NoiseGateAuto)) {
        flip(Settings.AutoNoiseGate);
    } else if (is(Gfx.Engine_BypassNoiseReduction)) {
        flip(Settings.BypassNoiseReduction);
    } else if (is(Gfx.Midi_SourceChange)) {
        m_controller.midiSourceChange();
    } else if (is(Gfx.Info_Rate)) {
        m_controller.globalsRate();
    } else if (is(Gfx.Info_OtherApps)) {
        m_controller.globalsOtherApps();
    } else if (is(Gfx.Info_Share)) {
        m_controller.globalsShare();
    } else if (is(Gfx.Info_Contact)) {
        m_controller.globalsContact();
    } else if (is(Gfx.Info_Manual)) {
        m_controller.globalsOpenManual();
    } else if (is(Gfx.Overlay_Exit)) {
        // The exit overlay sets the modal state to 0.
        Texts.setModalState(0);
    } else {
        return false;
    }
    return true;
}

} // namespace lw
