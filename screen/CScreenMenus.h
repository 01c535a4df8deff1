#pragma once
// Alerts and menus drawn on the screen itself, in the screen's look: a dim
// veil over the whole screen and one panel of choices. An alert sits in the
// middle above the lens; a menu hangs from the control that opened it
// (below it, or above when there is no room). One is open at a time; a new
// one replaces it. They take the keyboard: the arrows move the lit choice,
// Return takes it, Escape closes (an alert's Escape takes its "Cancel" when
// it has one). A tap outside a menu closes it; an alert waits for a choice.
//
// Main thread only.

#include "plugin/CScreenHooks.h"
#include "sys/ui/UIGeometry.h"
#include "sys/ui/UIKeys.h"
#include "sys/ui/UIView.h"

#include <memory>
#include <string>
#include <vector>

namespace lw {

class CView;

class CScreenMenus {
public:
    // root: the screen's root view (choices are laid out in its points).
    explicit CScreenMenus(std::shared_ptr<CView> root);
    ~CScreenMenus();

    void Alert(const std::string& title, const std::string& message, const std::vector<CMenuAction>& actions);
    // anchor: the view the menu hangs from (null: centred like an alert).
    void Menu(const CMenu& menu, const CView* anchor);

    bool IsOpen() const { return m_veil != nullptr; }
    // The open panel's title, its choices and the lit one (tests, speech).
    const std::string& Title() const { return m_title; }
    std::vector<std::string> Choices() const;
    int Lit() const { return m_lit; }
    // The panel in the screen's points.
    ui::CGRect PanelFrame() const;

    // Keys while open; false when the key is not for the menu.
    bool Key(const ui::UIKeyPress& key);
    // Takes choice i (closing first, then running its action).
    void Choose(int i);
    // Closes without a choice (a menu's tap outside, Escape).
    void Dismiss();
    void Light(int i);

private:
    void Open(const std::string& title, const std::string& message, std::vector<CMenuAction> actions,
        const CView* anchor, bool isMenu);
    void Close();

    std::shared_ptr<CView> m_root;
    std::shared_ptr<ui::UIView> m_veil, m_closed;
    std::vector<std::shared_ptr<ui::UIView>> m_buttons;
    std::vector<CMenuAction> m_actions;
    std::string m_title;
    int m_lit = 0;
    bool m_isMenu = false;
};

} // namespace lw
