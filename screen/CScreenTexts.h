#pragma once
// The lens' two lines (the value line over the title line) and the panels
// around it. Every change a user makes is echoed in the lens; notices and
// warnings compete with echoes by priority and expire after their duration.
// The panels shown are settings (Panel_Top, Panel_Bottom) and the modal
// state is the controller's state (Modal); the display tick lays them out.
//
// Main thread only.

#include <cstdint>
#include <string>

namespace lw {

class CUnitController;

class CScreenTexts {
public:
    explicit CScreenTexts(CUnitController& controller) : m_controller(controller) {}

    // Texts. level: priority = level % 1000; the thousands digit: 0 the text
    // is also the accessibility text, 1 it is not, 2 it is spoken at once.
    void initText();
    void setText(const char* value, const char* title, int level, double seconds = 1);
    void dismissTextAfterDuration(double seconds);
    void dismissTextLevel(int level);
    void dismissText(const std::string& value, double afterSeconds);
    void dismissText2(const std::string& title, double afterSeconds);

    // The echo of one settings or state field, named by its address
    // (&controller.Settings.Delay_Mix); the Modified forms first mark the
    // current preset modified.
    void displayText(const void* field);
    void displayTextModified(const void* field);
    void displayTextSpecial(int32_t code);
    void displayTextSpecialModified(int32_t code);

    // Panels ('pres', 'samp', 'tape', 'equa', 'effe', 'desi', 'arp', 'audi',
    // 'none' on top; 'keys', 'regi', 'scal', 'info', 'none' below) and the
    // overlay's modal state (a code, or 0).
    void setTopPanel(int32_t code, bool autoDismiss = false);
    void setBottomPanel(int32_t code, bool autoDismiss = false);
    void dismissTopPanel(int32_t code);
    void dismissBottomPanel(int32_t code);
    void setModalState(int32_t code, const std::string& title = "", bool flashTitle = false,
        const std::string& url = "");

    // What the lens shows now (for the display tick and tests).
    const std::string& ValueLine() const { return m_value; }
    const std::string& TitleLine() const { return m_title; }

private:
    CUnitController& m_controller;
    std::string m_value, m_title;
};

} // namespace lw
