#include "screen/CScreenDispatch.h"

#include "platform/CAudioRouteChooser.h"
#include "plugin/CUnitController.h"
#include "screen/CScreen.h"
#include "sys/foundation/CPerform.h"
#include "view/controls/CControlCodes.h"

namespace lw {

using namespace codes;

void CScreen::touchView(CView* view, int32_t phase, double seconds) { Dispatch.touchView(view, phase, seconds); }

void CScreen::presses(int usage, int32_t phase) { Dispatch.presses(usage, phase); }

CScreenDispatch::CScreenDispatch(CScreen& screen, CUnitController& controller)
    : m_screen(screen), m_controller(controller), Gfx(screen.Gfx), Settings(controller.Settings),
      State(controller.State), Texts(screen.Texts)
{
}

void CScreenDispatch::touchView(CView* view, int32_t phase, double seconds)
{
    if (!view || !Gfx.Screen)
        return;
    // 1. Timing: a press held past the limit is a long press at its release.
    if (phase == kBega)
        State.tbega = seconds;
    if (phase == kEnd)
        m_longPress = seconds - State.tbega > kLongPressSeconds;

    // 2. The knobs and sliders, at every phase.
    int32_t hostCode = 0;
    continuousControl(view, hostCode);

    // 3. The sample editor's markers.
    for (const ViewRef& marker : {Gfx.Editor_Start, Gfx.Editor_End, Gfx.Editor_LoopStart, Gfx.Editor_LoopEnd})
        if (marker && view == marker.get())
            touchEditorPosition(view);

    // 4 and 5. The keyboard and the sampler's transport; both retrigger.
    const bool keyChange = keyboardTouch(view, phase);
    const bool transport = phase != kMove && samplerTransport(view, phase);
    if (keyChange || transport)
        m_controller.keyHandleTriggerSampleArp();

    // 6. Every phase but a move.
    if (phase != kMove) {
        equalizerPreset(view, phase);
        for (const ViewRef& v : {Gfx.Menu_Natural, Gfx.Menu_Robot, Gfx.Menu_Breath, Gfx.Menu_RobotBreath,
                 Gfx.Menu_Designer})
            if (v && view == v.get())
                hostCode = FourCC("Voco");
        scaleKey(view, phase);
        if (Gfx.Transport_Live && view == Gfx.Transport_Live.get())
            State.LivePausePressed = phase == kBega;
        audioIcons(view, phase);
    }

    // 7. Touch-down actions; 8. taps.
    if (phase == kBega)
        touchDown(view);
    if (phase == kEnd) {
        keysTap(view) || scaleTap(view) || panelTap(view) || liveTap(view) || tapeTap(view) || presetTap(view)
            || samplerTap(view) || sampleSettingsTap(view) || arpTap(view) || engineTap(view);
    }

    // 9. The host hears the gesture on its parameter.
    if (hostCode)
        hostReport(hostCode, phase);
}

void CScreenDispatch::hostReport(int32_t code, int32_t phase)
{
    // Our own app is the host: there is no automation to tell.
    if (m_controller.m_isHostedByOwnApp)
        return;
    const auto address = static_cast<uint32_t>(code);
    m_controller.SendTouchToHostForParamI(address, Settings.GetAudioUnitValueByParameter(address), phase == kBega,
        phase == kMove, phase == kEnd || phase == kCanc);
}

bool CScreenDispatch::inactiveInDesignerTestMode()
{
    if (m_controller.effectivePlayModeIncludingRepeat(true) != FourCC("test"))
        return false;
    Texts.setText("INACTIVE IN", "DESIGNER TEST MODE", 2);
    return true;
}

bool CScreenDispatch::audioIcons(CView* view, int32_t phase)
{
    const bool input = Gfx.AudioInput_Icon && view == Gfx.AudioInput_Icon.get();
    const bool output = Gfx.AudioOutput_Icon && view == Gfx.AudioOutput_Icon.get();
    if (!input && !output)
        return false;
    // The audio routes are our own app's to choose; a host chooses its own.
    if (!m_controller.m_isHostedByOwnApp)
        return true;
    view->SetAlpha(phase == kBega ? 0.5 : 1);
    if (phase == kEnd) {
        // The unit only asks: our app opens the menu at the icon.
        const ui::CGRect r = view->ConvertRectToView(view->Bounds(), nullptr);
        CAudioRouteChooser(FourCC("unit"), m_controller.Defaults, nullptr)
            .open(input ? "I" : "O", CRouteRect{r.x, r.y, r.width, r.height});
    }
    return true;
}

void CScreenDispatch::repeaterNotice()
{
    Texts.setText("REPEATER ACTIVE", "AUDIO FEEDBACK PREVENTION", 2010, 1.5);
    // The two hints follow while the notice is still the newest thing said.
    std::weak_ptr<int> alive = m_screen.Alive();
    CPerform::AfterDelayOnMainThread(1.5, [this, alive] {
        if (!alive.expired())
            Texts.setText("INSERT PHONES", "FOR DIRECT LIVE", 2010, 1.5);
    });
    CPerform::AfterDelayOnMainThread(3.0, [this, alive] {
        if (!alive.expired())
            Texts.setText("OR HOLD LIVE BUTTON 4s", "FOR DIRECT LIVE", 2010, 1.5);
    });
}

bool CScreenDispatch::liveTap(CView* view)
{
    if (Gfx.Transport_Repeat && view == Gfx.Transport_Repeat.get()) {
        repeaterNotice();
        return true;
    }
    if (!Gfx.Menu_Live || view != Gfx.Menu_Live.get())
        return false;
    if (m_controller.m_isHostedByOwnApp || m_controller.m_isEffect) {
        const int32_t before = m_controller.effectivePlayModeIncludingRepeat(true);
        State.AllowLiveWhenNotFeedbackProof = m_longPress;
        m_controller.setEffectivePlayMode(FourCC("live"), true);
        if (before == FourCC("repe") && m_controller.effectivePlayModeIncludingRepeat(true) == FourCC("repe"))
            repeaterNotice();
    } else {
        m_controller.audioUnitUnavailablePopup("LIVE", FourCC("fxau"));
    }
    return true;
}

} // namespace lw
