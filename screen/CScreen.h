#pragma once
// The unit's drawn screen: built from the "Screen" drawing about 1.2 s after
// the unit's view loads, bound into CLW_Gfx, fitted into whatever space the
// host gives, and answering the controller's screen hooks. A unit whose
// drawing cannot be built has no screen: every screen operation then does
// nothing, and the unit still sounds and saves.
//
// The screen must be destroyed before its controller (it detaches itself).
// Main thread only.

#include "plugin/CScreenHooks.h"
#include "screen/CLW_Gfx.h"
#include "screen/CScreenMenus.h"
#include "screen/CScreenSync.h"
#include "screen/CScreenDispatch.h"
#include "screen/CScreenTexts.h"
#include "sys/foundation/CTime.h"

#include <memory>
#include <string>

namespace lw {

class CUnitController;

class CScreen : public CScreenHooks {
public:
    // "Large", "Compact", or "" to choose by the host's view size.
    CScreen(CUnitController& controller, std::string layout = "", double scale = 2);
    ~CScreen() override;

    // Right after the unit's view loaded: the controller answers to this
    // screen from now on, the screen is built 1.2 s later, and from then on
    // the display tick runs on every display refresh.
    void Attach();
    // One display tick now (the timer's call; tools and tests call it too).
    void DisplayTick(double seconds = 0.25);
    // Builds the screen now; false (and no screen) when the drawing cannot
    // be built.
    bool InitScreen();
    // The binding and what follows it: section heights, touches, texts.
    void InitWithScreen(const ViewRef& root);
    // Fits the screen to the controller's view size, or to W x H.
    void gfxAdaptViewSize();
    void gfxAdaptViewSize(double width, double height);

    // The view the host shows (the controller's view); the screen is its child.
    const std::shared_ptr<ui::UIView>& View() const { return m_view; }
    bool HasScreen() const { return Gfx.Screen != nullptr; }
    const std::string& Layout() const { return m_layout; }

    // Shows one top panel ('equa' ... or the panel's layer name; "Sample
    // Settings" is the sampler with its settings open), one bottom
    // panel, or a modal state of the overlay (a code: 'pres', 'Live',
    // 'web', 'snew', 'taac'; or the layer "Preset Mode", "Live Hint",
    // "Manual"), laid out at once; false when the drawing has no such layer.
    bool ShowTopPanel(const std::string& name);
    bool ShowBottomPanel(const std::string& name);
    bool ShowModal(const std::string& name);

    // The touch handler's call at the touch's time (seconds), and the keys
    // of the computer keyboard (USB usage code, 'bega' 'chan' 'end' 'canc');
    // see CScreenDispatch.
    void touchView(CView* view, int32_t phase, double seconds);
    void presses(int usage, int32_t phase);
    // Captured by work queued for later: it runs only while the screen lives.
    std::weak_ptr<int> Alive() const { return m_alive; }

    // The controller's hooks, answered on this screen.
    void DisplayText(const std::string& first, const std::string& second, int level, double seconds) override;
    void Alert(const std::string& title, const std::string& message, const std::vector<CMenuAction>& actions) override;
    void ShowMenu(const CMenu& menu) override;
    void SyncLibraryItems(int32_t library, bool animated) override;
    void SyncLibraryItemSelection(int32_t library) override;
    void OverlayTitle(const std::string& title) override;
    void MoveAnalogControls(double seconds) override;
    void SyncAllGraphics() override;
    void EditName(const std::string& field, const std::string& text, std::function<void(const std::string&)> done) override;

    // A view of the record by its field name ("Preset_More"); null if none.
    CView* ViewNamed(const std::string& field) const;

    CLW_Gfx Gfx;
    // The lens' texts, the panels and the overlay's modal state.
    CScreenTexts Texts;
    // The display tick and the alerts and menus; made with the screen.
    std::unique_ptr<CScreenSync> Sync;
    std::unique_ptr<CScreenMenus> Menus;
    // Every touch and key, into the unit.
    CScreenDispatch Dispatch;

private:
    CView* TopPanelView(int32_t code) const;

    CUnitController& m_controller;
    std::string m_layout;
    double m_scale;
    std::shared_ptr<ui::UIView> m_view;
    double m_lastWidth = -1, m_lastHeight = -1;
    std::shared_ptr<CTime::Timer> m_displayTimer;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// Registers a plain view for each control class the drawings name that no
// one has registered yet, so a drawing builds before every class exists.
void RegisterMissingControlClasses();

} // namespace lw
