#pragma once
// The whole mapping from the screen to the unit: every touch on a control
// arrives here (after the control's own logic moved its value) and becomes a
// change of the settings, a switch flipped, a panel selected or an operation
// of the unit called; a parameter the host knows also reaches the host as a
// gesture (touch at the finger's landing, a value per move, release when it
// lifts). The computer keyboard plays the on-screen keys and nudges the pitch,
// formant and scale shifts through the same paths.
//
// Nothing is redrawn here: the display tick brings every view and text up to
// date from the settings. Texts go through the screen's CScreenTexts.
//
// Main thread only.

#include "sys/ui/UIKeys.h"

#include <array>
#include <cstdint>
#include <string>

namespace lw {

class CScreen;
class CUnitController;
class CView;
struct CLW_Gfx;
struct CSettings;
struct CState;
class CScreenTexts;

class CScreenDispatch {
public:
    CScreenDispatch(CScreen& screen, CUnitController& controller);

    // One phase ('bega', 'move', 'end', 'canc') of a touch on view, at
    // seconds (the touch's time stamp; a long press is timed by it).
    void touchView(CView* view, int32_t phase, double seconds);
    // A key of the computer keyboard by its USB usage code, at phase
    // ('bega', 'chan', 'end', 'canc').
    void presses(int usage, int32_t phase);

    // The sampler editor: a marker moved; the scroll view scrolled or zoomed.
    void touchEditorPosition(CView* marker);
    void touchEditorScroll();
    // Zoom and horizontal offset of the editor, without hearing it back.
    void setScrollPos(float position, float zoom);
    // A tap on the editor ends that and shows the zoom.
    void editorScrollTapped();

    // True in designer test mode, with the notice that the control does nothing there.
    bool inactiveInDesignerTestMode();
    // Once the screen is built: the editor's scroll view reports here.
    void bindEditorScroll();
    // The library item's identifier a view (an item or a mark in it) stands for.
    static std::string ItemID(const CView* view);

    // The longest a tap may last before it counts as a long press (seconds).
    static constexpr double kLongPressSeconds = 3;

private:
    // The areas of the dispatch; each returns true when the view was theirs.
    // A host code to report, when the control has one, goes into hostCode.
    bool continuousControl(CView* view, int32_t& hostCode);
    bool keyboardTouch(CView* view, int32_t phase);
    bool samplerTransport(CView* view, int32_t phase);
    bool equalizerPreset(CView* view, int32_t phase);
    bool scaleKey(CView* view, int32_t phase);
    bool audioIcons(CView* view, int32_t phase);
    bool touchDown(CView* view);
    bool designerDown(CView* view);
    bool voiceDown(CView* view);
    bool keysTap(CView* view);
    bool scaleTap(CView* view);
    bool panelTap(CView* view);
    bool liveTap(CView* view);
    bool tapeTap(CView* view);
    bool presetTap(CView* view);
    bool samplerTap(CView* view);
    bool sampleSettingsTap(CView* view);
    bool arpTap(CView* view);
    bool engineTap(CView* view);
    void repeaterNotice();
    void hostReport(int32_t code, int32_t phase);
    bool pianoKey(int usage, int32_t phase);
    void shiftKey(int usage);

    CScreen& m_screen;
    CUnitController& m_controller;
    CLW_Gfx& Gfx;
    CSettings& Settings;
    CState& State;
    CScreenTexts& Texts;
    bool m_longPress = false;
    // The keys a touch with Control held has flipped already, so that a second
    // finger landing does not flip them back.
    std::array<bool, 128> m_combinedThisTouch{};
    // The editor's scroll is being set by the sampler, not by a finger.
    bool m_suppressScroll = false;
};

} // namespace lw
