/*
 * Builds the unit's drawn screen from a layout resource, binds it into Gfx, fits it into the
 * host's view and switches its panels and overlay states. Work runs in a fixed order: Attach hands
 * the controller this screen and queues InitScreen, InitScreen chooses a layout and builds the
 * view tree, InitWithScreen records section heights and creates Sync and Menus, and
 * gfxAdaptViewSize then scales the tree. Every deferred closure holds a weak pointer to m_alive,
 * so queued work, key presses and touches that arrive after destruction do nothing. The section
 * heights written into the controller's State drive the later fitting.
 */
#include "screen/CScreen.h"

#include "plugin/CGlobals.h"
#include "plugin/CUnitController.h"
#include "screen/ScreenList.h"
#include "sys/foundation/CPerform.h"
#include "sys/foundation/FourCC.h"
#include "sys/ui/CFonts.h"
#include "view/CView_Helper.h"
#include "view/controls/CText.h"

#include <algorithm>
#include <functional>

namespace lw {

namespace {

// Below this host view size a unit shows the compact drawing (points).
constexpr double kCompactBelowWidth = 1000, kCompactBelowHeight = 640;

// The panel layer a code or a name stands for.
std::string PanelName(const std::string& name)
{
    // Unknown names come back unchanged, so a layer name passes through: "desi" gives "Designer",
    // and "Designer" also gives "Designer".
    static const std::pair<const char*, const char*> codes[] = {{"equa", "Equalizer"}, {"desi", "Designer"},
        {"arp", "Arp"}, {"pres", "Presets"}, {"samp", "Sampler"}, {"tape", "Tapes"}, {"audi", "Audio Midi"},
        {"info", "Info"}, {"keyb", "Keyboard"}, {"regi", "Registers"}, {"scal", "Scale"}};
    for (const auto& [code, layer] : codes)
        if (name == code)
            return layer;
    return name;
}

// The view the host shows: it hears the keys nothing inside it takes.
class CScreenKeysView : public ui::UIView {
public:
    // With no handler set, the press is reported as not taken.
    bool Presses(const ui::UIPress& press) override { return m_presses && m_presses(press); }
    bool TakesText() const override { return false; }
    std::function<bool(const ui::UIPress&)> m_presses;
};

// Any phase other than the three listed maps to 'canc'.
int32_t PressPhase(ui::UIPressPhase phase)
{
    switch (phase) {
    case ui::UIPressPhase::Began: return FourCC("bega");
    case ui::UIPressPhase::Changed: return FourCC("chan");
    case ui::UIPressPhase::Ended: return FourCC("end");
    default: return FourCC("canc");
    }
}

// The cast to unsigned char keeps std::toupper defined for bytes above 127.
std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

} // namespace

// Create serves as a probe: a plain CView is registered only for names that yield nothing, so
// later calls add nothing once every name creates.
void RegisterMissingControlClasses()
{
    static const char* const classes[] = {"CButton", "CRotaryDial", "CSlider", "CSwipeTouch", "CMultiTouch",
        "CMultiButton", "CText", "CMultiText", "CDots", "CItemScroller", "CItem", "CPages", "CWeb", "CSpinner",
        "CSlideShow"};
    for (const char* name : classes)
        if (!CViewClasses::Create(name))
            CViewClasses::Register(name, [] { return std::make_shared<CView>(); });
}

CScreen::CScreen(CUnitController& controller, std::string layout, double scale)
    : Texts(controller), Dispatch(*this, controller), m_controller(controller), m_layout(std::move(layout)), m_scale(scale),
      m_view(std::make_shared<CScreenKeysView>())
{
    // The view the host shows takes the computer keyboard's keys for the
    // screen, whenever no control inside is being typed into.
    static_cast<CScreenKeysView&>(*m_view).m_presses = [this, alive = std::weak_ptr<int>(m_alive)](
                                                           const ui::UIPress& press) {
        // m_alive dies with the screen, so a press that arrives afterwards is reported as not
        // taken and never reaches this.
        if (alive.expired())
            return false;
        presses(press.usage, PressPhase(press.phase));
        // While the screen lives, it claims every press, whatever the usage.
        return true;
    };
}

CScreen::~CScreen()
{
    // Stopping the timer first keeps the display tick from running into a screen that is going
    // away.
    if (m_displayTimer)
        m_displayTimer->Invalidate();
    m_controller.SetScreen(nullptr);
}

void CScreen::Attach()
{
    // The controller points at this screen before it is built; until then HasScreen is false.
    m_controller.SetScreen(this);
    // As the start-up does: a second behind the splash, a tenth of a second
    // of run loop, another tenth, then the screen.
    CPerform::AfterDelayOnMainThread(1.2, [this, alive = std::weak_ptr<int>(m_alive)] {
        // No display timer starts if the screen is gone, was already built by another InitScreen
        // call, or could not be built.
        if (alive.expired() || HasScreen() || !InitScreen())
            return;
        m_displayTimer = CTime::DisplayTimer([this, alive] {
            if (!alive.expired())
                DisplayTick();
        });
    });
}

// Sync exists only after InitWithScreen, so ticks before the build do nothing.
void CScreen::DisplayTick(double seconds)
{
    if (Sync)
        Sync->Tick(Texts.Now(), seconds);
}

bool CScreen::InitScreen()
{
    if (HasScreen())
        return true;
    const au::AURect& frame = m_controller.viewFrame();
    // A zero-sized frame counts as large. For example, 900 x 700 is Compact (width below 1000),
    // while 1200 x 700 is Large.
    if (m_layout.empty()) {
        const bool small = frame.width > 0 && frame.height > 0
            && (frame.width < kCompactBelowWidth || frame.height < kCompactBelowHeight);
        m_layout = small ? "Compact" : "Large";
    }
    CResourceDict* resources = ScreenList::Resources(m_layout, m_scale);
    // There is one fallback, to Large. If Large is missing too, the call fails and m_layout is
    // left as "Large".
    if (!resources && m_layout != "Large") {
        m_layout = "Large";
        resources = ScreenList::Resources(m_layout, m_scale);
    }
    if (!resources)
        return false;
    RegisterMissingControlClasses();
    std::weak_ptr<int> alive = m_alive;
    CTouchHandler handler = [this, alive](CView* view, int32_t phase, const ui::UITouchSet& touches,
                                const ui::UIEvent* event) {
        if (alive.expired())
            return;
        // The time is the event's timestamp if there is one, otherwise the first touch's,
        // otherwise 0.
        const double seconds = event ? event->m_timestamp : !touches.empty() ? touches[0]->m_timestamp : 0;
        touchView(view, phase, seconds);
    };
    std::shared_ptr<CView> root = treeFromList(*resources, handler);
    if (!root)
        return false;
    InitWithScreen(root);
    // A moment later the screen takes the computer keyboard.
    CPerform::AfterDelayOnMainThread(0.1, [this, alive] {
        if (!alive.expired())
            m_view->BecomeFirstResponder();
    });
    return true;
}

void CScreen::InitWithScreen(const ViewRef& root)
{
    Gfx.InitWithScreen(root);
    Dispatch.bindEditorScroll();
    m_controller.m_defaultTopPanel = Gfx.DefaultTopPanel;
    CState& state = m_controller.State;
    const ui::CGRect bounds = root->Bounds();
    state.gfx_width = static_cast<float>(bounds.width);
    state.gfx_height = static_cast<float>(bounds.height);
    CView* side = Gfx.Top_Panel ? Gfx.Top_Panel->V("Side Left") : nullptr;
    state.gfx_height_top = side ? static_cast<float>(side->Frame().height) : 0.f;
    state.gfx_height_bot = Gfx.Bottom_Panel ? static_cast<float>(Gfx.Bottom_Panel->Frame().height) : 0.f;
    // The middle is what remains. With a height of 768, a top of 300 and a bottom of 200, the
    // middle is 268; gfxAdaptViewSize uses these as the band.
    state.gfx_height_mid = state.gfx_height - state.gfx_height_top - state.gfx_height_bot;
    // Touch modes decide what can be hit; interaction is on everywhere.
    performTopDown(root.get(), [](ui::UIView* v) { v->SetUserInteractionEnabled(true); });
    // The lens' two lines in B612, a face drawn for reading at a glance on
    // displays; the drawing's own face where the font is not installed.
    if (ui::CFonts::Has("B612-Bold"))
        for (const ViewRef& line : {Gfx.Text_Top, Gfx.Text_Bottom})
            if (auto* text = dynamic_cast<CText*>(line.get())) {
                text->m_params["Font"] = "B612-Bold";
                text->setUp();
            }
    if (Gfx.Info_Version)
        Gfx.Info_Version->m_params["Text"] = Upper(std::string("Larkwell V") + CGlobals::AppVersion);
    // The root goes in before the texts, Sync and Menus are set up, and Texts gets Gfx before
    // initText reads it.
    m_view->AddSubview(root);
    Texts.SetGfx(&Gfx);
    Texts.initText();
    Sync = std::make_unique<CScreenSync>(m_controller, Gfx, Texts);
    Menus = std::make_unique<CScreenMenus>(Gfx.Screen);
    for (const char* list : {"pres", "samp", "tape"})
        SyncLibraryItems(FourCC(list), false);
    // Resetting the cached size keeps the call below from being skipped as unchanged.
    m_lastWidth = m_lastHeight = -1;
    const au::AURect& frame = m_controller.viewFrame();
    if (frame.width > 0 && frame.height > 0)
        gfxAdaptViewSize(frame.width, frame.height);
    else
        gfxAdaptViewSize(bounds.width, bounds.height);
}

void CScreen::gfxAdaptViewSize()
{
    const au::AURect& frame = m_controller.viewFrame();
    gfxAdaptViewSize(frame.width, frame.height);
}

void CScreen::gfxAdaptViewSize(double W, double H)
{
    // Repeated calls with an unchanged size return early, and so do calls made before the build.
    if (!HasScreen() || (W == m_lastWidth && H == m_lastHeight))
        return;
    m_lastWidth = W;
    m_lastHeight = H;
    m_view->SetFrame({0, 0, W, H});
    CState& state = m_controller.State;
    CView& root = *Gfx.Screen;
    const double gw = state.gfx_width, gh = state.gfx_height;
    state.ViewMode = FourCC("full");
    bool fit = false;
    if (m_controller.m_isHostedByOwnApp) {
        state.ViewMode = FourCC("forc");
        fit = true;
    } else if (0.65 * gh <= H) {
        fit = true;
    }
    if (fit) {
        const double s = std::min(W / gw, H / gh);
        root.SetFrame({W / 2 - gw / 2, H / 2 - gh / 2, gw, gh});
        root.SetTransform(ui::CGAffineTransform::Scale(s, s));
        return;
    }
    // A band of the screen, its top at the view's top, scaled to the width
    // where the height allows.
    const double T = state.gfx_height_top, M = state.gfx_height_mid;
    double start = 0, band = T + M;
    // With gh = 768, T = 300 and M = 268 in an 800 x 400 view: 400 >= 369.2 gives 'top' with band
    // 568, so s = min(0.781, 0.704) = 0.704.
    if (H >= 0.65 * (T + M) || !Gfx.iPadGfx) {
        state.ViewMode = FourCC("top");
    } else {
        state.ViewMode = FourCC("mid");
        start = T;
        band = M;
    }
    const double s = std::min(W / gw, H / band);
    // The root turns about its centre here: put the band's top centre at
    // (W / 2, 0), as an anchor at (0.5, start / height) there would.
    const double cy = -s * (start - gh / 2);
    root.SetFrame({W / 2 - gw / 2, cy - gh / 2, gw, gh});
    root.SetTransform(ui::CGAffineTransform::Scale(s, s));
}

bool CScreen::ShowTopPanel(const std::string& name)
{
    // The sampler opens on its library and editor; its settings on demand.
    const bool settings = name == "Sample Settings";
    // The code is whichever of the seven listed codes names the same layer. 'effe' and 'none' are
    // accepted even though no panel view is found for them.
    const std::string layer = settings ? "Sampler" : PanelName(name);
    int32_t code = 0;
    for (const char* c : {"equa", "desi", "arp", "pres", "samp", "tape", "audi"})
        if (PanelName(c) == layer)
            code = FourCC(c);
    if (name == "effe" || name == "none")
        code = FourCC(name);
    if (!code || (TopPanelView(code) == nullptr && code != FourCC("effe") && code != FourCC("none")))
        return false;
    m_controller.Settings.Panel_Top = code;
    SyncAllGraphics();
    // The settings layer is hidden unless "Sample Settings" was asked for, so opening the sampler
    // by any other name closes it.
    if (Gfx.Panel_SampleSettings)
        Gfx.Panel_SampleSettings->SetHidden(!settings);
    return true;
}

bool CScreen::ShowBottomPanel(const std::string& name)
{
    const std::string layer = PanelName(name);
    int32_t code = 0;
    for (const char* c : {"info", "regi", "scal"})
        if (PanelName(c) == layer)
            code = FourCC(c);
    // "Keyboard" and "keys" both select the keyboard.
    if (layer == "Keyboard" || name == "keys")
        code = FourCC("keys");
    if (name == "none")
        code = FourCC("none");
    // The record, not the tree: a hidden panel is not in the tree.
    const ViewRef panel = code == FourCC("info") ? Gfx.Panel_Info : code == FourCC("regi") ? Gfx.Panel_Registers
        : code == FourCC("scal") ? Gfx.Panel_Scale : Gfx.Panel_Keyboard;
    if (!code || !Gfx.Bottom_Panel || !panel)
        return false;
    m_controller.Settings.Panel_Bottom = code;
    SyncAllGraphics();
    return true;
}

bool CScreen::ShowModal(const std::string& name)
{
    if (!Gfx.Overlay)
        return false;
    static const std::pair<const char*, const char*> layers[] = {
        {"Preset Mode", "pres"}, {"Live Hint", "Live"}, {"Manual", "web"}, {"Quit", "snew"}};
    std::string code = name;
    // Layer names become codes. Any other name is kept as it is and must itself be one of the
    // known codes, which is how 'taac' and 'tvid' get in.
    for (const auto& [layer, c] : layers)
        if (name == layer)
            code = c;
    static const char* const known[] = {"pres", "Live", "web", "snew", "taac", "tvid"};
    if (std::find(std::begin(known), std::end(known), code) == std::end(known))
        return false;
    // Only 'pres' and 'snew' carry a title; every other state gets an empty one.
    Texts.setModalState(FourCC(code), code == "pres" ? "Preset Settings" : code == "snew" ? "New Sample" : "");
    SyncAllGraphics();
    return true;
}

CView* CScreen::TopPanelView(int32_t code) const
{
    // The code's string is mapped through PanelName and compared with each top panel's name, so
    // the first match wins.
    for (const ViewRef& p : Gfx.Panels_Top)
        if (p->name() == PanelName(FourCCString(code)))
            return p.get();
    return nullptr;
}

} // namespace lw
