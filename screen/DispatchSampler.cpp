// The sampler: its transport, library, editor (markers, scrolling and
// zoom) and the sample's own settings.

#include "screen/CScreenDispatch.h"

#include "plugin/CUnitController.h"
#include "screen/CScreen.h"
#include "sys/foundation/CPerform.h"
#include "view/controls/CControlCodes.h"
#include "view/controls/CScrollView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lw {

using namespace codes;

// Mirrors the transport buttons into State's pressed flags. A phase of kBega sets a flag, and any
// other phase clears it.
bool CScreenDispatch::samplerTransport(CView* view, int32_t phase)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    const bool down = phase == kBega;
    if (is(Gfx.Sampler_Play))
        State.SamplerPlayPressed = down;
    else if (is(Gfx.Sampler_Pause))
        State.SamplerPausePressed = down;
    else if (is(Gfx.Sampler_Stop))
        State.SamplerStopPressed = down;
    else if (is(Gfx.Transport_Sampler)) {
        // Its value names the button under the finger: 1 play, 2 pause, 3 stop.
        const float v = view->m_value;
        // All three flags are written, so at most one is set. Example: pressing with value 2 sets
        // pause only, and releasing with any value clears all three.
        State.SamplerPlayPressed = down && v == 1;
        State.SamplerPausePressed = down && v == 2;
        State.SamplerStopPressed = down && v == 3;
    } else {
        return false;
    }
    return true;
}

bool CScreenDispatch::samplerTap(CView* view)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    CSampleLibrary& samples = m_controller.SampleLibrary;
    const int32_t kind = static_cast<int32_t>(view->Tag() & 0xFFFFFFFF);
    // Sample items use "samp" to select and "safa" to toggle a favourite. A tap with no identifier
    // is consumed and ignored.
    if (kind == FourCC("samp") || kind == FourCC("safa")) {
        const std::string id = ItemID(view);
        if (!id.empty()) {
            if (kind == FourCC("samp"))
                samples.samplerSelectItem(id);
            else
                samples.samplerToggleFavorite(id);
        }
        return true;
    }
    if (is(Gfx.Editor_Visualization)) {
        // The visualization opens the sample view only from the mini editor, but the tap is
        // consumed either way.
        if (Settings.sampler_EditorMini)
            samples.samplerViewSample();
        return true;
    }
    if (is(Gfx.Sampler_PlayAtLoad)) {
        // The toggle holds only a weak handle to the screen, so a delayed call does nothing if the
        // screen has gone.
        auto toggle = [this, alive = m_screen.Alive()] {
            if (alive.expired())
                return;
            Settings.samples_PlayAtLoad = !Settings.samples_PlayAtLoad;
            Texts.displayText(&Settings.samples_PlayAtLoad);
            m_controller.SampleLibrary.samplesSyncLibraryItemsAnimated(true);
        };
        // In the full editor, the view first switches to mini and animates. The toggle then runs
        // 0.35 s later, once the library list has returned.
        if (Settings.sampler_EditorMini) {
            toggle();
        } else {
            // The list it marks comes back first.
            Settings.sampler_EditorMini = true;
            samples.samplerSyncAnimated(true);
            CPerform::AfterDelayOnMainThread(0.35, toggle);
        }
        return true;
    }
    if (is(Gfx.Sampler_ViewLibrary))
        samples.samplerToggleFavorites();
    else if (is(Gfx.Sampler_ViewSample))
        samples.samplerViewSample();
    else if (is(Gfx.Sampler_More))
        samples.samplerMore();
    else if (is(Gfx.Sampler_RecImport))
        samples.samplerRecImport();
    else if (is(Gfx.Sampler_Rename))
        Settings.sampler_EditorMini ? samples.samplerViewSample() : samples.samplerRename();
    else if (is(Gfx.Overlay_Stop)) {
        const int32_t s = State.Sampler;
        // Stop finishes the sampler only in the "err", "rec" or "impo" states. In any other state
        // the tap is consumed and nothing happens.
        if (s == FourCC("err") || s == FourCC("rec") || s == FourCC("impo"))
            m_controller.samplerFinishAll();
    } else if (is(Gfx.Sampler_Zoom)) {
        // When zoomed in, the tap zooms out to the full 0 to 1 window. When zoomed out with a
        // selection, it zooms to Sample_Start through Sample_End. Without a selection it shows a
        // message.
        if (!samples.samplerIsZoomedOut())
            samples.samplerSetZoomStart(0, 1);
        else if (samples.samplerHasSelection())
            samples.samplerSetZoomStart(Settings.Sample_Start, Settings.Sample_End);
        else
            Texts.setText("FIRST MAKE SELECTION", "TO ZOOM TO", 3, 1);
    } else {
        return false;
    }
    return true;
}

