#include "screen/CScreenTexts.h"

#include "plugin/CUnitController.h"

namespace lw {

// A first cut: panels and modal states change the settings and state the
// display tick reads; the texts' priorities and the per-field echoes come next.

void CScreenTexts::initText()
{
    m_controller.State.text_level = 0;
    m_controller.State.text_time = -1e300;
    m_controller.State.text_duration = 0;
}

void CScreenTexts::setText(const char* value, const char* title, int /*level*/, double /*seconds*/)
{
    if (value)
        m_value = value;
    if (title)
        m_title = title;
}

void CScreenTexts::dismissTextAfterDuration(double) {}
void CScreenTexts::dismissTextLevel(int) {}
void CScreenTexts::dismissText(const std::string&, double) {}
void CScreenTexts::dismissText2(const std::string&, double) {}
void CScreenTexts::displayText(const void*) {}

void CScreenTexts::displayTextModified(const void* field)
{
    m_controller.cursetSetModified();
    displayText(field);
}

void CScreenTexts::displayTextSpecial(int32_t) {}

void CScreenTexts::displayTextSpecialModified(int32_t code)
{
    m_controller.cursetSetModified();
    displayTextSpecial(code);
}

void CScreenTexts::setTopPanel(int32_t code, bool) { m_controller.Settings.Panel_Top = code; }
void CScreenTexts::setBottomPanel(int32_t code, bool) { m_controller.Settings.Panel_Bottom = code; }

void CScreenTexts::dismissTopPanel(int32_t code)
{
    if (m_controller.Settings.Panel_Top == code)
        m_controller.Settings.Panel_Top = FourCC("none");
}

void CScreenTexts::dismissBottomPanel(int32_t code)
{
    if (m_controller.Settings.Panel_Bottom == code)
        m_controller.Settings.Panel_Bottom = FourCC("none");
}

void CScreenTexts::setModalState(int32_t code, const std::string&, bool, const std::string&)
{
    m_controller.State.Modal = code;
}

} // namespace lw
