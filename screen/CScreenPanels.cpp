// Laying out the panels and the overlay after their settings changed: the
// display tick calls this every frame, and it acts only on a difference from
// what it last laid out (pPanel_Top, pPanel_Bottom, ptoverlay). The top panel
// slides up out of sight, the panels are swapped while it is out, and it
// slides back down; leaving the effects (no top panel) has nothing to hide.

#include "screen/CScreenTexts.h"

#include "plugin/CUnitController.h"
#include "screen/CLW_Gfx.h"
#include "view/CAnimator.h"

namespace lw {

namespace {

// The top panel each code shows.
ViewRef CLW_Gfx::*TopPanelOf(int32_t code)
{
    switch (code) {
    case FourCC("tape"): return &CLW_Gfx::Panel_Tapes;
    case FourCC("pres"): return &CLW_Gfx::Panel_Presets;
    case FourCC("audi"): return &CLW_Gfx::Panel_AudioMidi;
    case FourCC("arp"): return &CLW_Gfx::Panel_Arp;
    case FourCC("samp"): return &CLW_Gfx::Panel_Sampler;
    case FourCC("equa"): return &CLW_Gfx::Panel_Equalizer;
    case FourCC("desi"): return &CLW_Gfx::Panel_Designer;
    default: return nullptr;
    }
}

constexpr ViewRef CLW_Gfx::*kTopPanels[] = {&CLW_Gfx::Panel_Tapes, &CLW_Gfx::Panel_Presets, &CLW_Gfx::Panel_AudioMidi,
    &CLW_Gfx::Panel_Arp, &CLW_Gfx::Panel_Sampler, &CLW_Gfx::Panel_Equalizer, &CLW_Gfx::Panel_Designer};

// The top container's slide: 0 in place, 1 with its bottom edge at its parent's top.
void PlaceTop(CLW_Gfx& gfx, float slide)
{
    CView* top = gfx.Top_Panel.get();
    if (!top)
        return;
    ui::CGRect f = top->Frame();
    f.y = -slide * f.height;
    top->SetFrame(f);
}

} // namespace

void CScreenTexts::detachHiddenViewsAndAttachVisibleViews(const std::vector<std::shared_ptr<CView>>& views, CView* parent)
{
    if (!parent)
        return;
    for (const auto& v : views) {
        if (!v)
            continue;
        if (v->IsHidden() || v->Alpha() < 0.1) {
            if (v->Superview())
                v->RemoveFromSuperview();
        } else {
            parent->AddSubview(v);
        }
    }
}

int CScreenTexts::syncPanelsWithAnimationDuration(double seconds)
{
    if (!m_gfx || !m_gfx->Screen)
        return 0;
    CState& st = m_controller.State;
    const CSettings& s = m_controller.Settings;
    int changes = 0;
    // 1. The top panel: out, swap, in.
    // The first layout, and one without animation, happen at once.
    const bool first = st.pPanel_Top == -1;
    if (first || seconds <= 0)
        seconds = 0;
    if (!m_topLeaving && s.Panel_Top != st.pPanel_Top) {
        m_topLeaving = true;
        const double out = st.pPanel_Top == FourCC("effe") || first ? 0 : seconds;
        CAnimator::Get().Forget(&m_topSlide);
        if (out > 0) {
            CLW_Gfx* gfx = m_gfx;
            CAnimator::Get().Start(&m_topSlide, [gfx](float v) { PlaceTop(*gfx, v); }, 1, static_cast<float>(out),
                FourCC("sine"));
        } else {
            m_topSlide = 1;
            PlaceTop(*m_gfx, 1);
        }
        ++changes;
    }
    if (m_topLeaving && seconds <= 0 && m_topSlide < 1) {
        CAnimator::Get().Forget(&m_topSlide);
        m_topSlide = 1;
    }
    if (m_topLeaving && m_topSlide >= 1) {
        m_topLeaving = false;
        const int32_t panel = s.Panel_Top;
        LayoutTop(panel);
        if (panel != FourCC("effe") && panel != FourCC("none")) {
            if (seconds > 0) {
                CLW_Gfx* gfx = m_gfx;
                CAnimator::Get().Start(&m_topSlide, [gfx](float v) { PlaceTop(*gfx, v); }, 0,
                    static_cast<float>(seconds), FourCC("sine"));
            } else {
                m_topSlide = 0;
                PlaceTop(*m_gfx, 0);
            }
        }
        st.pPanel_Top = panel;
        ++changes;
    }
    // 2. The bottom panel.
    if (s.Panel_Bottom != st.pPanel_Bottom) {
        LayoutBottom(s.Panel_Bottom, st.pPanel_Bottom, seconds);
        st.pPanel_Bottom = s.Panel_Bottom;
        ++changes;
    }
    // 3. The overlay.
    if (st.Modal != st.ptoverlay) {
        st.ptoverlay = st.Modal;
        LayoutOverlay(st.Modal, seconds);
        ++changes;
    }
    // A faded overlay leaves the tree once its fade is over.
    if (CView* o = m_gfx->Overlay.get(); o && o->Superview() && m_overlayAlpha <= 0 && o->Alpha() <= 0) {
        o->RemoveFromSuperview();
        ++changes;
    }
    return changes;
}

void CScreenTexts::LayoutTop(int32_t panel)
{
    ViewRef CLW_Gfx::*shown = TopPanelOf(panel);
    std::vector<ViewRef> views;
    for (ViewRef CLW_Gfx::*p : kTopPanels)
        if (const ViewRef& v = m_gfx->*p) {
            v->SetHidden(p != shown);
            views.push_back(v);
        }
    detachHiddenViewsAndAttachVisibleViews(views, m_gfx->Top_Panel.get());
}

void CScreenTexts::LayoutBottom(int32_t panel, int32_t, double)
{
    CView* container = m_gfx->Bottom_Panel.get();
    if (!container)
        return;
    const bool none = panel == FourCC("none");
    container->SetHidden(none);
    const double h = container->Bounds().height;
    std::vector<ViewRef> views;
    const std::pair<ViewRef, int32_t> panels[] = {{m_gfx->Panel_Info, FourCC("info")},
        {m_gfx->Panel_Scale, FourCC("scal")}, {m_gfx->Panel_Registers, FourCC("regi")}};
    for (const auto& [v, code] : panels) {
        if (!v)
            continue;
        ui::CGRect f = v->Frame();
        f.y = code == panel ? 0 : h;
        v->SetFrame(f);
        v->SetHidden(code != panel);
        views.push_back(v);
    }
    // The keyboard lies underneath the others, out of the tree while one of
    // them covers it (our drawing's panels let it show through); the
    // controls row stays in front.
    if (m_gfx->Panel_Keyboard) {
        ui::CGRect f = m_gfx->Panel_Keyboard->Frame();
        f.y = 0;
        m_gfx->Panel_Keyboard->SetFrame(f);
        m_gfx->Panel_Keyboard->SetHidden(panel == FourCC("info") || panel == FourCC("scal") || panel == FourCC("regi"));
        views.insert(views.begin(), m_gfx->Panel_Keyboard);
    }
    if (m_gfx->Keyboard_Controls)
        views.push_back(m_gfx->Keyboard_Controls);
    detachHiddenViewsAndAttachVisibleViews(views, container);
}

void CScreenTexts::LayoutOverlay(int32_t modal, double seconds)
{
    CLW_Gfx& g = *m_gfx;
    if (!g.Overlay)
        return;
    int32_t type = 0, eye = 0, quit = 0;
    bool title = false, message = false, manual = false, hint = false, presetMode = false;
    switch (modal) {
    case FourCC("web"): type = FourCC("Full"), eye = FourCC("Clos"), quit = FourCC("Exit");
        title = message = manual = true; break;
    case FourCC("Live"): type = FourCC("Full"), eye = FourCC("Clos"), quit = FourCC("Exit"); hint = true; break;
    case FourCC("pres"): type = FourCC("Full"), eye = FourCC("Clos"), quit = FourCC("Exit");
        title = presetMode = true; break;
    case FourCC("tvid"):
    case FourCC("taac"): type = FourCC("Tape"), eye = FourCC("Open"), quit = FourCC("Canc"); break;
    case FourCC("snew"): type = FourCC("Samp"), eye = FourCC("Open"), quit = FourCC("Stop"); break;
    default: break;
    }
    const bool shown = type != 0;
    if (shown) {
        for (const auto& [v, code] : {std::pair{g.Overlay_Type, type}, {g.Overlay_Eye, eye}, {g.Overlay_Quit, quit}})
            if (v)
                v->setState(code);
        for (const auto& [v, show] : {std::pair{g.Overlay_Title, title}, {g.Overlay_Message, message},
                 {g.Overlay_Manual, manual}, {g.Overlay_LiveHint, hint}, {g.Overlay_PresetMode, presetMode}})
            if (v)
                v->SetHidden(!show);
        g.Screen->AddSubview(g.Overlay);
    }
    CView* overlay = g.Overlay.get();
    CAnimator::Get().Forget(&m_overlayAlpha);
    m_overlayAlpha = static_cast<float>(overlay->Alpha());
    if (seconds > 0)
        CAnimator::Get().Start(&m_overlayAlpha, [overlay](float a) { overlay->SetAlpha(a); }, shown ? 1.f : 0.f,
            static_cast<float>(seconds), FourCC("sine"));
    else {
        m_overlayAlpha = shown ? 1.f : 0.f;
        overlay->SetAlpha(m_overlayAlpha);
    }
}

} // namespace lw