bool CScreenDispatch::sampleSettingsTap(CView* view)
{
    auto is = [view](const ViewRef& r) { return r && view == r.get(); };
    CSampleLibrary& samples = m_controller.SampleLibrary;
    // Steps the field to the next code in the list, wrapping around, then calls
    // keyHandleTriggerSampleArp and shows the field. A value not in the list leaves at equal to
    // the list size. With four codes, (4 + 1) % 4 = 1, so it lands on the second code.
    auto cycle = [this](CRelaxed<int32_t>& field, std::initializer_list<const char*> codes) {
        const std::vector<const char*> order(codes);
        size_t at = 0;
        while (at < order.size() && field != FourCC(order[at]))
            ++at;
        field = FourCC(order[(at + 1) % order.size()]);
        m_controller.keyHandleTriggerSampleArp();
        Texts.displayTextModified(&field);
        return true;
    };
    if (is(Gfx.SampleSettings_LoopHold)) {
        const int32_t m = Settings.Sample_LoopMode;
        // The loop mode cycles Off, Hold, Loop and back to Off, and any other value goes to Off.
        // Turning it Off also clears StartAtLoop.
        const int32_t next = m == FourCC("Off") ? FourCC("Hold") : m == FourCC("Hold") ? FourCC("Loop") : FourCC("Off");
        Settings.Sample_LoopMode = next;
        if (next == FourCC("Off"))
            Settings.Sample_StartAtLoop = false;
        Texts.displayTextModified(&Settings.Sample_LoopMode);
        samples.samplerSyncAnimated(true);
        return true;
    }
    if (is(Gfx.SampleSettings_StartAtLoop)) {
        Settings.Sample_StartAtLoop = !Settings.Sample_StartAtLoop;
        // Turning StartAtLoop on while the loop is Off forces Hold, so StartAtLoop is never left
        // on with the loop Off by these handlers.
        if (Settings.Sample_StartAtLoop && Settings.Sample_LoopMode == FourCC("Off")) {
            Settings.Sample_LoopMode = FourCC("Hold");
            samples.samplerSyncAnimated(true);
        }
        Texts.displayTextModified(&Settings.Sample_StartAtLoop);
        return true;
    }
    if (is(Gfx.SampleSettings_TriggerPlay))
        return cycle(Settings.Trigger_Play, {"ak", "fk", "fi", "pb"});
    if (is(Gfx.SampleSettings_TriggerLoop))
        return cycle(Settings.Trigger_Loop, {"lk", "pe"});
    if (is(Gfx.SampleSettings_TriggerStop))
        return cycle(Settings.Trigger_Stop, {"se", "lk"});
    if (is(Gfx.SampleSettings_SpeedFactor)) {
        const int f = Settings.Sample_SpeedFactor;
        // The speed factor cycles 1, 2, 4, 8 and back to 1, and any other value resets to 1.
        Settings.Sample_SpeedFactor = f == 1 ? 2 : f == 2 ? 4 : f == 4 ? 8 : 1;
        Texts.displayTextModified(&Settings.Sample_SpeedFactor);
        return true;
    }
    return false;
}

