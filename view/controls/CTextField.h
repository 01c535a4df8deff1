#pragma once
// The one-line text field a CText shows its text in and edits it with, drawn
// by us: the text in a product font, shrunk to fit the width down to a
// minimum size, then cut with an ellipsis while shown, or scrolled to keep
// the caret in view while edited, so it never spills out of its field.
// While it has the keyboard focus it edits like any desktop field: a caret,
// a selection (Shift with the arrows, Home and End; select-all), backspace
// and delete by character, copy, cut and paste through the pasteboard, and
// the text an input method is composing, shown underlined at the caret
// until it is committed. Text is kept as valid UTF-8 (invalid bytes become
// U+FFFD). Main thread only.

#include <algorithm>
#include <functional>
#include <string>

#include "sys/ui/CGContext.h"
#include "sys/ui/UIView.h"

namespace lw {

class CTextField : public ui::UIView {
public:
    std::string ClassName() const override { return "CTextField"; }

    void SetText(const std::string& utf8);
    const std::string& Text() const { return m_text; }
    void SetFont(const std::string& name, double pointSize, double minimumSize);
    void SetColor(const ui::UIColor& c);
    void SetAlignment(ui::UITextAlignment a);
    void SetTint(const ui::UIColor& c) { m_tint = c; }
    // Typed letters become capitals (the all-caps renaming of names).
    void SetAllCharactersCapitalized(bool on) { m_allCaps = on; }

    // Editing: the caret at the end, or the whole text selected.
    void BeginEditing(bool selectAll);
    bool IsEditing() const { return IsFirstResponder(); }
    // Byte offsets of the selection (equal: a caret).
    size_t SelectionStart() const { return std::min(m_anchor, m_caret); }
    size_t SelectionEnd() const { return std::max(m_anchor, m_caret); }
    const std::string& MarkedText() const { return m_marked; }

    // The delegate: Return pressed (true ends editing), editing ended.
    std::function<bool()> m_shouldReturn;
    std::function<void()> m_didEndEditing;

    // The size the text is drawn at now, and its advance width there, as
    // measured in ctx (glyph advances follow the pixel scale) or at scale 1.
    double FittedSize(ui::CGContext* ctx = nullptr) const;
    double TextWidthAt(const std::string& s, double size, ui::CGContext* ctx = nullptr) const;

    // UIView.
    void Draw(ui::CGContext& context) override;
    bool DrawsContent() const override { return true; }
    bool KeyDown(const ui::UIKeyPress& key) override;
    void InsertText(const std::string& utf8) override;
    void SetMarkedText(const std::string& utf8) override;
    void DidResignFirstResponder() override;

private:
    void Replace(const std::string& with);
    std::string Shown() const; // the text with the marked text at the caret

    std::string m_text, m_marked;
    std::string m_font = "LWF-Regular";
    double m_size = 12, m_minSize = 1.2;
    ui::UIColor m_color{1, 1, 1, 1}, m_tint{1, 1, 1, 1};
    ui::UITextAlignment m_align = ui::UITextAlignment::Center;
    bool m_allCaps = false;
    size_t m_caret = 0, m_anchor = 0;
};

// Text helpers shared with CText.
std::string ValidUtf8(const std::string& s);
// Capitals of the scripts a name is written in (Latin, Greek, Cyrillic).
std::string UpperUtf8(const std::string& s);

} // namespace lw
