#pragma once
// The lens' two lines (the value line over the title line) and the panels
// around it. Every change a user makes is echoed in the lens; notices and
// warnings compete with echoes by priority and expire after their duration.
// A text stays until another replaces it: expiry only lowers the bar for the
// next one, and the display tick fades an expired text out.
// The panels shown are settings (Panel_Top, Panel_Bottom) and the modal
// state is the controller's state (Modal): a request only changes them, and
// the display tick lays the change out (syncPanels), so touches, MIDI and a
// host restoring a state all end up on the screen the same way.
//
// Main thread; setText from any other thread is passed to the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lw {

class CUnitController;
class CView;
struct CLW_Gfx;

class CScreenTexts {
public:
    explicit CScreenTexts(CUnitController& controller);
    ~CScreenTexts();
    CScreenTexts(const CScreenTexts&) = delete;
    CScreenTexts& operator=(const CScreenTexts&) = delete;

    // The screen's record once it is built; nothing is shown before.
    void SetGfx(CLW_Gfx* gfx) { m_gfx = gfx; }
    // The host clock texts are timed by (tests hand in their own).
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }
    double Now() const;

    // Texts. level: priority = level % 1000; the thousands digit: 0 the text
    // is also the accessibility text, 1 it is not, 2 it is spoken at once.
    // A null part leaves its line as it is. [any thread]
    void initText();
    void setText(const char* value, const char* title, int level, double seconds = 1);
    void dismissTextAfterDuration(double seconds);
    void dismissTextLevel(int level);
    void dismissText(const std::string& value, double afterSeconds);
    void dismissText2(const std::string& title, double afterSeconds);

    // The echo of one settings or state field, named by its address
    // (&controller.Settings.Delay_Mix); the Modified forms first mark the
    // current preset modified. A field without an echo shows nothing.
    void displayText(const void* field);
    void displayTextModified(const void* field);
    void displayTextSpecial(int32_t code);
    void displayTextSpecialModified(int32_t code);

    // Panels ('pres', 'samp', 'tape', 'equa', 'effe', 'desi', 'arp', 'audi',
    // 'none' on top; 'keys', 'regi', 'scal', 'info', 'none' below) and the
    // overlay's modal state (a code, or 0). A second request for the open
    // panel closes it when autoDismiss (always below; on top the screen's
    // AutoDismiss, compact screens).
    void setTopPanel(int32_t code);
    void setTopPanel(int32_t code, bool autoDismiss);
    void setBottomPanel(int32_t code, bool autoDismiss = true);
    void dismissTopPanel(int32_t code);
    void dismissBottomPanel(int32_t code);
    void setModalState(int32_t code, const std::string& title = "", bool flashTitle = false,
        const std::string& url = "");

    // Called by the display tick: lays out the panels and the overlay when
    // their settings changed since the last layout, sliding over seconds.
    // Returns the number of views it changed.
    int syncPanelsWithAnimationDuration(double seconds);
    // Views hidden or nearly transparent leave parent; the others are added
    // again (in front of their siblings).
    static void detachHiddenViewsAndAttachVisibleViews(const std::vector<std::shared_ptr<CView>>& views, CView* parent);

    // What the lens shows now (for the display tick and tests).
    const std::string& ValueLine() const { return m_value; }
    const std::string& TitleLine() const { return m_title; }
    // Bumped by every accepted text, so the tick redraws the lines once.
    unsigned TextSerial() const { return m_serial; }

private:
    void Shorten(double seconds);
    void LayoutTop(int32_t panel);
    void LayoutBottom(int32_t panel, int32_t previous, double seconds);
    void LayoutOverlay(int32_t modal, double seconds);
    void FlashTitle();

    CUnitController& m_controller;
    CLW_Gfx* m_gfx = nullptr;
    std::function<double()> m_clock;
    std::string m_value, m_title;
    unsigned m_serial = 0;
    std::string m_modalTitle;
    // The top panel's slide: 0 in place, 1 pushed up out of sight. While it
    // goes out, m_topPending is the panel that comes in when it is out.
    float m_topSlide = 0, m_bottomSlide = 0, m_overlayAlpha = 0;
    int32_t m_topPending = 0;
    bool m_topLeaving = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace lw
