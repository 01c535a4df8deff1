/*
 * Setters store the label's text, font, colour or alignment and mark the whole view for redrawing;
 * Draw hands them all to the context's text drawing within the bounds.
 */
#include "sys/ui/UILabel.h"

namespace lw::ui {

void UILabel::SetText(const std::string& text)
{
    // Equal text returns early, so nothing is damaged.
    if (text == m_text)
        return;
    m_text = text;
    SetNeedsDisplay();
}

void UILabel::SetFont(const std::string& font, double size)
{
    m_font = font;
    m_size = size;
    SetNeedsDisplay();
}

void UILabel::SetTextColor(const UIColor& c)
{
    m_color = c;
    SetNeedsDisplay();
}

void UILabel::SetAlignment(UITextAlignment a)
{
    m_align = a;
    SetNeedsDisplay();
}

void UILabel::Draw(CGContext& context)
{
    context.DrawText(m_text, m_font, m_size, Bounds(), m_align, m_color);
}

} // namespace lw::ui