// Moves the sample markers after a drag. A marker counts as active if it is the one passed in or
// is currently touched.
void CScreenDispatch::touchEditorPosition(CView* marker)
{
    auto active = [marker](const ViewRef& r) { return r && (r.get() == marker || r->m_isTouched); };
    const float zs = Settings.Sample_ZoomStart, ze = Settings.Sample_ZoomEnd;
    auto position = [zs, ze](const ViewRef& r) {
        // A marker's 0 to 1 value maps into the current zoom window. Example: zoom 0.2 to 0.6 with
        // v = 0.5 gives 0.4. A non-finite value counts as 0, which is the window start.
        const float v = std::isfinite(r->m_value) ? std::clamp(r->m_value, 0.f, 1.f) : 0.f;
        return zs + (ze - zs) * v;
    };
    const float S = Settings.Sample_Start, LS = Settings.Sample_LoopStart, LE = Settings.Sample_LoopEnd,
                E = Settings.Sample_End;
    const bool aS = active(Gfx.Editor_Start), aLS = active(Gfx.Editor_LoopStart), aLE = active(Gfx.Editor_LoopEnd),
               aE = active(Gfx.Editor_End);
    const bool hold = Settings.Sample_LoopMode == FourCC("Hold");

    // The active markers go where the fingers put them and push the others
    // out of their way: start <= loop start <= loop end <= end. Holding, the
    // loop end stays with the loop start.
    const float s = aS ? position(Gfx.Editor_Start) : S;
    const float ls = aLS ? position(Gfx.Editor_LoopStart) : LS;
    const float d = aLE ? position(Gfx.Editor_LoopEnd) : ls;
    const float e = aLE ? d : LE;
    const float en = aE ? position(Gfx.Editor_End) : E;
    // Holding while only the loop end is dragged makes the loop start take the loop end's
    // position.
    float j = (hold && aLE && !aLS) ? e : ls;
    if (aS && !aLS)
        j = std::max(j, s);
    // Holding, k starts from d, which is the loop start unless the loop end itself is dragged.
    float k = hold ? d : e;
    if (!aLE) {
        if (aS)
            k = std::max(k, s);
        if (aLS)
            k = std::max(k, j);
    }
    float l = en;
    if (!aE) {
        if (aS)
            l = std::max(l, s);
        if (aLS)
            l = std::max(l, j);
        if (aLE)
            l = std::max(l, k);
    }
    // Passive markers before an active one are pulled down to it, in the same way the markers
    // after it are pushed up.
    float newLS = j;
    if (aLE && !aLS)
        newLS = std::min(newLS, k);
    if (aE && !aLS)
        newLS = std::min(newLS, l);
    float newLE = k;
    if (aE && !aLE)
        newLE = std::min(newLE, l);
    float newS = s;
    if (aLS && !aS)
        newS = std::min(newS, j);
    if (aLE && !aS)
        newS = std::min(newS, k);
    if (aE && !aS)
        newS = std::min(newS, l);

    // All four settings are written every time. The sampler is resynced only when one of them
    // actually moved.
    const bool changed = newS != S || newLS != LS || newLE != LE || l != E;
    Settings.Sample_Start = newS;
    Settings.Sample_LoopStart = newLS;
    Settings.Sample_LoopEnd = newLE;
    Settings.Sample_End = l;
    if (changed)
        m_screen.SyncSampler(false);
    // The text shown is for the marker that was passed in. Any view other than the first three
    // falls through to the end marker.
    const void* field = marker == Gfx.Editor_Start.get() ? static_cast<const void*>(&Settings.Sample_Start)
        : marker == Gfx.Editor_LoopStart.get()           ? &Settings.Sample_LoopStart
        : marker == Gfx.Editor_LoopEnd.get()             ? &Settings.Sample_LoopEnd
                                                         : &Settings.Sample_End;
    Texts.displayTextModified(field);
}

// Converts the editor's scroll offset into the zoom window as fractions of the sample. Example:
// width 300 and content 1200 give z 4. An offset of 450 then gives start 1.5 / 4 = 0.375 and end
// 2.5 / 4 = 0.625.
void CScreenDispatch::touchEditorScroll()
{
    CScrollView* scroll = Gfx.Editor_ScrollView.get();
    if (!scroll)
        return;
    const double w = scroll->Bounds().width;
    // A zero, negative or NaN width returns before any division.
    if (!(w > 0))
        return;
    const double z = std::max(1.0, scroll->ContentSize().width / w);
    const double x = scroll->ContentOffset().x;
    Settings.Sample_ZoomStart = static_cast<float>(std::clamp((x / w) / z, 0.0, 1.0));
    Settings.Sample_ZoomEnd = static_cast<float>(std::clamp((x / w + 1) / z, 0.0, 1.0));
    Texts.displayTextSpecial(FourCC("zoom"));
    // The picture of the window and the markers in it follow at once.
    m_screen.SyncSampler(false);
}

// Sizes the scroll content to zoom times the view width and scrolls to position, clamped between 0
// and one view width short of the content end. A zoom below 1 is treated as 1, and non-finite
// input changes nothing.
void CScreenDispatch::setScrollPos(float position, float zoom)
{
    CScrollView* scroll = Gfx.Editor_ScrollView.get();
    if (!scroll || !std::isfinite(position) || !std::isfinite(zoom))
        return;
    const double w = scroll->Bounds().width, h = scroll->Bounds().height;
    const double z = std::max(1.0f, zoom);
    // While this flag is set, m_didScroll no longer writes the zoom window back into Settings. It
    // stays set until the user touches the editor.
    m_suppressScroll = true;
    scroll->SetContentSize({w * z, h});
    if (Gfx.Editor_ScrollContent)
        Gfx.Editor_ScrollContent->SetFrame({0, 0, w * z, h});
    scroll->SetContentOffset({std::clamp(static_cast<double>(position), 0.0, w * z - w), 0});
}

void CScreenDispatch::editorScrollTapped()
{
    // A user touch re-enables scroll tracking and shows the zoom text.
    m_suppressScroll = false;
    Texts.displayTextSpecialModified(FourCC("zoom"));
}

void CScreenDispatch::bindEditorScroll()
{
    CScrollView* scroll = Gfx.Editor_ScrollView.get();
    if (!scroll)
        return;
    // Paging belongs to the lists; the editor scrolls freely.
    scroll->SetPagingEnabled(false);
    // Scrolls feed touchEditorScroll only while not suppressed by setScrollPos.
    scroll->m_didScroll = [this] {
        if (!m_suppressScroll)
            touchEditorScroll();
    };
    scroll->m_didTouch = [this] { editorScrollTapped(); };
}

} // namespace lw
