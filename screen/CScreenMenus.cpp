/*
 * Builds the alert or menu as a view tree added to the root: a veil covering the screen, one panel
 * inside it, and one Choice per action inside the panel. Open lays these out from the number of
 * actions, then lights the first choice that is not destructive and makes the veil first responder
 * so that keys reach Key. Touches and keys end in Choose, or in Dismiss, which picks a choice.
 * Choose closes before it runs the action. Close keeps the removed veil in m_closed until the next
 * Close, so the choice whose touch started the close outlives its own handler.
 */
#include "screen/CScreenMenus.h"

#include "sys/ui/CGContext.h"
#include "view/CView.h"

#include <algorithm>
#include <cctype>

namespace lw {

namespace {

// The screen's palette: panels on the dark background, raised choices, and
// the lit choice edged in the natural voice's amber.
constexpr ui::UIColor kPanel{0.106, 0.118, 0.137, 1}, kEdge{0.165, 0.184, 0.216, 1};
constexpr ui::UIColor kRaised{0.149, 0.165, 0.192, 1}, kRaisedLit{0.20, 0.22, 0.26, 1};
constexpr ui::UIColor kText{0.910, 0.918, 0.929, 1}, kSecondary{0.604, 0.627, 0.651, 1};
constexpr ui::UIColor kAccent{1.0, 0.710, 0.278, 1}, kDestructive{1.0, 0.42, 0.36, 1};
// An 8-point grid; choices 40 points high, the size a finger needs.
constexpr double kPad = 16, kRow = 40, kGap = 8, kAlertWidth = 400, kMenuWidth = 280;

// Works byte by byte, through unsigned char, with std::toupper.
std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The veil: dims the screen and swallows touches; a tap on it may dismiss.
class Veil : public ui::UIView {
public:
    // Open passes isMenu as tapDismisses, so a tap on the veil closes a menu but never an alert.
    explicit Veil(CScreenMenus& menus, bool tapDismisses) : m_menus(menus), m_tapDismisses(tapDismisses) {}
    std::string ClassName() const override { return "CMenuVeil"; }
    void TouchesEnded(const ui::UITouchSet&, const ui::UIEvent*) override
    {
        if (m_tapDismisses)
            m_menus.Dismiss();
    }
    // The veil is first responder while open, so every key press is routed to CScreenMenus::Key.
    bool KeyDown(const ui::UIKeyPress& key) override { return m_menus.Key(key); }

private:
    CScreenMenus& m_menus;
    bool m_tapDismisses;
};

// The panel: title over message, on a rounded panel with its edge.
class Panel : public ui::UIView {
public:
    Panel(std::string title, std::string message) : m_title(std::move(title)), m_message(std::move(message)) {}
    std::string ClassName() const override { return "CMenuPanel"; }
    bool DrawsContent() const override { return true; }
    void TouchesEnded(const ui::UITouchSet&, const ui::UIEvent*) override {} // a tap between choices does nothing
    // The 24-point title and message rows match the head height that Open reserves above the
    // choices.
    void Draw(ui::CGContext& c) override
    {
        const ui::CGRect b = Bounds();
        c.BeginPath();
        c.AddRoundedRect(b.Inset(0.5), 12);
        c.SetColor(kPanel);
        c.Fill();
        c.BeginPath();
        c.AddRoundedRect(b.Inset(0.5), 12);
        c.SetColor(kEdge);
        c.SetLineWidth(1);
        c.Stroke();
        double y = kPad;
        if (!m_title.empty()) {
            c.DrawText(m_title, "Inter-Bold", 14, {kPad, y, b.width - 2 * kPad, 24}, ui::UITextAlignment::Center, kText);
            y += 24;
        }
        if (!m_message.empty())
            c.DrawText(m_message, "Inter", 12, {kPad, y, b.width - 2 * kPad, 24}, ui::UITextAlignment::Center,
                kSecondary);
    }

private:
    std::string m_title, m_message;
};

// One choice: a raised button; the lit one brighter with an accent edge.
class Choice : public ui::UIView {
public:
    Choice(CScreenMenus& menus, int index, std::string title, bool destructive)
        : m_menus(menus), m_index(index), m_title(std::move(title)), m_destructive(destructive)
    {
    }
    std::string ClassName() const override { return "CMenuChoice"; }
    bool DrawsContent() const override { return true; }
    void SetLit(bool lit)
    {
        // Redraws only when the lit state actually changes.
        if (lit != m_lit) {
            m_lit = lit;
            SetNeedsDisplay();
        }
    }
    void TouchesBegan(const ui::UITouchSet&, const ui::UIEvent*) override { m_menus.Light(m_index); }
    void TouchesEnded(const ui::UITouchSet& touches, const ui::UIEvent*) override
    {
        // A choice is taken only when the finger lifts inside it; sliding off and lifting leaves
        // it lit but unchosen.
        if (!touches.empty() && Bounds().Contains(touches[0]->LocationInView(this)))
            m_menus.Choose(m_index);
    }
    void Draw(ui::CGContext& c) override
    {
        const ui::CGRect b = Bounds().Inset(0.5);
        c.BeginPath();
        c.AddRoundedRect(b, 8);
        c.SetColor(m_lit ? kRaisedLit : kRaised);
        c.Fill();
        if (m_lit) {
            c.BeginPath();
            c.AddRoundedRect(b.Inset(0.5), 8);
            c.SetColor(kAccent);
            c.SetLineWidth(1.5);
            c.Stroke();
        }
        c.DrawText(m_title, "Inter", 13, Bounds(), ui::UITextAlignment::Center, m_destructive ? kDestructive : kText);
    }

private:
    CScreenMenus& m_menus;
    int m_index;
    std::string m_title;
    bool m_destructive;
    bool m_lit = false;
};

} // namespace

CScreenMenus::CScreenMenus(std::shared_ptr<CView> root) : m_root(std::move(root)) {}

// Removes any open veil from the root.
CScreenMenus::~CScreenMenus() { Close(); }

void CScreenMenus::Alert(const std::string& title, const std::string& message, const std::vector<CMenuAction>& actions)
{
    std::vector<CMenuAction> a = actions;
    // An alert with no actions still gets one plain "Ok" choice, which has no action.
    if (a.empty())
        a.push_back({"Ok", false, {}});
    Open(title, message, std::move(a), nullptr, false);
}

void CScreenMenus::Menu(const CMenu& menu, const CView* anchor)
{
    std::vector<CMenuAction> a = menu.actions;
    // Every menu ends with "Cancel", so Dismiss always finds a choice to take.
    a.push_back({"Cancel", false, {}});
    Open(menu.title, "", std::move(a), anchor, true);
}

void CScreenMenus::Open(const std::string& title, const std::string& message, std::vector<CMenuAction> actions,
    const CView* anchor, bool isMenu)
{
    // Any open panel is removed first, so one panel at most is ever open.
    Close();
    if (!m_root)
        return;
    m_actions = std::move(actions);
    m_title = Upper(title);
    m_isMenu = isMenu;
    const ui::CGRect screen = m_root->Bounds();
    auto veil = std::make_shared<Veil>(*this, isMenu);
    veil->SetFrame(screen);
    veil->SetBackgroundColor({0.027, 0.031, 0.039, isMenu ? 0.45 : 0.7});
    veil->SetUserInteractionEnabled(true);
    // Choices of an alert with two stand side by side; otherwise in a column.
    const size_t n = m_actions.size();
    const bool row = !isMenu && n == 2;
    const double width = isMenu ? kMenuWidth : kAlertWidth;
    // For an alert with a title, a message and two actions: head = 16+24+24+8 = 72, rows = 1,
    // height = 72+40+0+16 = 128, and each button is (400-32-8)/2 = 180 wide. A menu with only a
    // title and three choices gives head 48 and height 48+120+16+16 = 200.
    double head = kPad + (m_title.empty() ? 0 : 24) + (message.empty() ? 0 : 24) + (m_title.empty() && message.empty() ? 0 : kGap);
    const double rows = row ? 1 : static_cast<double>(n);
    const double height = head + rows * kRow + (rows - 1) * kGap + kPad;
    // Without an anchor, the panel is centred horizontally and its middle sits at 30% of the
    // screen height.
    ui::CGRect frame{screen.MidX() - width / 2, screen.height * 0.3 - height / 2, width, height};
    if (anchor) {
        const ui::CGRect a = anchor->ConvertRectToView(anchor->Bounds(), m_root.get());
        // The panel stays at least 8 points from either side. It goes below the anchor when it
        // fits there and above it otherwise, and the last clamp keeps its top at least 8 points
        // from the top.
        frame.x = std::clamp(a.MidX() - width / 2, kGap, screen.width - width - kGap);
        frame.y = a.MaxY() + kGap + height <= screen.height ? a.MaxY() + kGap : a.y - kGap - height;
        frame.y = std::clamp(frame.y, kGap, std::max(kGap, screen.height - height - kGap));
    }
    auto panel = std::make_shared<Panel>(m_title, Upper(message));
    panel->SetFrame(frame);
    panel->SetUserInteractionEnabled(true);
    veil->AddSubview(panel);
    m_buttons.clear();
    const double bw = row ? (width - 2 * kPad - kGap) / 2 : width - 2 * kPad;
    for (size_t i = 0; i < n; ++i) {
        auto c = std::make_shared<Choice>(*this, static_cast<int>(i), Upper(m_actions[i].title), m_actions[i].destructive);
        const double x = kPad + (row ? static_cast<double>(i) * (bw + kGap) : 0);
        const double y = head + (row ? 0 : static_cast<double>(i) * (kRow + kGap));
        c->SetFrame({x, y, bw, kRow});
        c->SetUserInteractionEnabled(true);
        panel->AddSubview(c);
        m_buttons.push_back(c);
    }
    m_veil = veil;
    m_root->AddSubview(veil);
    // Return takes the lit choice: never a destructive one unasked.
    int lit = 0;
    // Skips leading destructive choices but stops at the last one, so something is always lit.
    while (lit + 1 < static_cast<int>(n) && m_actions[static_cast<size_t>(lit)].destructive)
        ++lit;
    // With m_lit set to -1 first, Light sets the new lit index fresh rather than carrying over the
    // closed panel's index.
    m_lit = -1;
    Light(lit);
    veil->BecomeFirstResponder();
}

void CScreenMenus::Light(int i)
{
    if (m_buttons.empty())
        return;
    // Out-of-range indices are clamped rather than ignored, so a choice is always lit while
    // buttons exist.
    m_lit = std::clamp(i, 0, static_cast<int>(m_buttons.size()) - 1);
    for (size_t k = 0; k < m_buttons.size(); ++k)
        static_cast<Choice*>(m_buttons[k].get())->SetLit(static_cast<int>(k) == m_lit);
}

std::vector<std::string> CScreenMenus::Choices() const
{
    std::vector<std::string> c;
    for (const CMenuAction& a : m_actions)
        c.push_back(a.title);
    return c;
}

ui::CGRect CScreenMenus::PanelFrame() const
{
    // The panel is the veil's only subview, and its frame is already in root points.
    return m_veil && !m_veil->Subviews().empty() ? m_veil->Subviews().front()->Frame() : ui::CGRect{};
}

bool CScreenMenus::Key(const ui::UIKeyPress& key)
{
    if (!IsOpen())
        return false;
    // Open always has at least one action, so n is never zero here. With 3 choices and choice 0
    // lit, Up gives (0+3-1)%3 = 2 and wraps to the last choice.
    const int n = static_cast<int>(m_buttons.size());
    switch (key.key) {
    case ui::UIKey::Up:
    case ui::UIKey::Left: Light((m_lit + n - 1) % n); return true;
    case ui::UIKey::Down:
    case ui::UIKey::Right:
    case ui::UIKey::Tab: Light((m_lit + 1) % n); return true;
    case ui::UIKey::Return: Choose(m_lit); return true;
    case ui::UIKey::Escape: Dismiss(); return true;
    default: return false;
    }
}

void CScreenMenus::Choose(int i)
{
    if (i < 0 || i >= static_cast<int>(m_actions.size()))
        return;
    // The action may open the next alert: this one is gone first.
    std::function<void()> action = m_actions[static_cast<size_t>(i)].action;
    Close();
    if (action)
        action();
}

void CScreenMenus::Dismiss()
{
    // Escape means "Cancel" where there is one; an alert without one stays.
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (m_actions[i].title == "Cancel") {
            Choose(static_cast<int>(i));
            return;
        }
    // Without a "Cancel", a menu, or an alert with a single choice, takes its last choice; any
    // other alert stays open.
    if (m_isMenu || m_actions.size() == 1)
        Choose(static_cast<int>(m_actions.size()) - 1);
}

void CScreenMenus::Close()
{
    if (!m_veil)
        return;
    // Moving the veil out first makes IsOpen false for anything that runs during the teardown.
    std::shared_ptr<ui::UIView> veil = std::move(m_veil);
    if (veil->IsFirstResponder())
        veil->ResignFirstResponder();
    veil->RemoveFromSuperview();
    // A choice closes its own menu from its touch: it lives until the next one opens.
    m_closed = std::move(veil);
    // m_lit is left as it is; Open resets it on the next open.
    m_buttons.clear();
    m_actions.clear();
    m_title.clear();
}

} // namespace lw
